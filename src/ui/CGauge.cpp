#include "ui/CGauge.h"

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

    painter.fillRect(empty, Qt::white);
    painter.fillRect(filled, foreColor_);
    painter.setClipRect(empty);
    painter.setPen(Qt::black);
    painter.drawText(all, Qt::AlignCenter, caption);
    painter.setClipRect(filled);
    painter.setPen(Qt::white);
    painter.drawText(all, Qt::AlignCenter, caption);
}
