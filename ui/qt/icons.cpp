/*
 * Paints three icons with QPainter calls and packs the results into QIcon objects. Each draw
 * function takes a transparent pixmap from blank, scales the painter to a small design grid and
 * paints from back to front, so later shapes cover earlier ones. The QIcon functions call their
 * draw function once per size, so no size is stretched from another.
 */
#include "icons.h"

#include <QPainter>
#include <QPainterPath>

namespace faldrane::ui::qt {

namespace {

QPixmap blank(int size) {
    QPixmap p(size, size);
    // A new QPixmap has undefined pixels; without this fill the unpainted background could show
    // anything.
    p.fill(Qt::transparent);
    return p;
}

} // namespace

// Drawn on a 32-unit grid and scaled, so every size shows the same picture.
QPixmap drawMainIcon(int size) {
    QPixmap pixmap = blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The division stays in floating point: size 16 gives a factor of 0.5, where 16 / 32 in
    // integers would be 0. Pen widths scale along.
    p.scale(size / 32.0, size / 32.0);
    // Body: a wide rounded case.
    p.setPen(QPen(QColor(40, 40, 70), 1.2));
    p.setBrush(QColor(92, 84, 170));
    p.drawRoundedRect(QRectF(1.5, 7.5, 29, 17), 7, 7);
    // Screen.
    p.setBrush(QColor(30, 30, 30));
    p.drawRoundedRect(QRectF(9.5, 9.5, 13, 11), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 200, 120));
    p.drawRect(QRectF(11, 11, 10, 8));
    // Cross pad.
    p.setBrush(QColor(35, 35, 45));
    // Both bars share the centre (5.5, 14.9), which makes the cross symmetrical.
    p.drawRect(QRectF(3.5, 14, 4, 1.8));
    p.drawRect(QRectF(4.6, 12.9, 1.8, 4));
    // Two buttons.
    p.setBrush(QColor(200, 50, 60));
    p.drawEllipse(QPointF(25.5, 14), 1.6, 1.6);
    p.drawEllipse(QPointF(28, 16.5), 1.6, 1.6);
    // Shoulder buttons.
    p.setBrush(QColor(60, 55, 120));
    p.drawRoundedRect(QRectF(4, 6, 6, 2.2), 1, 1);
    p.drawRoundedRect(QRectF(22, 6, 6, 2.2), 1, 1);
    return pixmap;
}

QPixmap drawAddIcon(int size) {
    QPixmap pixmap = blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    // Folder back with its tab.
    p.setPen(QPen(QColor(120, 90, 20), 0.8));
    p.setBrush(QColor(230, 190, 80));
    QPainterPath back;
    back.moveTo(1, 4);
    back.lineTo(5, 4);
    back.lineTo(6, 5);
    back.lineTo(12, 5);
    back.lineTo(12, 14);
    back.lineTo(1, 14);
    back.closeSubpath();
    p.drawPath(back);
    // The opened front flap.
    p.setBrush(QColor(250, 215, 110));
    QPainterPath front;
    front.moveTo(1, 14);
    front.lineTo(3.5, 8);
    front.lineTo(15, 8);
    front.lineTo(12.5, 14);
    front.closeSubpath();
    p.drawPath(front);
    // A green arrow pointing into the folder.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 150, 40));
    QPainterPath arrow;
    // Shaft and head are centred on x = 10.5, and the tip at y = 7.5 ends just above the flap's
    // edge at y = 8.
    arrow.moveTo(9, 0.5);
    arrow.lineTo(12, 0.5);
    arrow.lineTo(12, 3.5);
    arrow.lineTo(14.5, 3.5);
    arrow.lineTo(10.5, 7.5);
    arrow.lineTo(6.5, 3.5);
    arrow.lineTo(9, 3.5);
    arrow.closeSubpath();
    p.drawPath(arrow);
    return pixmap;
}

QPixmap drawRemoveIcon(int size) {
    QPixmap pixmap = blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    // The round caps reach 1.5 units past the end points, so the cross spans 2 to 14 of the 16
    // units.
    p.setPen(QPen(QColor(140, 0, 0), 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    return pixmap;
}

QIcon mainIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 256})
        icon.addPixmap(drawMainIcon(size));
    return icon;
}

QIcon addIcon() {
    QIcon icon;
    icon.addPixmap(drawAddIcon(16));
    icon.addPixmap(drawAddIcon(32));
    return icon;
}

QIcon removeIcon() {
    QIcon icon;
    icon.addPixmap(drawRemoveIcon(16));
    icon.addPixmap(drawRemoveIcon(32));
    return icon;
}

} // namespace faldrane::ui::qt
