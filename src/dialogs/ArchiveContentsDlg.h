// The contents of one archive: its folders and files as a tree, with each
// file's size, last-write time, how it is kept (stored, or packed with its
// ratio) and whether the archive carries its checksum; a filter takes the
// file masks of the main window, and check boxes choose the files a restore
// takes (those shown and checked). Read from the record heads alone, on a
// thread of its own while the dialog is already shown, so a large archive
// never holds up the window and closing stops the reading; a damaged one
// shows what it holds before the damage and says where it stopped. It opens
// at the size it was last left at (TRememberedSize).
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run/ArchiveContents.h"
#include "ui/BackgroundWork.h"
#include "ui/RememberedSize.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAppServices;
class TFileVersionsDlg;

class TArchiveContentsDlg : public QDialog {
public:
    // `sizes` (the settings model's) keeps the sizes of this dialog and of
    // the versions dialog it opens.
    TArchiveContentsDlg(TAppServices& services, TDialogSizes& sizes, QWidget* owner);
    ~TArchiveContentsDlg() override;

    // Shows the archive `archiveName` of the set folder `setFolder` (both
    // Shift-JIS) modally. True when it was closed for a restore: ChosenFiles
    // then holds the archive names of the files to restore, ChosenArchive
    // the archive to take them from when another (a version's; else empty),
    // and RestoreAs the archive name the one chosen file is written under
    // when another than its own (a dated version's; else empty).
    bool Execute(const std::string& setFolder, const std::string& archiveName);
    void RestoreBtnClick();
    // Lists the current file's versions in every archive of the set folder;
    // the one chosen there is restored.
    void VersionsBtnClick();
    // Counts what is shown and what of it is checked.
    void UpdateCounts();
    // Whether the archive has been read and its tree made.
    bool Loaded() const { return loaded_; }

    std::vector<std::string> ChosenFiles;
    std::string ChosenArchive;
    std::string RestoreAs;

    // Shows only the files whose own names the masks take (all when empty),
    // with the folders that hold them.
    void FilterEdChange();

    QLabel* FilterLabel;
    QLineEdit* FilterEd;
    QTreeWidget* ContentsTree;
    QLabel* CountLabel;
    QPushButton* VersionsBtn;
    QPushButton* RestoreBtn;
    QPushButton* CloseBtn;

private:
    void FillContentsTree();
    // Shows what the filter takes below `folder`; true when anything is shown.
    bool ApplyFilter(QTreeWidgetItem* folder, const std::string& masks);
    // Calls `visit` with every file row shown.
    void ForEachShownFile(QTreeWidgetItem* folder, const std::function<void(QTreeWidgetItem*)>& visit) const;
    bool countsDue_ = false;
    // Shows the contents once the reading is done with them.
    void TakeContents();

    bool loaded_ = false;
    TAppServices& services_;
    TDialogSizes& sizes_;
    TRememberedSize size_;
    TArchiveContents contents_;  // the reading's until it is done
    std::string setFolder_;
    std::unique_ptr<TFileVersionsDlg> versionsDlg_;  // made when first asked for
    TBackgroundWork reading_;
};
