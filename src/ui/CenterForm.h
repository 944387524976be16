// Places a dialog over the main window right before it is shown modally.
#pragma once

class QWidget;

// Centres the window `form` over the outer bounds of the window `reference`,
// or over the form's screen when there is none, on the axes asked for. The
// halving truncates toward zero, so a form wider than the area starts left of
// it by half the excess, rounded toward the area.
void CenterForm(QWidget& form, const QWidget* reference, bool horizontally, bool vertically);
