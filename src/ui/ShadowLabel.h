// Status label in navy whose text casts a grey shadow one pixel down and
// right (both kept readable on a dark palette, see Colors.h).
#pragma once

#include <QWidget>

#include <string>

class TShadowLabel : public QWidget {
public:
    explicit TShadowLabel(QWidget* parent);

    // Shift-JIS.
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string caption_;
    QString shown_;
};
