// The Linux program: the main dialog on Qt widgets, started in the folder it works in.
#include "builder_window.h"
#include "icons.h"

#include "ui/builder_app.h"
#ifdef FALDRANE_HAVE_ZIP
#include "zip/zip_archive.h"
#endif

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Whether a desktop session is there to show the window in: an X display, a Wayland one, or a
// platform named for Qt.
bool haveDesktopSession() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(variable); value && *value) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Without one Qt would end with a message about its platform plugin; this says what is missing.
    if (!haveDesktopSession()) {
        std::fputs(
            "faldrane: the window needs a desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
            "faldrane-cli builds images without one: faldrane-cli --help\n",
            stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setWindowIcon(faldrane::ui::qt::mainIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("faldrane"));
    faldrane::ui::qt::BuilderWindow window;
    faldrane::ui::DialogOptions options;
#ifdef FALDRANE_HAVE_ZIP
    const faldrane::ZipReader zip;
    options.archives = &zip;
#endif
    faldrane::ui::CBuilderApp app(window, options);
    app.InitInstance();
    return 0;
}
