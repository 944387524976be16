// A form whose FormShow runs each time the program shows it. Qt sends a show
// event also when a minimised window comes back (a spontaneous event); that
// is no showing of the form, so it must not reset focus, selection or lists.
// FormShow runs after the base's own handling, once the form is placed.
#pragma once

#include <QShowEvent>

template <class Base>
class TFormShow : public Base {
public:
    using Base::Base;

    virtual void FormShow() = 0;

protected:
    void showEvent(QShowEvent* event) override {
        Base::showEvent(event);
        if (!event->spontaneous()) FormShow();
    }
};
