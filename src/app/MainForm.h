// The main window. It holds widgets and reads and writes the models of the
// run layer: the runs themselves (run/BackupRun.h) and the settings
// (run/Settings.h) know no widget. Its state has one owner per piece: the
// controls, under the names of the window design, in TMainFormControls
// (MainFormControls.h); whether a run goes on, what was asked of it and what
// it left in the run session (RunSession.h), which the feedback polls; the
// automatic backup with its timer, icon and menu in TAutoBackup
// (AutoBackup.h); the settings, the settings file and the archive object in
// the window itself, private, reached through the few accessors below.
// Split over files by topic: MainForm.cpp (start-up, controls and the small
// handlers), MainFormBackup.cpp (the backup button), MainFormFeedback.cpp
// (what a run shows), MainFormSettings.cpp (loading and saving the settings),
// MainFormHistory.cpp (the history sets), MainFormRestore.cpp (the restore
// and the directory boxes), MainFormDialogs.cpp (the mask editor and the
// statistics), MainFormAuto.cpp (the window's part of the automatic backup
// and the one-shot start).
#pragma once

#include "app/AutoBackup.h"
#include "app/MainFormControls.h"
#include "app/RunSession.h"
#include "run/BackupRun.h"
#include "run/Settings.h"
#include "ui/Application.h"
#include "ui/FormShow.h"

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TBackupFile;
class TComboBox;
class TDesktop;
class TMainFormFeedback;
class TNameDlg;
class TRestoreDlg;
class TSettingsFile;
class TSpeedButton;
class TVELConfigElement;

// Whether the command line asks for the one-shot automatic backup: an
// argument that is exactly "/Auto".
bool HasAutoSwitch(const std::vector<std::string>& arguments);

// A history set the back-up-all did not write, with the text of the box that
// said why (empty when none was shown).
struct TSetFailure {
    std::string Name;
    std::string Reason;
};

class TMainForm : public TFormShow<QWidget> {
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

    // The mask editor, the preview of a backup and the statistics dialog.
    void IMaskEditBtnClick();
    void EMaskEditBtnClick();
    // What a backup with the boxes as they stand would store; `editedBox`,
    // when given, counts as holding `editedMasks` (the mask editor's line).
    void ShowBackupPreview(const TComboBox* editedBox = nullptr, const std::string& editedMasks = {});
    void SorvaneImageMouseDown();

    // The history sets.
    void FormShow() override;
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

    // The controls, under the names of the window design.
    TMainFormControls& Controls() { return controls_; }
    const TMainFormControls& Controls() const { return controls_; }
    // Line counting and the statistics live here between load and save; the
    // lists, the age limit, the compression type and the collapsed area live
    // in their widgets and are copied in only to be saved.
    TSettings& Settings() { return settings_; }
    // The history sets of the settings file.
    TVELConfigElement& HistoryRoot() { return *historyRoot_; }
    // Whether the settings file stopped midway: then "/Auto" backs up nothing.
    bool SettingsCutShort() const;
    // Started with "/Auto": the one-shot automatic backup.
    bool AutoMode() const { return autoMode_; }
    // The sets the last back-up-all did not write.
    const std::vector<TSetFailure>& AllBackupFailures() const { return allBackupFailures_; }
    TApplication& Application() { return application_; }
    // Whether a run goes on and what the last one left.
    const TRunSession& Session() const { return session_; }
    // The state of the automatic backup, its timer, icon and menu.
    TAutoBackup& AutoBackup() { return *autoBackup_; }
    // The window caption as Shift-JIS, the caption of the run's failure box.
    std::string Caption() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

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
    // The backup the boxes ask for (the history set named as the statistics name it).
    TBackupRequest BackupRequestOf(const BoxTexts& texts) const;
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
    TMainFormControls controls_;
    bool autoMode_ = false;
    std::unique_ptr<TAutoBackup> autoBackup_;
    bool oneShotRan_ = false;
    std::vector<TSetFailure> allBackupFailures_;
    TRunSession session_;
    std::unique_ptr<TMainFormFeedback> feedback_;
    // The models: the settings file with its tree, the settings read from it,
    // and the archive object every run goes through.
    std::unique_ptr<TSettingsFile> configFile_;
    TVELConfigElement* historyRoot_ = nullptr;
    TSettings settings_;
    std::unique_ptr<TBackupFile> backupFile_;
    // The restore chooser, kept from start to end; a child of the window.
    TRestoreDlg* restoreDlg_ = nullptr;
    // The history name dialog, kept likewise.
    TNameDlg* nameDlg_ = nullptr;
};
