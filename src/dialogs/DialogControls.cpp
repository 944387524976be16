/*
 * Builds the widgets of fixed-pixel forms and stores list rows with their raw bytes. Each maker
 * passes the parent to the new widget, so Qt deletes it with the form and callers hold a plain
 * pointer only for wiring. SetItemText and ItemText work as a pair over Qt::UserRole.
 */
#include "dialogs/DialogControls.h"

#include "ui/SpeedButton.h"
#include "ui/WidgetText.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QListWidgetItem>
#include <QPushButton>

void SetUpDialogForm(QDialog& form, int clientWidth, int clientHeight) {
    // setWindowFlags replaces all flags, so the frame keeps just the parts named here. It also
    // hides a visible window, so call this before showing the form.
    form.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetDialogFont(form);
    form.setFixedSize(clientWidth, clientHeight);
}

void SetDialogFont(QWidget& form) {
    QFont font;
    font.setFamilies({"MS PGothic", "IPAPGothic", "IPAGothic"});
    // A size in pixels keeps text in proportion to the pixel geometries.
    font.setPixelSize(12);
    form.setFont(font);
}

QLabel* MakeLabel(QWidget* parent, const char* caption, QRect geometry) {
    auto* label = new QLabel(Jp(caption), parent);
    label->setGeometry(geometry);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* caption, QRect geometry) {
    auto* button = new QPushButton(Jp(caption), parent);
    button->setGeometry(geometry);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

TSpeedButton* MakeSpeedButton(QWidget* parent, const char* caption, QRect geometry, int groupIndex) {
    auto* button = new TSpeedButton(parent, groupIndex);
    button->setText(Jp(caption));
    button->setGeometry(geometry);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QFrame* MakeBevel(QWidget* parent, QRect geometry) {
    auto* bevel = new QFrame(parent);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(geometry);
    return bevel;
}

void SetItemText(QListWidgetItem& item, const std::string& sjis) {
    item.setText(ToQString(sjis));
    item.setData(Qt::UserRole, QByteArray::fromStdString(sjis));
}

// A row filled by plain setText has no UserRole bytes and reads back as an empty string.
std::string ItemText(const QListWidgetItem& item) { return item.data(Qt::UserRole).toByteArray().toStdString(); }
