// The last-backup report: the text the archive writer composed during the
// last backup run, with its CR LF line breaks, shown whole and read-only.
#pragma once

#include "ui/FormShow.h"

#include <QDialog>

#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TAppServices;

class TLastBackupReportDlg : public TFormShow<QDialog> {
public:
    TLastBackupReportDlg(TAppServices& services, QWidget* owner);

    // Shows the Shift-JIS `report` modally, centred on the screen.
    void Execute(const std::string& report);

    // Selects the whole report and gives CloseBtn the focus.
    void FormShow() override;

    QLabel* Label1;
    QPlainTextEdit* Memo;
    QPushButton* CloseBtn;

private:
    TAppServices& services_;
};
