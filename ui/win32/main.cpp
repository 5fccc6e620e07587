// faldrane.exe: the window, and nothing else; the command line is not read.
#include "builder_window.h"

#include "ui/builder_app.h"
#ifdef FALDRANE_HAVE_ZIP
#include "zip/zip_archive.h"
#endif

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    faldrane::ui::win32::BuilderWindow window(instance);
    faldrane::ui::DialogOptions options;
#ifdef FALDRANE_HAVE_ZIP
    const faldrane::ZipReader zip;
    options.archives = &zip;
#endif
    faldrane::ui::CBuilderApp app(window, options);
    app.InitInstance();
    return 0;
}
