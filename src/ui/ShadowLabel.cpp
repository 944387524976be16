#include "ui/ShadowLabel.h"

#include "ui/WidgetText.h"

#include <QPainter>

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
    const QRect area = rect().adjusted(2, 0, -2, -2);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setPen(QColor(160, 160, 160));
    painter.drawText(area.translated(1, 1), flags, shown_);
    painter.setPen(isEnabled() ? QColor(0, 0, 128) : palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.drawText(area, flags, shown_);
}
