// Percent bar with a foreground colour: the filled part in that colour, the
// percentage centred, drawn white over the filled part and black beside it
// (on a dark palette: colours derived from it, see Colors.h).
#pragma once

#include <QColor>
#include <QWidget>

class TCGauge : public QWidget {
public:
    explicit TCGauge(QWidget* parent);

    int Progress() const { return progress_; }
    void SetProgress(int percent);

    void SetForeColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int progress_ = 0;
    QColor foreColor_ = Qt::blue;
};
