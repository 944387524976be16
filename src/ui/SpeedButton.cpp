/*
 * Makes buttons of one parent and group index behave like radio buttons on top of Qt's checked
 * state. A click runs HandleClick, which settles the group through SetDown before it calls
 * OnClick, so the handler finds the siblings already up.
 */
#include "ui/SpeedButton.h"

#include "ui/Colors.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

TSpeedButton::TSpeedButton(QWidget* parent, int groupIndex, int tag)
    : QToolButton(parent), groupIndex_(groupIndex), tag_(tag) {
    setFocusPolicy(Qt::NoFocus);
    setCheckable(groupIndex > 0);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(this, &QToolButton::clicked, this, [this] { HandleClick(); });
}

void TSpeedButton::SetDown(bool down) {
    setChecked(down && groupIndex_ > 0);
    // Letting a button up leaves its siblings alone, so a group can have none down. Group 0 also
    // ends here, as it can never be checked.
    if (!isChecked() || !parentWidget()) return;
    for (auto* other : parentWidget()->findChildren<TSpeedButton*>(Qt::FindDirectChildrenOnly)) {
        if (other != this && other->groupIndex_ == groupIndex_) other->setChecked(false);
    }
}

void TSpeedButton::HandleClick() {
    // A click on the button that is already down keeps it down (no "all up").
    if (groupIndex_ > 0) SetDown(true);
    if (OnClick) OnClick(this);
}

void TSpeedButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (isChecked()) {
        const QColor face = PressedFace(option.palette);
        option.palette.setColor(QPalette::Button, face);
        // ReadableOn needs the new face, so the face is worked out first.
        option.palette.setColor(QPalette::ButtonText, ReadableOn(option.palette.color(QPalette::ButtonText), face));
    }
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
