#include "dialogs/DialogControls.h"

#include "ui/SpeedButton.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

QString Jp(const char* utf8) { return ToQString(SjisLiteral(utf8)); }

void SetUpDialogForm(QDialog& form, int clientWidth, int clientHeight) {
    form.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont font;
    font.setFamilies({"MS PGothic", "IPAPGothic", "IPAGothic"});
    font.setPixelSize(12);
    form.setFont(font);
    form.setFixedSize(clientWidth, clientHeight);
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

TSpeedButton* MakeSpeedButton(QWidget* parent, const char* caption, QRect geometry) {
    auto* button = new TSpeedButton(parent);
    button->setText(Jp(caption));
    button->setGeometry(geometry);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
