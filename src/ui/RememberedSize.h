// A dialog the user may size opens at the size it was last left at. The size
// lives in the settings model (TDialogSize, saved with the settings file);
// the dialog applies it before each showing and keeps its own size after,
// both through this one piece. A kept size is made to fit the available
// area of the screen the dialog opens on (its owner's), frame included, so a
// size left on a large screen still fits a small one: a 1280x800 screen at
// a scale of two offers 640x400 logical pixels. An unknown size gives the
// dialog's default, which is fitted the same way.
#pragma once

#include <QSize>

#include "run/Settings.h"

class QWidget;

class TRememberedSize {
public:
    // `kept` belongs to the settings model and outlives the dialog.
    TRememberedSize(QWidget& form, TDialogSize& kept, QSize defaultSize);

    // Before the dialog is shown: the kept size, or the default, fitted.
    void Apply();
    // After it was closed: its size is the one kept.
    void Keep();

private:
    QWidget& form_;
    TDialogSize& kept_;
    QSize default_;
};
