// The contents of one archive: its folders and files as a tree, with each
// file's size, last-write time, how it is kept (stored, or packed with its
// ratio) and whether the archive carries its checksum; a filter takes the
// file masks of the main window, and check boxes choose the files a restore
// takes (those shown and checked). Read from the record heads alone, on a
// thread of its own while the dialog is already shown, so a large archive
// never holds up the window and closing stops the reading; a damaged one
// shows what it holds before the damage and says where it stopped.
#pragma once

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <string>
#include <vector>

#include "run/ArchiveContents.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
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
    // Whether the archive has been read and its tree made.
    bool Loaded() const { return loaded_; }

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
    // Takes the contents once the reading thread is done with them.
    void TakeContents();

    std::thread reading_;
    std::atomic<bool> read_ = false;         // the reading thread is done
    std::atomic<bool> stopReading_ = false;  // asked of it when the dialog closes first
    bool loaded_ = false;
    QTimer* readingDone_;

    TAppServices& services_;
    TArchiveContents contents_;
    std::string setFolder_;
    std::unique_ptr<TFileVersionsDlg> versionsDlg_;  // made when first asked for
};
