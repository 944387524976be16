// What the dialogs share of the window designs: captions written once as UTF-8
// literals, fixed-size forms in the program's font, and controls placed at the
// positions of their design, every button with the hand cursor; and the rule
// of their lists: a row keeps its bytes.
#pragma once

#include "ui/WidgetText.h"

#include <QRect>
#include <QString>

#include <string>

class QDialog;
class QFrame;
class QLabel;
class QListWidgetItem;
class QPushButton;
class QWidget;
class TSpeedButton;

// A dialog with a fixed client area and border, in the program's font.
void SetUpDialogForm(QDialog& form, int clientWidth, int clientHeight);
// The program's font, for a dialog the user may size.
void SetDialogFont(QWidget& form);

QLabel* MakeLabel(QWidget* parent, const char* caption, QRect geometry);
QPushButton* MakeButton(QWidget* parent, const char* caption, QRect geometry);
// Buttons of one group index above 0 stay down one at a time.
TSpeedButton* MakeSpeedButton(QWidget* parent, const char* caption, QRect geometry, int groupIndex = 0);
// A horizontal sunken line between bands of a form.
QFrame* MakeBevel(QWidget* parent, QRect geometry);

// A list row shows its Shift-JIS text and keeps its exact bytes, so reading
// it back never depends on a second conversion.
void SetItemText(QListWidgetItem& item, const std::string& sjis);
std::string ItemText(const QListWidgetItem& item);
