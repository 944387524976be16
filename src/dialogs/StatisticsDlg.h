// The statistics dialog (TVersionDlg, captioned "バージョン情報"): the
// program's name and version, the last backup, the totals of all runs, and
// the two line-counting settings.
// It holds no data of its own: it shows the settings model it is given and
// writes into it at once what the user changes there (line counting on or
// off, the line-count mask, the reset of the totals); closing undoes nothing.
//
// Only the user's typing and the mask editor's result reach LineCountMask;
// the dialog filling its own mask box writes nothing, so a mask whose bytes
// the box cannot show exactly stays as it is.
#pragma once

#include "ui/FormShow.h"

#include <QDialog>

#include <string_view>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TAppServices;
class TSpeedButton;
struct TSettings;

// The maker's web page, opened by the line naming the maker.
inline constexpr std::string_view kMakerWebAddress = "https://sorvane.example.org/";

class TVersionDlg : public TFormShow<QDialog> {
public:
    TVersionDlg(TSettings& settings, TAppServices& services, QWidget* owner);

    // Shows the dialog modally, centred on the screen.
    void Execute();

    // Fills every value from the settings.
    void RefreshInfo();

    void FormShow() override;
    void DoLineOrNotClick(TSpeedButton* sender);
    void LineCountMaskEdChange();
    void LineCountMaskEditBtnClick();
    void TotalRestBtnClick();
    void BackupReportBtnClick();
    void Label3Click();

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QFrame* Bevel1;

    QLabel* Label6;
    QLabel* Label7;
    QLineEdit* LastBackupHistoryEd;
    QLabel* BackupInfoLabel;
    QLabel* Label8;
    QLabel* LastBackupFileCountLb;
    QLabel* Label12;
    QLabel* LastBackupByteCountLb;
    QLabel* Label10;
    QLabel* LastBackupLineCountLb;
    TSpeedButton* BackupReportBtn;
    QFrame* Bevel2;

    QLabel* Label14;
    QLabel* Label23;
    QLabel* TotalRestoreCountLb;
    QLabel* Label21;
    QLabel* TotalBackupCountLb;
    QLabel* Label15;
    QLabel* TotalBackupFileCountLb;
    QLabel* Label19;
    QLabel* TotalBackupByteCountLb;
    QLabel* Label17;
    QLabel* TotalBackupLineCountLb;
    TSpeedButton* TotalRestBtn;
    QFrame* Bevel3;

    QLabel* Label4;
    TSpeedButton* LineCountMaskEditBtn;
    QLineEdit* LineCountMaskEd;
    QLabel* Label5;
    TSpeedButton* LineCountEnabledBtn;
    TSpeedButton* LineCountDisabledBtn;
    QPushButton* Button1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateHeaderBand();
    void CreateLastBackupBand();
    void CreateTotalsBand();
    void CreateLineCountBand();
    // Shows the mask bytes in the box, which writes nothing back.
    void ShowLineCountMask();

    TSettings& settings_;
    TAppServices& services_;
};
