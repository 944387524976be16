// The folder browser: a tree of the file system's folders from "/" under a
// line saying what is chosen. OK takes only a folder that exists as a
// directory with a name in its parent, so "/" itself and a folder whose path
// Shift-JIS cannot hold keep it off.
//
// The tree shows directories only and leaves hidden ones out, except a hidden
// folder asked for by path, which it shows so that it can be kept. It fills
// asynchronously as folders are opened.
#pragma once

#include <QDialog>
#include <QPersistentModelIndex>

#include <string>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;
class TAppServices;

class TBrowseFolderDlg : public QDialog {
public:
    TBrowseFolderDlg(TAppServices& services, QWidget* owner);

    // Selects the folder (a Shift-JIS path, relative ones from the current
    // directory). When it does not exist, nothing is selected and the tree
    // opens at its nearest existing parent.
    void SetFolder(const std::string& path);
    // Shows the dialog modally, centred on the screen, with `label` saying
    // what is chosen; true when it was closed with OK.
    bool Execute(const std::string& label);
    // The Shift-JIS path of the selected folder; empty when nothing is
    // selected or the path has no Shift-JIS form.
    std::string GetFolder() const;

    void SHTreeViewChange();
    // A click checks the folder again: it may have gone since it was selected.
    void SHTreeViewClick();

    QLabel* CaptionLb;
    QTreeView* SHTreeView;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

private:
    void UpdateOkBtn();
    // Keeps the selected folder, or the one SetFolder opened, in view while
    // the rows of its parents arrive and are sorted, which happens after the
    // dialog is shown; until the user opens or closes a folder.
    void RevealFolder();

    TAppServices& services_;
    QFileSystemModel* folders_;
    QPersistentModelIndex shown_;
    bool revealing_ = false;
};

// Shows the browser at `initial`; the chosen folder on OK, `initial`
// unchanged on Cancel.
std::string BrowseFolder(TAppServices& services, QWidget* owner, const std::string& label, const std::string& initial);

// Shows the browser at `folder`; on OK puts the chosen folder there and gives
// true, on Cancel leaves it and gives false.
bool SelectFolder(TAppServices& services, QWidget* owner, const std::string& label, std::string& folder);
