// Build tool: the window's icons, drawn once (icons.cpp), as the files other programs read.
//   faldrane-render-icons FOLDER        FOLDER/faldrane-<size>.png for the desktop's icon theme
//   faldrane-render-icons --ico FOLDER  FOLDER/main.ico, add.ico and remove.ico for the Windows
//                                       resources, in the 16 colours of the standard palette
// The .ico files are committed (ui/win32/icons), since the Windows build has no Qt to draw them;
// a test holds them equal to what this program writes.
#include "icons.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using faldrane::ui::qt::drawAddIcon;
using faldrane::ui::qt::drawMainIcon;
using faldrane::ui::qt::drawRemoveIcon;

// The 16 colours of the standard palette, as (r, g, b).
constexpr unsigned char kPalette[16][3] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// The palette's colour nearest to the pixel's, its saturation doubled first: the drawings'
// soft colours lie between the palette's grey and its full colours, and a picture of greys
// would lose what it shows.
int nearestColour(QRgb pixel) {
    const int mean = (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3;
    auto saturated = [mean](int v) { return std::clamp(mean + 2 * (v - mean), 0, 255); };
    const int r = saturated(qRed(pixel)), g = saturated(qGreen(pixel)), b = saturated(qBlue(pixel));
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        const int dr = r - kPalette[i][0], dg = g - kPalette[i][1], db = b - kPalette[i][2];
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) best = i, bestDistance = distance;
    }
    return best;
}

void put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(std::vector<unsigned char>& out, unsigned v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One image of an icon: BITMAPINFOHEADER, palette, 4-bit colour rows and the 1-bit mask, both
// bottom-up. A pixel less than half opaque is left out.
std::vector<unsigned char> iconImage(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int n = image.width();
    std::vector<unsigned char> out;
    for (unsigned v : {40u, unsigned(n), unsigned(2 * n)})
        put32(out, v);
    put16(out, 1);
    put16(out, 4);
    for (unsigned v : {0u, 0u, 0u, 0u, 16u, 0u})
        put32(out, v);
    for (const auto& c : kPalette)
        out.insert(out.end(), {c[2], c[1], c[0], 0});
    const size_t colourRow = (n * 4 + 31) / 32 * 4, maskRow = (n + 31) / 32 * 4;
    std::vector<unsigned char> colour, mask;
    for (int y = n - 1; y >= 0; --y) {
        std::vector<unsigned char> row(colourRow), bits(maskRow);
        for (int x = 0; x < n; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) < 128) {
                bits[x / 8] |= 0x80 >> (x % 8);
                continue;
            }
            row[x / 2] |= static_cast<unsigned char>(nearestColour(pixel) << (x % 2 ? 0 : 4));
        }
        colour.insert(colour.end(), row.begin(), row.end());
        mask.insert(mask.end(), bits.begin(), bits.end());
    }
    out.insert(out.end(), colour.begin(), colour.end());
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

bool writeIcon(const QString& path, const std::vector<QImage>& pictures) {
    std::vector<std::vector<unsigned char>> images;
    for (const QImage& picture : pictures)
        images.push_back(iconImage(picture));
    std::vector<unsigned char> out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<unsigned>(images.size()));
    unsigned offset = 6 + 16 * static_cast<unsigned>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int n = pictures[i].width();
        out.insert(out.end(),
                   {static_cast<unsigned char>(n % 256), static_cast<unsigned char>(n % 256), 16, 0});
        put16(out, 1);
        put16(out, 4);
        put32(out, static_cast<unsigned>(images[i].size()));
        put32(out, offset);
        offset += static_cast<unsigned>(images[i].size());
    }
    for (const auto& image : images)
        out.insert(out.end(), image.begin(), image.end());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size())) ==
               static_cast<qint64>(out.size());
}

// A button's 16-pixel picture in the top-left corner of a 32-pixel icon: a button of 17 x 15
// dialog units shows it whole.
QImage inCorner(const QPixmap& picture) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.drawPixmap(0, 0, picture);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    const bool ico = argc == 3 && std::strcmp(argv[1], "--ico") == 0;
    if (argc != 2 && !ico) {
        std::fprintf(stderr, "usage: faldrane-render-icons [--ico] FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen"); // no display is needed to draw
    QGuiApplication app(argc, argv);
    QDir folder(QString::fromLocal8Bit(argv[argc - 1]));
    if (ico) {
        const bool written = writeIcon(folder.filePath("main.ico"),
                                       {drawMainIcon(32).toImage(), drawMainIcon(16).toImage()}) &&
                             writeIcon(folder.filePath("add.ico"), {inCorner(drawAddIcon(16))}) &&
                             writeIcon(folder.filePath("remove.ico"), {inCorner(drawRemoveIcon(16))});
        if (!written) std::fprintf(stderr, "cannot write the icons into %s\n", argv[2]);
        return written ? 0 : 1;
    }
    for (int size : {16, 32, 48, 256}) {
        QString file = folder.filePath(QString("faldrane-%1.png").arg(size));
        if (!drawMainIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
