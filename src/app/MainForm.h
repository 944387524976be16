// The main window. Controls keep the names of the window design and are
// public, so tests and the window's own files reach them. The window holds
// widgets and reads and writes the models of the run layer: the runs
// themselves (run/BackupRun.h) and the settings (run/Settings.h) know no
// widget. Split over files by topic: MainForm.cpp (start-up, controls and the
// small handlers), MainFormBackup.cpp (the backup button), MainFormFeedback.cpp
// (what a run shows), MainFormSettings.cpp (loading and saving the settings),
// MainFormAuto.cpp (the automatic backup, the notification-area icon and the
// one-shot start).
#pragma once

#include "app/AutoBackup.h"
#include "app/RunSession.h"
#include "run/BackupRun.h"
#include "run/Settings.h"
#include "ui/Application.h"

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBackupFile;
class TDesktop;
class TCGauge;
class TComboBox;
class TMainFormFeedback;
class TNameDlg;
class TRestoreDlg;
class TShadowLabel;
class TSpeedButton;
class TUpDown;
class TVELConfigElement;
class TSettingsFile;

// Whether the command line asks for the one-shot automatic backup: an
// argument that is exactly "/Auto".
bool HasAutoSwitch(const std::vector<std::string>& arguments);

// A history set the back-up-all did not write, with the text of the box that
// said why (empty when none was shown).
struct TSetFailure {
    std::string Name;
    std::string Reason;
};

class TMainForm : public QWidget {
public:
    // `arguments` are the command-line arguments after the program name
    // (Shift-JIS). An empty `settingsFile` means the usual place beside the
    // program or in the user's configuration directory. Without `desktop`
    // the window uses the real timer, tray icon and notifications.
    TMainForm(TApplication& application, const std::vector<std::string>& arguments,
              std::filesystem::path settingsFile = {}, TDesktop* desktop = nullptr);
    ~TMainForm() override;

    // Handlers and operations of the window.
    void SetControlsEnabled(bool enabled);
    void FormKeyPress(int key);
    void CloseBtnClick();
    void HideBtnClick();
    void CompressTypesSBClick(TSpeedButton* sender);
    void EditableComboBoxChange();

    // The backup and restore runs.
    void BackupBtnClick();
    void RunBackup();
    void RestoreBtnClick();
    void RunRestore();

    // The mask editor and the statistics dialog.
    void IMaskEditBtnClick();
    void EMaskEditBtnClick();
    void SorvaneImageMouseDown();

    // The history sets.
    void FormShow();
    void SelectMatchingHistory();
    void HistoryComboBoxChange();
    void NewSaveBtnClick();
    void OverwriteBtnClick();
    void DeleteBtnClick();
    void AllBackupBtnClick();

    // The automatic backup and the notification-area icon.
    void AutoBackupCheckBoxClick();
    void TimerEdChange();
    void AutoBackupTimerTimer();
    void MoveToTray();
    // N1 "取り出す": the window back from the notification area.
    void N1Click();
    // A later start of the program on the same settings asked for this window.
    void BringForward();
    // Called with the text of each failure box a backup run shows.
    void NoteRunProblem(const std::string& text);
    // The process's exit status: with "/Auto", 0 only when the one-shot
    // backed up every set; otherwise 0.
    int ExitCode() const;

    // The directory boxes: the browse buttons and the labels that open the folder.
    void BrowseButton1Click();
    void BrowseButton2Click();
    void DestLabelClick();
    void SourceLabelClick();
    void GaugeCancelBtnClick();
    void PushRecent(TComboBox* box);

    // Saves the settings and frees the owned objects; runs once, at the latest
    // from the destructor, where a failed save is shown as an exception.
    void FormDestroy();

    // Top panel.
    QFrame* TopPanel;
    QLabel* Label6;
    TComboBox* HistoryComboBox;
    QPushButton* NewSaveBtn;
    QPushButton* OverwriteBtn;
    QPushButton* DeleteBtn;
    TSpeedButton* HideBtn;

    // Settings area.
    QFrame* ClientPanel;
    QLabel* DestLabel;
    TComboBox* DestComboBox;
    QPushButton* BrowseButton1;
    QLabel* SourceLabel;
    TComboBox* SourceComboBox;
    QPushButton* BrowseButton2;
    QGroupBox* IncludeGroupBox;
    TComboBox* IMaskComboBox;
    QPushButton* IMaskEditBtn;
    QGroupBox* ExcludeGroupBox;
    TComboBox* EMaskComboBox;
    QPushButton* EMaskEditBtn;
    QLabel* Label4;
    QLineEdit* TimeEd;
    TUpDown* TimeUD;
    QLabel* TimeLabel;
    QLabel* CompressTypeLb;
    int CompressTypeLbTag = 0;
    TSpeedButton* CompressType0SB;
    TSpeedButton* CompressType3SB;

    // Bottom panel.
    QFrame* BottomPanel;
    QLabel* WorkImage;
    QLabel* StopImage;
    QLabel* SorvaneImage;
    TShadowLabel* ProgLabel;
    QFrame* GaugeParentPanel;
    QFrame* GaugePanel;
    TCGauge* Gauge;
    TSpeedButton* GaugeCancelBtn;
    QCheckBox* AutoBackupCheckBox;
    QLineEdit* TimerEd;
    TUpDown* TimerUD;
    QLabel* TimerLb;
    QPushButton* BackupBtn;
    QPushButton* AllBackupBtn;
    QPushButton* RestoreBtn;
    QPushButton* CloseBtn;

    // State beyond the controls.
    bool AutoMode = false;
    // The sets the last back-up-all did not write.
    std::vector<TSetFailure> AllBackupFailures;
    int InitialClientWidth = 0;
    int InitialClientHeight = 0;
    std::unique_ptr<TBackupFile> BackupFile;
    // The restore chooser, kept from start to end; a child of the window.
    TRestoreDlg* RestoreDlg = nullptr;
    // The history name dialog, kept likewise.
    TNameDlg* NameDlg = nullptr;
    std::unique_ptr<TSettingsFile> ConfigFile;
    TVELConfigElement* HistoryRoot = nullptr;
    // Line counting and the statistics live here between load and save; the
    // lists, the age limit, the compression type and the collapsed area live
    // in their widgets and are copied in only to be saved.
    TSettings Settings;

    TApplication& Application() { return application_; }
    // Whether a run goes on and what the last one left.
    const TRunSession& Session() const { return session_; }
    // The state of the automatic backup, its timer, icon and menu.
    TAutoBackup& AutoBackup() { return *autoBackup_; }
    const std::filesystem::path& SettingsFile() const { return settingsFile_; }
    // The window caption as Shift-JIS, the caption of the run's failure box.
    std::string Caption() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateTopPanel();
    void CreateClientPanel();
    void CreateBottomPanel();
    void SetTabOrder();
    void InstallKeyPreview();
    void FormCreate();
    void PressCompressButton();

    // Settings.
    void LoadSettings();
    void SaveSettings();
    // Tells once that the settings file did not load and where its copy goes.
    void ShowSettingsProblem();
    // The age limit as TimeEd and TimeUD show it.
    TAgeLimit ShownAgeLimit() const;

    // Run helpers.
    class RunScope;
    struct BoxTexts {
        std::string Dest;
        std::string Source;
        std::string IncludeMasks;
        std::string ExcludeMasks;
        std::string Time;
    };
    void RunInFrame(const std::string& title, void (TMainForm::*run)());
    std::optional<BoxTexts> ReadBoxTexts(bool explain = true);
    std::string HistoryOfRun() const;
    void PushUsedValues(const std::string& excludeMasks);
    // What the boxes show as a history set; none when a box holds a character
    // Shift-JIS cannot hold (named in an input error when `explain`).
    std::optional<THistorySet> ShownHistorySet(bool explain);
    // Selects the set of that name, or none, and shows the normal font.
    void SelectHistoryEntry(const std::optional<std::string>& name);
    // The text of a directory box as Shift-JIS, empty when it has none.
    static std::string DirectoryText(const TComboBox* box);
    void OpenFolderOf(const TComboBox* box);
    void EditMasksOf(TComboBox* box, const char* name);
    void BrowseInto(TComboBox* box, const char* label);

    // Automatic backup.
    void CreateAutoBackup();
    void RunOneShot();
    // The minutes TimerEd shows, or `fallback` when it shows no number.
    int64_t ShownTimerMinutes(int64_t fallback) const;

    TApplication& application_;
    std::filesystem::path settingsFile_;
    std::unique_ptr<TDesktop> ownDesktop_;
    TDesktop& desktop_;
    std::unique_ptr<TAutoBackup> autoBackup_;
    bool oneShotRan_ = false;
    TRunSession session_;
    std::unique_ptr<TMainFormFeedback> feedback_;
};
