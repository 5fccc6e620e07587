// Shows the real window on an X display (Xvfb in the tests) with a few games, checks the
// title that the X server holds for it, and saves a screenshot of it as PNG.
#include "ui_fixture.h"

#include "ui/builder_dlg.h"
#include "ui/qt/builder_window.h"
#include "ui/resource_ids.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

using namespace faldrane::ui;

static void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qt_screenshot OUTPUT.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != "xcb") {
        std::fprintf(stderr, "qt_screenshot: needs an X display, got platform %s\n",
                     qPrintable(QGuiApplication::platformName()));
        return 1;
    }

    testing::TempFolder dir;
    std::vector<std::string> paths;
    const char* names[] = {"Chrono Quest.smc", "Super Racer.smc", "Star Pilot (E).smc"};
    uint32_t seed = 1;
    for (const char* name : names) {
        paths.push_back(dir.file(name));
        testing::writeRom(paths.back(), 1u << 20, seed++);
    }

    qt::BuilderWindow window;
    CBuilderDlg dlg(window, DialogOptions{nullptr, dir.str()});
    window.start(dlg);
    dlg.OnDropFiles(paths);
    window.listSetCurSel(1);
    dlg.OnSelChangeGameList();
    window.setText(IDC_SCALE, "100");
    settle(500);

    int failures = 0;
    if (window.windowTitle() != "Faldrane") {
        std::fprintf(stderr, "window title is '%s'\n", qPrintable(window.windowTitle()));
        ++failures;
    }
    // The title as the X server has it for our window.
    QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (!xdotool.isEmpty()) {
        QProcess p;
        p.start(xdotool, {"getwindowname", QString::number(window.winId())});
        p.waitForFinished(5000);
        QString name = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        if (name != "Faldrane") {
            std::fprintf(stderr, "X window name is '%s'\n", qPrintable(name));
            ++failures;
        }
    }

    QPixmap shot = window.screen()->grabWindow(window.winId());
    QImage image = shot.toImage();
    if (image.size() != window.size()) {
        std::fprintf(stderr, "screenshot is %dx%d, window %dx%d\n", image.width(), image.height(),
                     window.width(), window.height());
        ++failures;
    }
    // A drawn window has text, frames and icons: many colours, not one blank area.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    if (colours.size() < 8) {
        std::fprintf(stderr, "screenshot has only %d colours\n", static_cast<int>(colours.size()));
        ++failures;
    }
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot save %s\n", argv[1]);
        ++failures;
    }
    window.endDialog(IDCANCEL);
    return failures == 0 ? 0 : 1;
}
