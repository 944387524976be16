/*
 * Stacks two arrow buttons whose clicks go through StepBy to SetPosition, which clamps, stores and
 * writes the edit. The edit is not owned, and the constructor leaves its text as it is.
 */
#include "ui/UpDown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TUpDown::TUpDown(QWidget* parent, QLineEdit* associate, int min, int max, int position)
    : QWidget(parent), associate_(associate), min_(min), max_(max), position_(std::clamp(position, min, max)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int delta : {1, -1}) {
        auto* arrow = new QToolButton(this);
        arrow->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setFocusPolicy(Qt::NoFocus);
        // A held arrow keeps emitting clicked, so it goes on stepping.
        arrow->setAutoRepeat(true);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(arrow, &QToolButton::clicked, this, [this, delta] { StepBy(delta); });
        layout->addWidget(arrow);
    }
}

void TUpDown::SetPosition(int position) {
    position_ = std::clamp(position, min_, max_);
    associate_->setText(QString::number(position_));
}

void TUpDown::StepBy(int delta) {
    bool isNumber = false;
    int shown = associate_->text().trimmed().toInt(&isNumber);
    // Clamping comes before the step: in the range 1 to 10, a typed 50 counts as 10 and the down
    // arrow gives 9. Without it, 49 would be cut back to 10.
    int from = isNumber ? std::clamp(shown, min_, max_) : position_;
    SetPosition(from + delta);
}
