// Build tool: renders the window icon as PNG files for the desktop's icon theme.
// Usage: faldrane-render-icons FOLDER   writes FOLDER/faldrane-<size>.png for each size.
#include "icons.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: faldrane-render-icons FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen"); // no display is needed to draw
    QGuiApplication app(argc, argv);
    QDir folder(QString::fromLocal8Bit(argv[1]));
    for (int size : {16, 32, 48, 256}) {
        QString file = folder.filePath(QString("faldrane-%1.png").arg(size));
        if (!faldrane::ui::qt::drawMainIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
