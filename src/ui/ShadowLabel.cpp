/*
 * Paints a single line of text twice, the shadow first and the caption over it. SetCaption stores
 * the bytes together with their converted form, so a repaint converts nothing.
 */
#include "ui/ShadowLabel.h"

#include "ui/Colors.h"
#include "ui/WidgetText.h"

#include <QPainter>

namespace {

const QColor kCaptionColor(0, 0, 128);
const QColor kShadowColor(160, 160, 160);

// On a dark ground a light grey shadow would read as a glow: it goes darker
// than the ground instead.
QColor ShadowOn(const QColor& ground) { return IsDark(ground) ? ground.darker(300) : kShadowColor; }

}  // namespace

TShadowLabel::TShadowLabel(QWidget* parent) : QWidget(parent) {
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

void TShadowLabel::SetCaption(const std::string& caption) {
    caption_ = caption;
    shown_ = ToQString(caption);
    update();
}

void TShadowLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The two pixels kept free at the right and bottom leave room for the shadow, which is shifted
    // by one.
    const QRect area = rect().adjusted(2, 0, -2, -2);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    // Read at each paint, so both text colours follow a changed palette.
    const QColor ground = palette().color(QPalette::Window);
    painter.setPen(ShadowOn(ground));
    painter.drawText(area.translated(1, 1), flags, shown_);
    // A disabled label takes the palette's own colour, with no contrast check.
    painter.setPen(isEnabled() ? ReadableOn(kCaptionColor, ground)
                               : palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.drawText(area, flags, shown_);
}
