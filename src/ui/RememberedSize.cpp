#include "ui/RememberedSize.h"

#include <QScreen>
#include <QWidget>

TRememberedSize::TRememberedSize(QWidget& form, TDialogSize& kept, QSize defaultSize)
    : form_(form), kept_(kept), default_(defaultSize) {}

void TRememberedSize::Apply() {
    const QSize wanted = kept_.Known() ? QSize(kept_.Width, kept_.Height) : default_;
    const QWidget* owner = form_.parentWidget() ? form_.parentWidget()->window() : &form_;
    const QScreen* screen = owner->screen();
    // Before the first showing there is no frame yet: the client area alone must fit.
    const QSize frame = form_.frameGeometry().size() - form_.size();
    const QSize room = screen ? screen->availableGeometry().size() - frame : wanted;
    form_.resize(wanted.boundedTo(room));
}

void TRememberedSize::Keep() { kept_ = {form_.width(), form_.height()}; }
