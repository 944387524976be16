// One file's versions in every archive of its set folder, newest first: the
// archive and when it was written, the file's size and last-write time, and
// whether its content differs from the next newer version (by checksum where
// both archives have one, else by size and time).
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;
class TAppServices;

class TFileVersionsDlg : public QDialog {
public:
    TFileVersionsDlg(TAppServices& services, QWidget* owner);

    // Lists the versions of the file `archiveName` (Shift-JIS, '\' between
    // parts) in the archives of `setFolder`, shown modally. True when it was
    // closed with RestoreBtn: ChosenArchive then names the version's archive.
    bool Execute(const std::string& setFolder, const std::string& archiveName);
    void RestoreBtnClick();

    std::string ChosenArchive;  // a base name in the set folder

    QTreeWidget* VersionsList;
    QLabel* NoteLabel;
    QPushButton* RestoreBtn;
    QPushButton* CloseBtn;

private:
    TAppServices& services_;
};
