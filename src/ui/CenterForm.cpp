/*
 * Moves the window by the corner of its frame and leaves its coordinate alone on an axis not asked
 * for.
 */
#include "ui/CenterForm.h"

#include <QScreen>
#include <QWidget>

void CenterForm(QWidget& form, const QWidget* reference, bool horizontally, bool vertically) {
    const QRect area = reference ? reference->frameGeometry() : form.screen()->geometry();
    const QRect outer = form.frameGeometry();
    QPoint place = outer.topLeft();
    // An area 800 wide at 100 puts a 300 wide form at 100 + 250 = 350.
    if (horizontally) place.setX(area.left() + (area.width() - outer.width()) / 2);
    if (vertically) place.setY(area.top() + (area.height() - outer.height()) / 2);
    form.move(place);
}
