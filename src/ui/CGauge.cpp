#include "ui/CGauge.h"

#include "ui/Colors.h"

#include <QPainter>

#include <algorithm>

TCGauge::TCGauge(QWidget* parent) : QWidget(parent) {
    QFont font;
    font.setFamilies({"Verdana", "DejaVu Sans"});
    font.setPixelSize(11);
    setFont(font);
}

void TCGauge::SetProgress(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent == progress_) return;
    progress_ = percent;
    update();
}

void TCGauge::SetForeColor(const QColor& color) {
    foreColor_ = color;
    update();
}

void TCGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all = rect();
    const QRect filled(all.left(), all.top(), all.width() * progress_ / 100, all.height());
    const QRect empty(filled.right() + 1, all.top(), all.width() - filled.width(), all.height());
    const QString caption = QString::number(progress_) + "%";

    // The design's white bar with black and white figures on a light palette;
    // on a dark one the bar takes the palette's ground and the fill is lifted
    // off it, each figure in the colour that reads on its part.
    const bool dark = IsDarkPalette(palette());
    const QColor emptyColor = dark ? palette().color(QPalette::Base) : QColor(Qt::white);
    const QColor fillColor = dark ? ReadableOn(foreColor_, emptyColor, kAreaContrast) : foreColor_;
    painter.fillRect(empty, emptyColor);
    painter.fillRect(filled, fillColor);
    painter.setClipRect(empty);
    painter.setPen(dark ? palette().color(QPalette::Text) : QColor(Qt::black));
    painter.drawText(all, Qt::AlignCenter, caption);
    painter.setClipRect(filled);
    painter.setPen(dark ? TextOn(fillColor) : QColor(Qt::white));
    painter.drawText(all, Qt::AlignCenter, caption);
}
