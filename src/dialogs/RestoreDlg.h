// The restore chooser: the archives of one set folder by base name, which the
// user may rename and delete in place, and the directory to restore into. A
// run of several volumes is one entry under its first volume's name, which
// shows how many volumes it has and which are not there; renaming or deleting
// it acts on all of them.
// One instance lives as long as the main window and is reused; every Execute
// rebuilds the list, the caption and the edit box. The list is sorted when it
// is filled and never sorts itself, so a renamed entry keeps its place until
// the next Execute. Renames act on the disk at once; a delete, which cannot
// be undone, only after the user said yes to it.
#pragma once

#include "ui/FormShow.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "run/ArchiveList.h"

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TAppServices;
class TArchiveContentsDlg;
class TSpeedButton;
struct TDialogSizes;

class TRestoreDlg : public TFormShow<QDialog> {
public:
    // The dialog is centred over `owner` whenever it is shown; `sizes` (the
    // settings model's) keeps the sizes of the dialogs it opens.
    TRestoreDlg(TAppServices& services, TDialogSizes& sizes, QWidget* owner);
    ~TRestoreDlg() override;

    // Lists the archives of the set folder `folder`, proposes `restoreDir`
    // and shows the dialog modally under "リストア - " and `historyText`.
    // True when it was closed with ExecBtn while an entry was selected, or
    // for the files chosen in the contents dialog: ArchiveFileName and
    // RestoreDirectory then hold the choice, ChosenFiles the archive names
    // of those files (empty: all) and RestoreAs the archive name the one
    // chosen file is written under when another than its own (else empty);
    // otherwise they keep what they held. Every text is Shift-JIS.
    bool Execute(const std::string& folder, const std::string& restoreDir, const std::string& historyText);

    void FormShow() override;
    void BrowseBtnClick();
    void RenameBtnClick();
    // Deletes the selected archive once the user confirmed it.
    void RemoveBtnClick();
    // Shows what the selected archive holds (also on a double click); files
    // chosen there are restored as ExecBtn restores the whole archive.
    void ContentsBtnClick();
    // Closes for the restore, unless the directory holds a character
    // Shift-JIS cannot hold: that is said, and the dialog stays.
    void ExecBtnClick();

    std::string BackupFolder;
    std::string ArchiveFileName;  // the chosen entry and ".bck", no directory
    std::string RestoreDirectory;
    std::vector<std::string> ChosenFiles;
    std::string RestoreAs;

    QLabel* Label1;
    QListWidget* DateListBox;
    TSpeedButton* RenameBtn;
    TSpeedButton* RemoveBtn;
    TSpeedButton* ContentsBtn;
    QLabel* Label2;
    TSpeedButton* BrowseBtn;
    QLineEdit* RestoreDirEd;
    QPushButton* ExecBtn;
    QFrame* Bevel1;
    QPushButton* CancelBtn;

private:
    void FillDateListBox();
    // The whole archive again, as chosen by ExecBtn or a new showing.
    void ForgetContentsChoice();
    // The selected entry's index, -1 when none is.
    int SelectedIndex() const;
    std::string Entry(int index) const;
    bool IsListedIgnoringCase(const std::string& name) const;
    bool ConfirmRemove(const TArchiveRun& run);
    std::optional<std::string> RestoreDirText() const;

    TAppServices& services_;
    TDialogSizes& sizes_;
    std::vector<TArchiveRun> runs_;                     // the list's entries, row by row
    std::unique_ptr<TArchiveContentsDlg> contentsDlg_;  // made when first asked for
    std::vector<std::string> chosen_;                   // by the contents dialog
    std::string chosenArchive_;                         // by it, when a version's
    std::string chosenRestoreAs_;                       // by it, when a dated version's
};
