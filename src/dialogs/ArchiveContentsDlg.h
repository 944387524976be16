// The contents of one archive: its folders and files as a tree, with each
// file's size, last-write time, how it is kept (stored, or packed with its
// ratio) and whether the archive carries its checksum; a filter takes the
// file masks of the main window, and check boxes choose the files a restore
// takes (those shown and checked). Read from the record heads alone, so a large
// archive opens at once; a damaged one shows what it holds before the damage
// and says where it stopped.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include <string>
#include <vector>

#include "run/ArchiveContents.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAppServices;
class TFileVersionsDlg;

class TArchiveContentsDlg : public QDialog {
public:
    TArchiveContentsDlg(TAppServices& services, QWidget* owner);
    ~TArchiveContentsDlg() override;

    // Shows the archive `archiveName` of the set folder `setFolder` (both
    // Shift-JIS) modally. True when it was closed for a restore: ChosenFiles
    // then holds the archive names of the files to restore, ChosenArchive
    // the archive to take them from when another (a version's; else empty).
    bool Execute(const std::string& setFolder, const std::string& archiveName);
    void RestoreBtnClick();
    // Lists the current file's versions in every archive of the set folder;
    // the one chosen there is restored.
    void VersionsBtnClick();
    // Counts what is shown and what of it is checked.
    void UpdateCounts();

    std::vector<std::string> ChosenFiles;
    std::string ChosenArchive;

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

    TAppServices& services_;
    TArchiveContents contents_;
    std::string setFolder_;
    std::unique_ptr<TFileVersionsDlg> versionsDlg_;  // made when first asked for
};
