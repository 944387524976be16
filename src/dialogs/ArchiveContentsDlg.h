// The contents of one archive: its folders and files as a tree, with each
// file's size, last-write time, how it is kept (stored, or packed with its
// ratio) and whether the archive carries its checksum; a filter takes the
// file masks of the main window. Read from the record heads alone, so a large
// archive opens at once; a damaged one shows what it holds before the damage
// and says where it stopped.
#pragma once

#include <QDialog>

#include <string>

#include "run/ArchiveContents.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAppServices;

class TArchiveContentsDlg : public QDialog {
public:
    TArchiveContentsDlg(TAppServices& services, QWidget* owner);

    // Shows the archive at `archivePath` (Shift-JIS) modally under
    // "内容 - " and `archiveName`.
    void Execute(const std::string& archivePath, const std::string& archiveName);

    // Shows only the files whose own names the masks take (all when empty),
    // with the folders that hold them.
    void FilterEdChange();

    QLabel* FilterLabel;
    QLineEdit* FilterEd;
    QTreeWidget* ContentsTree;
    QLabel* CountLabel;
    QPushButton* CloseBtn;

private:
    void FillContentsTree();
    // Shows what the filter takes below `folder`; the files shown and their bytes are added up.
    bool ApplyFilter(QTreeWidgetItem* folder, const std::string& masks, int64_t& files, int64_t& bytes);

    TAppServices& services_;
    TArchiveContents contents_;
};
