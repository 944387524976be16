// What a backup with the window's boxes would store, before it runs: the
// tree of the files with their sizes, the totals, the largest files, what it
// would leave out (folders the masks exclude, links) or pass over (what
// cannot be read), and which files are new or changed since the newest
// archive of the set folder. The walk is the backup's own (PreviewBackup),
// run on a worker while the dialog is shown with a progress line; 中止 or a
// close stops it, and nothing is ever written.
#pragma once

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

#include "run/BackupPreview.h"
#include "run/BackupRun.h"
#include "ui/BackgroundWork.h"
#include "ui/RememberedSize.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TAppServices;

class TBackupPreviewDlg : public QDialog {
public:
    // How the worker walks; tests put a walk of their own in PreviewBackup's place.
    using TWalk = std::function<TBackupPreview(const TBackupRequest&, const std::tm&, const TPreviewProgress&)>;

    // `kept`: the size the dialog was last left at (the settings model's).
    TBackupPreviewDlg(TAppServices& services, QWidget* owner, TDialogSize& kept, TWalk walk = PreviewBackup);
    ~TBackupPreviewDlg() override;

    // Shows, modally, what a backup of `request` would take. The request's
    // inputs are expected to pass the run's checks.
    void Execute(const TBackupRequest& request);
    // Stops the walk; what it found so far stays shown.
    void CancelBtnClick();
    // Whether the walk has ended (done or stopped) and its results are shown.
    bool Shown() const { return shown_; }
    // The preview shown, once Shown.
    const TBackupPreview& Preview() const { return preview_; }

    QLabel* ProgressLabel;
    QPushButton* CancelBtn;
    QTabWidget* Pages;
    QTreeWidget* FilesTree;
    QTreeWidget* LargestList;
    QTreeWidget* LeftOutList;
    QTreeWidget* ChangesList;
    QLabel* TotalsLabel;
    QPushButton* CloseBtn;

private:
    void ShowProgress();
    void ShowPreview();
    void FillFilesTree();
    void FillLargestList();
    void FillLeftOutList();
    void FillChangesList();
    void ShowTotals();

    TAppServices& services_;
    TWalk walk_;
    TRememberedSize size_;
    TBackupRequest request_;
    // The worker's until it is done.
    TBackupPreview preview_;
    bool shown_ = false;
    // What the progress line shows, from the worker.
    std::mutex progressLock_;
    std::string progressName_;
    std::atomic<int64_t> progressFiles_ = 0;
    std::atomic<int64_t> progressBytes_ = 0;
    TBackgroundWork work_;  // last: stopped before what it writes goes
};
