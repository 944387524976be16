// Up-down arrows tied to an edit box. The edit keeps any text; a click steps
// from the number the edit shows (or from the position when it shows none),
// stays within the range without wrapping and writes the new number back.
#pragma once

#include <QWidget>

class QLineEdit;

class TUpDown : public QWidget {
public:
    TUpDown(QWidget* parent, QLineEdit* associate, int min, int max, int position);

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    // Clamped to the range; the edit then shows the position.
    void SetPosition(int position);

    void StepBy(int delta);

private:
    QLineEdit* associate_;
    int min_;
    int max_;
    int position_;
};
