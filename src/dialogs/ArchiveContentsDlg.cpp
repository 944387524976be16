/*
 * Shows the files of one archive as a tree with check boxes and collects which of them to restore.
 * Execute resets the dialog, starts reading the archive in the background and runs the dialog
 * modally; when the reading ends, TakeContents builds the tree and applies the filter. The filter
 * only hides rows, and both the counts and the restore skip what is hidden. contents_ belongs to
 * the reading until loaded_ is set. When Execute returns true, the choice is in ChosenFiles,
 * ChosenArchive and RestoreAs.
 */
#include "dialogs/ArchiveContentsDlg.h"

#include "archive/ArchiveNames.h"
#include "archive/ArchiveStream.h"
#include "dialogs/DialogControls.h"
#include "dialogs/FileVersionsDlg.h"
#include "run/RunClock.h"
#include "run/SetFolder.h"
#include "ui/AppServices.h"
#include "ui/CenterForm.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"
#include "util/MatchMask.h"
#include "util/NumberFormat.h"
#include "util/Sjis.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace {

// These are column indexes, so their order must match the header labels set in the constructor.
enum Column { kName, kSize, kWritten, kKept, kChecksum };
// A file's row keeps its archive name and size; a folder's row has neither.
constexpr int kArchiveNameRole = Qt::UserRole;
// The size as a number, for the totals; the text of the size column is formatted for display.
constexpr int kSizeRole = Qt::UserRole + 1;

QString KeptText(const TArchiveFile& file) {
    if (file.Method == kStoredMethod) return Jp("無圧縮");
    // The stored length as a percentage of the original: 250 bytes kept of 1000 give 25. An empty
    // file has no ratio and must not reach the division, so it counts as 0.
    const double ratio = file.Size > 0 ? static_cast<double>(file.DataLength) * 100.0 / file.Size : 0.0;
    return Jp("圧縮 ") + QString::fromStdString(FormatFixed(ratio) + "%");
}

QString TimeText(uint64_t filetime) { return QString::fromStdString(LocalTimeText(filetime)); }

}  // namespace

TArchiveContentsDlg::TArchiveContentsDlg(TAppServices& services, TDialogSizes& sizes, QWidget* owner)
    : QDialog(owner), services_(services), sizes_(sizes), size_(*this, sizes.Contents, {600, 360}) {
    SetDialogFont(*this);
    auto* layout = new QVBoxLayout(this);
    FilterLabel = new QLabel(Jp("絞り込み(&F)："), this);
    FilterEd = new QLineEdit(this);
    FilterEd->setPlaceholderText(Jp("*.cpp;*.h"));
    FilterLabel->setBuddy(FilterEd);
    ContentsTree = new QTreeWidget(this);
    ContentsTree->setHeaderLabels({Jp("名前"), Jp("サイズ"), Jp("更新日時"), Jp("格納"), Jp("チェックサム")});
    // Fixed widths that fit their longest texts: sizing to the contents would look at every row.
    const QFontMetrics metrics(font());
    // Measures a sample text in the dialog's font and adds 16 pixels of room.
    const auto fit = [&](const char* widest) { return metrics.horizontalAdvance(Jp(widest)) + 16; };
    // With the last column no longer stretching, the name column alone takes up the spare width.
    ContentsTree->header()->setStretchLastSection(false);
    ContentsTree->header()->setSectionResizeMode(kName, QHeaderView::Stretch);
    ContentsTree->header()->resizeSection(kSize, fit("2,147,483,647"));
    ContentsTree->header()->resizeSection(kWritten, fit("2026-12-18 00:00:00"));
    ContentsTree->header()->resizeSection(kKept, fit("圧縮 100.00%"));
    ContentsTree->header()->resizeSection(kChecksum, fit("チェックサム"));
    // Lets Qt assume one height for all rows instead of measuring each, which matters for archives
    // with many files.
    ContentsTree->setUniformRowHeights(true);
    CountLabel = new QLabel(this);
    // Long counts and a damage text wrap rather than widen the dialog past the screen.
    CountLabel->setWordWrap(true);
    VersionsBtn = MakeButton(this, "履歴(&H)...", {0, 0, 90, 24});
    RestoreBtn = MakeButton(this, "リストア実行(&G)", {0, 0, 130, 24});
    CloseBtn = MakeButton(this, "閉じる(&X)", {0, 0, 100, 24});
    // Enter closes without restoring unless RestoreBtn has the focus.
    CloseBtn->setDefault(true);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(FilterLabel);
    filterRow->addWidget(FilterEd);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(CountLabel, 1);
    bottomRow->addWidget(VersionsBtn);
    bottomRow->addWidget(RestoreBtn);
    bottomRow->addWidget(CloseBtn);
    layout->addLayout(filterRow);
    layout->addWidget(ContentsTree, 1);
    layout->addLayout(bottomRow);

    setTabOrder(FilterEd, ContentsTree);
    setTabOrder(ContentsTree, VersionsBtn);
    setTabOrder(VersionsBtn, RestoreBtn);
    setTabOrder(RestoreBtn, CloseBtn);
    connect(FilterEd, &QLineEdit::textChanged, this, [this] { FilterEdChange(); });
    // A folder's box changes every box below it: the counts follow once, after all of them.
    connect(ContentsTree, &QTreeWidget::itemChanged, this, [this] {
        // The zero timer fires once control is back in the event loop. Changes arriving before
        // that find the flag set and add no further timer; UpdateCounts clears it.
        if (countsDue_) return;
        countsDue_ = true;
        QTimer::singleShot(0, this, [this] { UpdateCounts(); });
    });
    connect(RestoreBtn, &QPushButton::clicked, this, [this] { RestoreBtnClick(); });
    connect(VersionsBtn, &QPushButton::clicked, this, [this] { VersionsBtnClick(); });
    connect(ContentsTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // Off for folders, which have no archive name, and when no row is current, as after the
        // tree is cleared.
        VersionsBtn->setEnabled(current && !current->data(kName, kArchiveNameRole).toByteArray().isEmpty());
    });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TArchiveContentsDlg::~TArchiveContentsDlg() = default;

bool TArchiveContentsDlg::Execute(const std::string& setFolder, const std::string& archiveName) {
    setWindowTitle(ToQString(SjisLiteral("内容 - ") + archiveName));
    setFolder_ = setFolder;
    // Must come before the filter is cleared: that can fire textChanged and so reach UpdateCounts,
    // which has to return early while there are no contents to count.
    loaded_ = false;
    ContentsTree->clear();
    FilterEd->clear();
    VersionsBtn->setEnabled(false);
    RestoreBtn->setEnabled(false);
    CountLabel->setText(Jp("読み込み中..."));
    // The path is built here and captured by value, so the background work does not depend on the
    // caller's strings.
    reading_.Start(
        [this, path = MakeArchivePath(setFolder, archiveName)](const TBackgroundWork::TStopCheck& stopping) {
            contents_ = ReadArchiveContents(path, stopping);
        },
        [this] { TakeContents(); });
    size_.Apply();
    CenterForm(*this, parentWidget(), true, true);
    FilterEd->setFocus();
    const bool forRestore = services_.ShowModal(*this) == QDialog::Accepted;
    // Closed before the reading ended: it stops within a few hundred records.
    reading_.Stop();
    size_.Keep();
    return forRestore;
}

// FillContentsTree blocks the tree's signals, so the first counts come from the FilterEdChange
// call. That call also applies a filter typed during the reading, and it must follow loaded_,
// without which nothing is counted.
void TArchiveContentsDlg::TakeContents() {
    FillContentsTree();
    loaded_ = true;
    FilterEdChange();
}

void TArchiveContentsDlg::VersionsBtnClick() {
    const QTreeWidgetItem* current = ContentsTree->currentItem();
    const QByteArray name = current ? current->data(kName, kArchiveNameRole).toByteArray() : QByteArray();
    if (name.isEmpty()) return;
    // Created on first use and kept for later clicks.
    if (!versionsDlg_) versionsDlg_ = std::make_unique<TFileVersionsDlg>(services_, sizes_.Versions, this);
    // Cancelling the versions dialog leads back to this one, with the earlier choice untouched.
    if (!versionsDlg_->Execute(setFolder_, name.toStdString())) return;
    // The current file alone is restored here; the check boxes play no part.
    ChosenFiles = {name.toStdString()};
    ChosenArchive = versionsDlg_->ChosenArchive;
    RestoreAs = versionsDlg_->RestoreAs;
    accept();
}

void TArchiveContentsDlg::RestoreBtnClick() {
    // Clears what an earlier pass through VersionsBtnClick may have left, so that its archive and
    // target do not accompany the checked files.
    ChosenFiles.clear();
    ChosenArchive.clear();
    RestoreAs.clear();
    // A file that is checked but hidden by the filter is not restored, in line with the selected
    // count on the label.
    ForEachShownFile(ContentsTree->invisibleRootItem(), [this](QTreeWidgetItem* item) {
        if (item->checkState(kName) == Qt::Checked)
            ChosenFiles.push_back(item->data(kName, kArchiveNameRole).toByteArray().toStdString());
    });
    // The button is disabled at zero only when the delayed count runs, so a click can still arrive
    // with nothing checked.
    if (ChosenFiles.empty()) {
        services_.MessageBox(this, SjisLiteral("リストアするファイルにチェックを付けてください。"),
                             SjisLiteral("リストア"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    accept();
}

void TArchiveContentsDlg::FillContentsTree() {
    // Filling sets text and check state on every row, and each change would otherwise emit
    // itemChanged.
    const QSignalBlocker quiet(ContentsTree);
    ContentsTree->clear();
    // The folders made so far, by their archive names.
    std::map<std::string, QTreeWidgetItem*> folders;
    for (const TArchiveFile& file : contents_.Files) {
        const std::optional<TNameParts> parts = SplitArchiveName(file.Name);
        // A name the reader takes but no restore could place is shown whole.
        const std::vector<std::string> names = parts ? parts->Sjis : std::vector<std::string>{file.Name};
        QTreeWidgetItem* parent = nullptr;
        std::string path;
        // Stops before the last part, which is the file itself. A name of one part makes no folder
        // and lands at the top level.
        for (std::size_t i = 0; i + 1 < names.size(); ++i) {
            path += names[i] + '\\';
            // A reference into the map: a path seen for the first time gives a null slot, and the
            // assignment below fills it. For "a\b\c.txt" the keys are "a\" and "a\b\", so folders
            // of the same name under different parents stay apart.
            QTreeWidgetItem*& folder = folders[path];
            if (!folder) {
                folder = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ContentsTree);
                folder->setText(kName, ToShownName(names[i]));
                // With the automatic tristate, a folder's box sets all boxes below it and shows a
                // partial state when they differ.
                folder->setFlags(folder->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
                folder->setCheckState(kName, Qt::Checked);
            }
            parent = folder;
        }
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ContentsTree);
        item->setText(kName, ToShownName(names.back()));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(kName, Qt::Checked);
        // The name's exact bytes are kept beside the shown text, because matching and restoring
        // work with the archive name.
        item->setData(kName, kArchiveNameRole, QByteArray::fromStdString(file.Name));
        item->setData(kName, kSizeRole, static_cast<qint64>(file.Size));
        item->setText(kSize, QString::fromStdString(FormatThousands(file.Size)));
        item->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(kWritten, TimeText(file.Times.LastWrite));
        item->setText(kKept, KeptText(file));
        item->setText(kChecksum, file.Hash ? Jp("あり") : QString());
    }
    if (ContentsTree->topLevelItemCount() == 1) ContentsTree->topLevelItem(0)->setExpanded(true);
}

void TArchiveContentsDlg::FilterEdChange() {
    // Text that FromQString cannot convert counts as an empty filter, which shows everything.
    const std::string masks = TrimText(FromQString(FilterEd->text()).value_or(""));
    ApplyFilter(ContentsTree->invisibleRootItem(), masks);
    UpdateCounts();
}

void TArchiveContentsDlg::UpdateCounts() {
    // Cleared before the early return below; a flag left set would keep later changes from
    // scheduling a count.
    countsDue_ = false;
    // Until the reading is done its contents are the reading thread's.
    if (!loaded_) return;
    int64_t files = 0;
    int64_t bytes = 0;
    int64_t checked = 0;
    int64_t checkedBytes = 0;
    ForEachShownFile(ContentsTree->invisibleRootItem(), [&](QTreeWidgetItem* item) {
        const int64_t size = item->data(kName, kSizeRole).toLongLong();
        ++files;
        bytes += size;
        if (item->checkState(kName) != Qt::Checked) return;
        ++checked;
        checkedBytes += size;
    });
    std::string text = FormatThousands(files) + SjisLiteral(" 個のファイル、") + FormatThousands(bytes) +
                       SjisLiteral(" バイト（選択 ") + FormatThousands(checked) + SjisLiteral(" 個、") +
                       FormatThousands(checkedBytes) + SjisLiteral(" バイト）");
    if (!contents_.Damage.empty()) text += SjisLiteral(" ここまで： ") + contents_.Damage;
    CountLabel->setText(ToQString(text));
    // Only checked files that are also shown enable the button, the same set RestoreBtnClick
    // collects.
    RestoreBtn->setEnabled(checked > 0);
}

bool TArchiveContentsDlg::ApplyFilter(QTreeWidgetItem* folder, const std::string& masks) {
    bool anyShown = false;
    for (int i = 0; i < folder->childCount(); ++i) {
        QTreeWidgetItem* item = folder->child(i);
        const QByteArray archiveName = item->data(kName, kArchiveNameRole).toByteArray();
        bool shown = false;
        if (archiveName.isEmpty()) {
            shown = ApplyFilter(item, masks);
            // What a filter finds is shown, not left inside a closed folder.
            if (shown && !masks.empty()) item->setExpanded(true);
        } else {
            // The masks are given the whole archive name with its folders, not just the part shown
            // in the row.
            shown = masks.empty() || MatchMaskList(archiveName.toStdString(), masks);
        }
        item->setHidden(!shown);
        anyShown = anyShown || shown;
    }
    return anyShown;
}

void TArchiveContentsDlg::ForEachShownFile(QTreeWidgetItem* folder,
                                           const std::function<void(QTreeWidgetItem*)>& visit) const {
    for (int i = 0; i < folder->childCount(); ++i) {
        QTreeWidgetItem* item = folder->child(i);
        // Skipping a hidden folder with its whole subtree loses nothing, since ApplyFilter hides a
        // folder only when every file below it is hidden.
        if (item->isHidden()) continue;
        if (item->data(kName, kArchiveNameRole).toByteArray().isEmpty())
            ForEachShownFile(item, visit);
        else
            visit(item);
    }
}
