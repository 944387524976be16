/*
 * Walks a backup's source and shows the outcome on four pages: the file tree, the largest files,
 * what is left out, and what changed since the newest archive. Execute resets the window, starts
 * walk and comparison on a worker and stays in the modal loop until the dialog closes. Until the
 * work ends preview_ belongs to the worker; the progress line reads two atomics and a name under a
 * lock instead. A finished or cancelled run goes to ShowPreview, which fills the pages and then
 * the totals.
 */
#include "dialogs/BackupPreviewDlg.h"

#include "dialogs/DialogControls.h"
#include "run/RunClock.h"
#include "ui/AppServices.h"
#include "ui/CenterForm.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"
#include "util/NumberFormat.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace {

using Kind = TPreviewEntry::Kind;
using Since = TPreviewEntry::Since;

enum FileColumn { kName, kSize, kSince };

QString Thousands(int64_t value) { return QString::fromStdString(FormatThousands(value)); }

// Why an entry would not be stored, in the words of the window.
const char* ReasonText(Kind kind) {
    // Without a default case, a compiler that warns about unhandled enumerators points here when a
    // Kind is added. Store has no reason to give and ends in the empty text.
    switch (kind) {
        case Kind::FolderUnreadable:
            return "読み取れないフォルダ（飛ばします）";
        case Kind::FileUnreadable:
            return "開けないファイル（飛ばします）";
        case Kind::NameNotRecordable:
            return "アーカイブに記録できない名前（飛ばします）";
        case Kind::NotRegular:
            return "通常のファイルではありません";
        case Kind::LinkBack:
            return "上位のフォルダに戻るフォルダ";
        case Kind::FolderLink:
            return "フォルダへのリンク";
        case Kind::LinkOutside:
            return "バックアップ元の外へのリンク";
        case Kind::LinkNowhere:
            return "リンク先が見つからないリンク";
        case Kind::LinkNotRegular:
            return "通常のファイルではないものへのリンク";
        case Kind::SetFolder:
            return "アーカイブの格納先";
        case Kind::ExcludedFolder:
            return "除外するフォルダ";
        case Kind::Store:
            break;
    }
    return "";
}

// Same and Unknown both give an empty text, so in the tree an unchanged file looks like one whose
// state is not known.
const char* SinceText(Since since) {
    switch (since) {
        case Since::New:
            return "新規";
        case Since::Changed:
            return "変更";
        case Since::Same:
        case Since::Unknown:
            break;
    }
    return "";
}

QTreeWidget* MakeList(QWidget* parent, const QStringList& headers) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(headers);
    return list;
}

// Passing the list as the item's parent both appends the row and gives the list its ownership.
// rightAligned is the index of the column to align right, -1 for none.
void AddRow(QTreeWidget* list, const QStringList& texts, int rightAligned = -1) {
    auto* item = new QTreeWidgetItem(list, texts);
    if (rightAligned >= 0) item->setTextAlignment(rightAligned, Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace

TBackupPreviewDlg::TBackupPreviewDlg(TAppServices& services, QWidget* owner, TDialogSize& kept, TWalk walk)
    : QDialog(owner), services_(services), walk_(std::move(walk)), size_(*this, kept, {600, 380}) {
    SetDialogFont(*this);
    auto* layout = new QVBoxLayout(this);
    ProgressLabel = new QLabel(this);
    CancelBtn = MakeButton(this, "中止(&A)", {0, 0, 90, 24});
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(ProgressLabel, 1);
    progressRow->addWidget(CancelBtn);

    const QFontMetrics metrics(font());
    // Measured in the dialog's own font, so this has to stay after SetDialogFont.
    const int sizeWidth = metrics.horizontalAdvance(Jp("2,147,483,647")) + 16;
    Pages = new QTabWidget(this);
    FilesTree = new QTreeWidget(Pages);
    FilesTree->setUniformRowHeights(true);
    FilesTree->setHeaderLabels({Jp("名前"), Jp("サイズ"), Jp("前回から")});
    // A tree's last column stretches by default and would compete with the name column for the
    // spare width.
    FilesTree->header()->setStretchLastSection(false);
    FilesTree->header()->setSectionResizeMode(kName, QHeaderView::Stretch);
    FilesTree->header()->resizeSection(kSize, sizeWidth);
    FilesTree->header()->resizeSection(kSince, metrics.horizontalAdvance(Jp("前回から")) + 16);
    LargestList = MakeList(Pages, {Jp("サイズ"), Jp("名前")});
    LargestList->header()->resizeSection(0, sizeWidth);
    LeftOutList = MakeList(Pages, {Jp("名前"), Jp("理由")});
    LeftOutList->header()->resizeSection(0, 300);
    ChangesList = MakeList(Pages, {Jp("名前"), Jp("前回から"), Jp("サイズ")});
    ChangesList->header()->resizeSection(0, 360);
    Pages->addTab(FilesTree, Jp("ファイル(&1)"));
    Pages->addTab(LargestList, Jp("大きいファイル(&2)"));
    Pages->addTab(LeftOutList, Jp("除外・スキップ(&3)"));
    Pages->addTab(ChangesList, Jp("前回からの変更(&4)"));

    TotalsLabel = new QLabel(this);
    TotalsLabel->setWordWrap(true);
    CloseBtn = MakeButton(this, "閉じる(&X)", {0, 0, 100, 24});
    CloseBtn->setDefault(true);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(TotalsLabel, 1);
    bottomRow->addWidget(CloseBtn);
    layout->addLayout(progressRow);
    layout->addWidget(Pages, 1);
    layout->addLayout(bottomRow);

    setTabOrder(CancelBtn, Pages);
    setTabOrder(Pages, CloseBtn);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TBackupPreviewDlg::~TBackupPreviewDlg() = default;

void TBackupPreviewDlg::Execute(const TBackupRequest& request) {
    setWindowTitle(ToQString(SjisLiteral("バックアップのプレビュー - ") + request.Source));
    // The worker reads this member, so the copy is made before Start and must stay unchanged while
    // the work runs.
    request_ = request;
    shown_ = false;
    progressFiles_ = 0;
    progressBytes_ = 0;
    // The Fill methods only append, so the rows of an earlier Execute have to go first.
    for (QTreeWidget* list : {FilesTree, LargestList, LeftOutList, ChangesList}) list->clear();
    TotalsLabel->clear();
    CancelBtn->setEnabled(true);
    ProgressLabel->setText(Jp("調べています..."));
    const std::tm now = LocalTime(SystemTime());
    work_.Start(
        [this, now](const TBackgroundWork::TStopCheck& stopping) {
            preview_ = walk_(request_, now, [&](const TBackupPreview& sofar, const std::string& relative) {
                progressFiles_ = sofar.Files;
                progressBytes_ = sofar.Bytes;
                // The string needs the lock; the counters are atomic. The three are not updated as
                // one, so the progress line can briefly pair a count with a neighbouring entry's
                // name.
                const std::lock_guard hold(progressLock_);
                progressName_ = relative;
                return !stopping();
            });
            // A walk cut short is not compared. The comparison gets the stop check as well, so a
            // stop can be noticed after the walk has ended.
            if (!preview_.Stopped) CompareWithNewestArchive(preview_, request_, stopping);
        },
        [this] { ShowPreview(); }, [this] { ShowProgress(); });
    // The kept size goes on before centring, so that the dialog is centred at the size it is shown
    // with. Keep records the size only after the modal loop, when the user has finished resizing.
    size_.Apply();
    CenterForm(*this, parentWidget(), true, true);
    CloseBtn->setFocus();
    services_.ShowModal(*this);
    size_.Keep();
    // Closed while walking: the walk stops at its next entry.
    work_.Stop();
}

void TBackupPreviewDlg::CancelBtnClick() {
    // Once the work is over its results are already listed, and a second ShowPreview would append
    // every row again.
    if (!work_.Running()) return;
    // ShowPreview reads preview_ next, so this relies on the worker having ended when Stop
    // returns. Stopped is then set by hand because a stop during the comparison comes after the
    // walk has delivered its own flag.
    work_.Stop();
    // The preview holds what the walk found before it stopped.
    preview_.Stopped = true;
    ShowPreview();
}

void TBackupPreviewDlg::ShowProgress() {
    std::string name;
    {
        const std::lock_guard hold(progressLock_);
        name = progressName_;
    }
    ProgressLabel->setText(ToQString(SjisLiteral("調べています： ") + FormatThousands(progressFiles_) +
                                     SjisLiteral(" 個のファイル、") + FormatThousands(progressBytes_) +
                                     SjisLiteral(" バイト　") + DisplayName(name)));
}

void TBackupPreviewDlg::ShowPreview() {
    CancelBtn->setEnabled(false);
    ProgressLabel->setText(
        Jp(preview_.Stopped ? "中止しました。途中までに調べたものを表示しています。" : "調べ終わりました。"));
    FillFilesTree();
    FillLargestList();
    FillLeftOutList();
    FillChangesList();
    // Has to follow FillChangesList, since the totals count the rows of that page.
    ShowTotals();
    shown_ = true;
}

void TBackupPreviewDlg::FillFilesTree() {
    struct TFolder {
        QTreeWidgetItem* Item;
        int64_t Bytes = 0;
    };
    // The folders made so far, by their names ('/' between parts, never a second byte of Shift-JIS).
    std::map<std::string, TFolder> folders;
    const bool compared = !preview_.NewestArchive.empty();
    for (const TPreviewEntry& entry : preview_.Entries) {
        if (entry.What != Kind::Store) continue;
        QTreeWidgetItem* parent = nullptr;
        std::size_t start = 0;
        // Each slash closes one folder name. For "a/b/c.txt" the first is at 1: key "a", text "a",
        // start becomes 2. The next is at 3: key "a/b", text "b" under "a", start becomes 4. What
        // is left, "c.txt", is the file. Keys are whole paths, so "a/x" and "b/x" stay separate
        // folders.
        for (std::size_t slash = entry.Name.find('/'); slash != std::string::npos;
             slash = entry.Name.find('/', start)) {
            // A new map element is value-initialised, so Item is null until the folder's row is
            // made. Later insertions into a std::map leave this reference valid.
            TFolder& folder = folders[entry.Name.substr(0, slash)];
            if (!folder.Item) {
                folder.Item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FilesTree);
                folder.Item->setText(kName, ToQString(entry.Name.substr(start, slash - start)));
            }
            // Added at each level of the path, so a folder's size covers its whole subtree.
            folder.Bytes += entry.Size;
            parent = folder.Item;
            start = slash + 1;
        }
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FilesTree);
        item->setText(kName, ToQString(entry.Name.substr(start)));
        item->setText(kSize, Thousands(entry.Size));
        item->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
        if (compared) item->setText(kSince, Jp(SinceText(entry.SinceNewest)));
    }
    // Folder sizes are written only now, as any entry could still have added to them.
    for (const auto& [name, folder] : folders) {
        folder.Item->setText(kSize, Thousands(folder.Bytes));
        folder.Item->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (FilesTree->topLevelItemCount() == 1) FilesTree->topLevelItem(0)->setExpanded(true);
}

void TBackupPreviewDlg::FillLargestList() {
    for (const TPreviewEntry* entry : LargestFiles(preview_))
        AddRow(LargestList, {Thousands(entry->Size), ToQString(entry->Name)}, 0);
}

void TBackupPreviewDlg::FillLeftOutList() {
    for (const TPreviewEntry& entry : preview_.Entries) {
        if (entry.What == Kind::Store) continue;
        // An entry with an empty name stands for the source folder itself, so the request's path
        // is shown in its place.
        const std::string name = entry.Name.empty() ? request_.Source : entry.Name;
        AddRow(LeftOutList, {ToQString(name), Jp(ReasonText(entry.What))});
    }
}

void TBackupPreviewDlg::FillChangesList() {
    for (const TPreviewEntry& entry : preview_.Entries) {
        if (entry.What != Kind::Store || (entry.SinceNewest != Since::New && entry.SinceNewest != Since::Changed))
            continue;
        AddRow(ChangesList, {ToQString(entry.Name), Jp(SinceText(entry.SinceNewest)), Thousands(entry.Size)}, 2);
    }
}

// Builds the text in Shift-JIS and converts it once at the end. The sentences on skipped files,
// changes and old archives are added only when there is something to tell.
void TBackupPreviewDlg::ShowTotals() {
    std::string text = FormatThousands(preview_.Files) + SjisLiteral(" 個のファイル、") +
                       FormatThousands(preview_.Bytes) + SjisLiteral(" バイトを保存します。");
    if (preview_.PassedOver > 0)
        text += SjisLiteral("読み取れずに飛ばすもの： ") + FormatThousands(preview_.PassedOver) + SjisLiteral("個。");
    if (!preview_.NewestArchive.empty())
        text += SjisLiteral("前回 (") + preview_.NewestArchive + SjisLiteral(") から： ") +
                FormatThousands(ChangesList->topLevelItemCount()) + SjisLiteral("個が新規または変更。");
    if (!preview_.OldArchives.empty())
        text += SjisLiteral("古いアーカイブ ") + FormatThousands(static_cast<int64_t>(preview_.OldArchives.size())) +
                SjisLiteral("個を削除します。");
    TotalsLabel->setText(ToQString(text));
}
