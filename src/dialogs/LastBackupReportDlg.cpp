/*
 * Shows a finished report in a read-only box. Execute loads the text before showing the dialog, so
 * that FormShow selects the new report and not the previous one.
 */
#include "dialogs/LastBackupReportDlg.h"

#include "dialogs/DialogControls.h"
#include "ui/AppServices.h"
#include "ui/CenterForm.h"
#include "ui/Colors.h"
#include "ui/WidgetText.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int kClientWidth = 498;
constexpr int kClientHeight = 400;

}  // namespace

TLastBackupReportDlg::TLastBackupReportDlg(TAppServices& services, QWidget* owner)
    : TFormShow(owner), services_(services) {
    SetUpDialogForm(*this, kClientWidth, kClientHeight);
    setWindowTitle(Jp("ラストバックアップリポート"));

    Label1 = MakeLabel(this, "実際にバックアップされた情報：：", {8, 8, 482, 16});
    Memo = new QPlainTextEdit(this);
    Memo->setGeometry(8, 26, 482, 330);
    Memo->setReadOnly(true);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = Memo->palette();
    // Base is the background of the text area. Giving it the button-face colour makes the box look
    // like part of the form instead of a field to type in.
    palette.setColor(QPalette::Base, ClBtnFace());
    Memo->setPalette(palette);
    CloseBtn = MakeButton(this, "閉じる", {390, 364, 100, 28});
    CloseBtn->setDefault(true);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TLastBackupReportDlg::Execute(const std::string& report) {
    // The report's lines end with CR LF; the box breaks lines at LF alone.
    Memo->setPlainText(ToQString(report).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    CenterForm(*this, nullptr, true, true);
    // The result is ignored, because closing the dialog in one way or another changes nothing for
    // the caller.
    services_.ShowModal(*this);
}

void TLastBackupReportDlg::FormShow() {
    Memo->selectAll();
    // Moving the focus to the button leaves the selection in Memo as it is.
    CloseBtn->setFocus();
}
