// One file's versions in every archive of its set folder, newest first: the
// archive and when it was written, the file's size and last-write time, and
// whether its content differs from the next newer version (by checksum where
// both archives have one, else by size and time). The search reads every
// archive's heads, on a thread of its own while the dialog is already shown;
// closing the dialog stops it. A version is restored at the file's place,
// or beside it under a name that carries the archive's date and time.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "run/ArchiveContents.h"
#include "ui/BackgroundWork.h"
#include "ui/RememberedSize.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class TAppServices;

class TFileVersionsDlg : public QDialog {
public:
    // `kept` (the settings model's) keeps the dialog's size.
    TFileVersionsDlg(TAppServices& services, TDialogSize& kept, QWidget* owner);

    // Lists the versions of the file `archiveName` (Shift-JIS, '\' between
    // parts) in the archives of `setFolder`, shown modally. True when it was
    // closed for a restore: ChosenArchive then names the version's archive,
    // and RestoreAs the dated archive name it is written under when
    // DatedRestoreBtn chose it (else empty: the file's own name).
    bool Execute(const std::string& setFolder, const std::string& archiveName);
    void RestoreBtnClick();
    void DatedRestoreBtnClick();
    // Whether the search has ended and its versions are listed.
    bool Searched() const { return searched_; }

    std::string ChosenArchive;  // a base name in the set folder
    std::string RestoreAs;

    QTreeWidget* VersionsList;
    QLabel* NoteLabel;
    QPushButton* RestoreBtn;
    QPushButton* DatedRestoreBtn;
    QPushButton* CloseBtn;

private:
    // Closes for the restore of the current version, under a dated name or not.
    void Choose(bool dated);
    void FillVersionsList();

    TAppServices& services_;
    TRememberedSize size_;
    std::string archiveName_;
    bool searched_ = false;
    std::vector<TFileVersion> versions_;  // the search's until it is done
    std::vector<std::string> unreadable_;
    TBackgroundWork searching_;
};
