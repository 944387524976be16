/*
 * Draws the pictures from vector shapes in 32 x 32 coordinates, which Paint scales to the pixel
 * size asked for. The box is drawn first and the arrow or bar after it, since later shapes cover
 * earlier ones.
 */
#include "ui/Pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The archive box all three pictures share, on a 32 x 32 grid.
void DrawBox(QPainter& painter) {
    painter.setPen(QPen(QColor(0, 0, 96), 1.2));
    painter.setBrush(QColor(40, 90, 200));
    painter.drawRoundedRect(QRectF(3, 11, 26, 18), 2, 2);
    painter.setBrush(QColor(90, 140, 235));
    // One unit wider than the body on each side, and two units over its top edge.
    painter.drawRect(QRectF(2, 8, 28, 5));
    painter.setBrush(QColor(235, 235, 245));
    painter.drawRoundedRect(QRectF(12, 16, 8, 3), 1, 1);
}

void DrawArrow(QPainter& painter, const QColor& color) {
    QPainterPath arrow;
    arrow.moveTo(13, 0);
    arrow.lineTo(19, 0);
    arrow.lineTo(19, 6);
    arrow.lineTo(24, 6);
    // The tip ends at 14, below the lid's lower edge at 13, so the arrow must follow the box.
    arrow.lineTo(16, 14);
    arrow.lineTo(8, 6);
    arrow.lineTo(13, 6);
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.setBrush(color);
    painter.drawPath(arrow);
}

template <typename Draw>
QPixmap Paint(int size, Draw draw) {
    QPixmap picture(size, size);
    // A new pixmap has undefined content until it is filled.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 16 the factor is 0.5, so the 26 unit body becomes 13 pixels wide.
    painter.scale(size / 32.0, size / 32.0);
    draw(painter);
    return picture;
}

}  // namespace

void DrawProgramPicture(QPainter& painter) {
    DrawBox(painter);
    DrawArrow(painter, QColor(255, 200, 40));
}

QPixmap ProgramPicture(int size) { return Paint(size, DrawProgramPicture); }

QIcon ProgramIcon() {
    QIcon icon;
    // With several sizes drawn, Qt can pick a close one instead of stretching a single picture.
    for (int size : {16, 32, 48, 64}) icon.addPixmap(ProgramPicture(size));
    return icon;
}

QPixmap WorkPicture(int size) {
    return Paint(size, [](QPainter& painter) {
        DrawBox(painter);
        DrawArrow(painter, QColor(60, 200, 60));
    });
}

QPixmap StopPicture(int size) {
    return Paint(size, [](QPainter& painter) {
        DrawBox(painter);
        painter.setPen(QPen(QColor(100, 0, 0), 1));
        painter.setBrush(QColor(220, 30, 30));
        painter.drawRoundedRect(QRectF(7, 1, 18, 7), 2, 2);
    });
}
