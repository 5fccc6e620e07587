// The Linux program: the main dialog on Qt widgets, started in the folder it works in.
#include "builder_window.h"
#include "icons.h"

#include "ui/builder_app.h"
#ifdef FALDRANE_HAVE_ZIP
#include "zip/zip_archive.h"
#endif

#include <QApplication>

int main(int argc, char** argv) {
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
