// faldrane.exe: the window, and nothing else; the command line is not read.
#include "builder_window.h"

#include "ui/builder_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    faldrane::ui::win32::BuilderWindow window(instance);
    faldrane::ui::CBuilderApp app(window);
    app.InitInstance();
    return 0;
}
