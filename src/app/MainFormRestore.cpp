// The restore run of the main window and the two directory boxes: the run
// checks the boxes, lets the user choose an archive of the set folder in the
// restore chooser and restores it; the browse buttons pick a folder with the
// folder browser, and the labels above the boxes open the folder in the
// desktop's file manager (also during a run, as they stay enabled).
#include "app/MainForm.h"

#include "app/MainFormFeedback.h"
#include "archive/BackupFile.h"
#include "dialogs/BrowseFolderDlg.h"
#include "dialogs/RestoreDlg.h"
#include "run/BackupRun.h"
#include "run/RestoreRun.h"
#include "run/SetFolder.h"
#include "ui/ComboBox.h"
#include "util/Encoding.h"

#include <memory>
#include <unordered_set>

void TMainForm::RestoreBtnClick() { RunInFrame(SjisLiteral("リストア中..."), &TMainForm::RunRestore); }

void TMainForm::RunRestore() {
    const std::optional<BoxTexts> texts = ReadBoxTexts();
    if (!texts) return;
    TRestoreRequest request{texts->Dest, texts->Source, texts->ExcludeMasks, texts->Time};
    TRestoreRun run(*backupFile_, *feedback_);
    const std::optional<std::string> setFolder = run.CheckInput(request);
    if (!setFolder) return;
    controls_.EMaskComboBox->SetText(request.ExcludeMasks);
    const bool chosen =
        restoreDlg_->Execute(*setFolder, request.Source, controls_.HistoryComboBox->Text().value_or(""));
    // A close asked for while the chooser was open ends the run here.
    if (!chosen || session_.CloseWaiting()) return;
    session_.ClearCancel();
    const std::vector<std::string>& files = restoreDlg_->ChosenFiles;
    if (!files.empty())
        run.Choice.Names = std::make_shared<const std::unordered_set<std::string>>(files.begin(), files.end());
    if (!restoreDlg_->RestoreAs.empty()) run.Renamed = TRenamedRecord{files.front(), restoreDlg_->RestoreAs};
    const bool restored = run.Run(JoinSetFolder(*setFolder, restoreDlg_->ArchiveFileName),
                                  restoreDlg_->RestoreDirectory, request.Source, settings_.Statistics);
    session_.SetCounts(run.Counts());
    if (!restored) return;
    PushUsedValues(request.ExcludeMasks);
    update();
    application_.Beep();
}

std::string TMainForm::DirectoryText(const TComboBox* box) { return box->Text().value_or(""); }

void TMainForm::OpenFolderOf(const TComboBox* box) {
    const std::string folder = DirectoryText(box);
    if (IsRunDirectory(folder)) application_.Services().ShellOpen(folder);
}

void TMainForm::DestLabelClick() { OpenFolderOf(controls_.DestComboBox); }

void TMainForm::SourceLabelClick() { OpenFolderOf(controls_.SourceComboBox); }

void TMainForm::BrowseInto(TComboBox* box, const char* label) {
    std::string folder = DirectoryText(box);
    if (SelectFolder(application_.Services(), this, SjisLiteral(label), folder)) {
        box->SetText(folder);
        EditableComboBoxChange();
    }
    box->setFocus();
}

void TMainForm::BrowseButton1Click() { BrowseInto(controls_.DestComboBox, "バックアップ先格納親ディレクトリ"); }

void TMainForm::BrowseButton2Click() { BrowseInto(controls_.SourceComboBox, "バックアップ元ディレクトリ"); }
