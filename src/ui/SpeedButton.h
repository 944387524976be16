// A speed button: never takes the focus; with a group index above 0 it stays
// down when clicked and lets the other buttons of its group (same parent) up.
// A button that is down has a face of its own (Colors.h: PressedFace), since
// some styles draw a checked tool button almost like a raised one on a dark
// palette.
#pragma once

#include <QToolButton>

#include <functional>

class TSpeedButton : public QToolButton {
public:
    TSpeedButton(QWidget* parent, int groupIndex = 0, int tag = 0);

    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    bool Down() const { return isChecked(); }
    // Pressing a grouped button releases the others of its group; raises no click.
    void SetDown(bool down);

    std::function<void(TSpeedButton*)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void HandleClick();

    int groupIndex_;
    int tag_;
};
