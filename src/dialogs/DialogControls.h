// What the dialogs share of the window designs: captions written once as UTF-8
// literals, fixed-size forms in the program's font, and controls placed at the
// positions of their design, every button with the hand cursor.
#pragma once

#include <QRect>
#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;
class TSpeedButton;

// A caption checked to have a Shift-JIS form, as every text of the program has.
QString Jp(const char* utf8);

// A dialog with a fixed client area and border, in the program's font.
void SetUpDialogForm(QDialog& form, int clientWidth, int clientHeight);

QLabel* MakeLabel(QWidget* parent, const char* caption, QRect geometry);
QPushButton* MakeButton(QWidget* parent, const char* caption, QRect geometry);
TSpeedButton* MakeSpeedButton(QWidget* parent, const char* caption, QRect geometry);
