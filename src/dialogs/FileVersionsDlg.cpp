/*
 * Searches for one file's versions while the modal dialog is open and turns the picked row into
 * ChosenArchive and RestoreAs. Execute resets the form, starts the search, shows the dialog and
 * stops the search once it closes. The work fills versions_ and unreadable_, which
 * FillVersionsList reads only from the completion callback. Both restore buttons and a double
 * click end in Choose, which accepts the dialog.
 */
#include "dialogs/FileVersionsDlg.h"

#include "dialogs/DialogControls.h"
#include "platform/FileTimes.h"
#include "run/ArchiveContents.h"
#include "run/RestoreRun.h"
#include "run/RunClock.h"
#include "ui/AppServices.h"
#include "ui/CenterForm.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"
#include "util/NumberFormat.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The order must match the header labels set in the constructor, and kChange must stay last,
// because it bounds the loop that sizes the columns.
enum Column { kArchive, kArchived, kSize, kWritten, kChange };

QString TimeText(uint64_t filetime) { return QString::fromStdString(LocalTimeText(filetime)); }

QString ChangeText(VersionChange change) {
    switch (change) {
        case VersionChange::Newest:
            return Jp("最新");
        case VersionChange::Differs:
            return Jp("次の版と異なる");
        case VersionChange::Same:
            break;
    }
    return Jp("次の版と同じ");
}

}  // namespace

TFileVersionsDlg::TFileVersionsDlg(TAppServices& services, TDialogSize& kept, QWidget* owner)
    : QDialog(owner), services_(services), size_(*this, kept, {560, 300}) {
    SetDialogFont(*this);
    auto* layout = new QVBoxLayout(this);
    VersionsList = new QTreeWidget(this);
    VersionsList->setRootIsDecorated(false);
    VersionsList->setHeaderLabels({Jp("アーカイブ"), Jp("作成日時"), Jp("サイズ"), Jp("更新日時"), Jp("内容")});
    NoteLabel = new QLabel(this);
    NoteLabel->setWordWrap(true);
    // The layout decides the final place and size of the buttons, so these rectangles are only
    // starting values.
    RestoreBtn = MakeButton(this, "この版をリストア(&G)", {0, 0, 150, 24});
    DatedRestoreBtn = MakeButton(this, "日付を付けてリストア(&D)", {0, 0, 170, 24});
    CloseBtn = MakeButton(this, "閉じる(&X)", {0, 0, 100, 24});
    CloseBtn->setDefault(true);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(NoteLabel, 1);
    bottomRow->addWidget(RestoreBtn);
    bottomRow->addWidget(DatedRestoreBtn);
    bottomRow->addWidget(CloseBtn);
    layout->addWidget(VersionsList, 1);
    layout->addLayout(bottomRow);
    connect(RestoreBtn, &QPushButton::clicked, this, [this] { RestoreBtnClick(); });
    connect(DatedRestoreBtn, &QPushButton::clicked, this, [this] { DatedRestoreBtnClick(); });
    // The list is empty until the search has ended, so a double click cannot choose a version
    // before the buttons are enabled.
    connect(VersionsList, &QTreeWidget::itemDoubleClicked, this, [this] { RestoreBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TFileVersionsDlg::RestoreBtnClick() { Choose(false); }

void TFileVersionsDlg::DatedRestoreBtnClick() { Choose(true); }

void TFileVersionsDlg::Choose(bool dated) {
    const QTreeWidgetItem* current = VersionsList->currentItem();
    // With no current row the dialog simply stays open.
    if (!current) return;
    // The name comes from the bytes stored with the row, not from the displayed text, so no
    // conversion can alter it.
    ChosenArchive = current->data(kArchive, Qt::UserRole).toByteArray().toStdString();
    // The dated name is derived from ChosenArchive, which must be set first. A plain restore
    // clears RestoreAs, so a dated name from an earlier Execute cannot linger.
    RestoreAs = dated ? DatedArchiveName(archiveName_, ChosenArchive) : std::string();
    accept();
}

bool TFileVersionsDlg::Execute(const std::string& setFolder, const std::string& archiveName) {
    setWindowTitle(Jp("履歴 - ") + ToShownName(archiveName));
    archiveName_ = archiveName;
    searched_ = false;
    VersionsList->clear();
    NoteLabel->setText(Jp("検索中..."));
    RestoreBtn->setEnabled(false);
    DatedRestoreBtn->setEnabled(false);
    // The work captures both strings by value, so it does not depend on the caller's arguments.
    // The inner matcher may refer to archiveName because it refers to that copy.
    searching_.Start(
        [this, setFolder, archiveName](const TBackgroundWork::TStopCheck& stopping) {
            unreadable_.clear();
            versions_ = FindVersions(
                setFolder, [&archiveName](const std::string& name) { return name == archiveName; }, stopping,
                &unreadable_);
        },
        [this] { FillVersionsList(); });
    // The size is applied before centring, since the centred position depends on it.
    size_.Apply();
    CenterForm(*this, parentWidget(), true, true);
    const bool chosen = services_.ShowModal(*this) == QDialog::Accepted;
    // The user may close the dialog in mid-search. Stopping here comes before the next Execute can
    // start another search on the same members.
    searching_.Stop();
    size_.Keep();
    return chosen;
}

void TFileVersionsDlg::FillVersionsList() {
    for (const TFileVersion& version : versions_) {
        auto* item = new QTreeWidgetItem(VersionsList);
        item->setText(kArchive, ToQString(version.Archive));
        item->setData(kArchive, Qt::UserRole, QByteArray::fromStdString(version.Archive));
        // The archive's Unix time is turned into a file time so that both date columns are
        // formatted by TimeText.
        item->setText(kArchived, TimeText(FileTimeFromUnix(version.Time, 0)));
        item->setText(kSize, QString::fromStdString(FormatThousands(version.File.Size)));
        item->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(kWritten, TimeText(version.File.Times.LastWrite));
        item->setText(kChange, ChangeText(version.Change));
    }
    for (int column = 0; column <= kChange; ++column) VersionsList->resizeColumnToContents(column);
    // The note is composed in Shift-JIS and converted once. Three versions and one unreadable
    // archive give "3 個の版（読めないアーカイブ 1 個）".
    std::string note = std::to_string(versions_.size()) + SjisLiteral(" 個の版");
    if (!unreadable_.empty())
        note += SjisLiteral("（読めないアーカイブ ") + std::to_string(unreadable_.size()) + SjisLiteral(" 個）");
    NoteLabel->setText(ToQString(note));
    const bool any = VersionsList->topLevelItemCount() > 0;
    // Making the first row current lets a restore button work at once, as Choose needs a current
    // row.
    if (any) VersionsList->setCurrentItem(VersionsList->topLevelItem(0));
    RestoreBtn->setEnabled(any);
    DatedRestoreBtn->setEnabled(any);
    searched_ = true;
}
