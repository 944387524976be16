/*
 * Lets the user pick an archive and a target folder, and rename, delete or look into archives on
 * the way. Row i of DateListBox always stands for runs_[i], so renaming and removing must change
 * both together. A restore is requested by ExecBtn or by a choice in the contents dialog; both
 * pass through ExecBtnClick, which checks the folder and accepts. Execute then gathers the
 * selection, the folder and any contents choice into the public result members.
 */
#include "dialogs/RestoreDlg.h"

#include "dialogs/ArchiveContentsDlg.h"
#include "dialogs/BrowseFolderDlg.h"
#include "dialogs/DialogControls.h"
#include "run/SetFolder.h"
#include "ui/AppServices.h"
#include "ui/CenterForm.h"
#include "ui/SpeedButton.h"
#include "ui/TypedText.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"
#include "util/FileNames.h"
#include "util/Sjis.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kClientWidth = 273;
constexpr int kClientHeight = 451;

std::string NumberList(const std::vector<uint32_t>& numbers) {
    std::string text;
    // The separator is added only once there is text before it: 2 and 5 give "2、5".
    for (const uint32_t number : numbers) text += (text.empty() ? "" : SjisLiteral("、")) + std::to_string(number);
    return text;
}

// A run of several volumes says how many, and what of it is not there; a
// single archive shows its name alone.
std::string EntryText(const TArchiveRun& run) {
    // A run X with three volumes, the second missing and the last found, reads "X （3 ボリューム）（ボリューム
    // 2 がありません）".
    std::string text = run.Name;
    if (run.Volumes > 1 || !run.Complete())
        text += " " + SjisLiteral("（") + std::to_string(run.Volumes) + SjisLiteral(" ボリューム）");
    if (!run.Missing.empty())
        text += SjisLiteral("（ボリューム ") + NumberList(run.Missing) + SjisLiteral(" がありません）");
    if (!run.Damaged.empty())
        text += SjisLiteral("（ボリューム ") + NumberList(run.Damaged) + SjisLiteral(" が壊れています）");
    // Without a last volume the end of the run is unknown, so the text names the first number past
    // the known ones: with Volumes 3, everything from 4 on.
    if (!run.LastFound)
        text += SjisLiteral("（ボリューム ") + std::to_string(run.Volumes + 1) + SjisLiteral(" 以降がありません）");
    return text;
}

// The row holds display text only, with notes after the name. The archive's name must therefore be
// taken from runs_ through Entry, never from the item.
void ShowEntry(QListWidgetItem& item, const TArchiveRun& run) { item.setText(ToQString(EntryText(run))); }

}  // namespace

TRestoreDlg::TRestoreDlg(TAppServices& services, TDialogSizes& sizes, QWidget* owner)
    : TFormShow(owner), services_(services), sizes_(sizes) {
    SetUpDialogForm(*this, kClientWidth, kClientHeight);

    Label1 = MakeLabel(this, "リストアするバックアップセットを選択してください。", {8, 8, 257, 16});
    DateListBox = new QListWidget(this);
    DateListBox->setGeometry(8, 26, 257, 265);
    DateListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    RenameBtn = MakeSpeedButton(this, "名前変更(&R)", {8, 295, 83, 24});
    RemoveBtn = MakeSpeedButton(this, "削除(&D)", {95, 295, 83, 24});
    ContentsBtn = MakeSpeedButton(this, "内容(&C)...", {182, 295, 83, 24});
    Label2 = MakeLabel(this, "リストア先のディレクトリを選択してください。", {8, 329, 257, 16});
    RestoreDirEd = new QLineEdit(this);
    RestoreDirEd->setGeometry(8, 347, 205, 21);
    BrowseBtn = MakeSpeedButton(this, "参照...", {215, 346, 50, 23});
    BrowseBtn->setAutoRaise(true);
    ExecBtn = MakeButton(this, "リストア実行(&G)", {8, 376, 257, 30});
    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 413, 257, 2);
    CancelBtn = MakeButton(this, "閉じる(&X)", {165, 421, 100, 24});
    // Enter closes without restoring unless ExecBtn has the focus.
    CancelBtn->setDefault(true);

    setTabOrder(ExecBtn, CancelBtn);
    setTabOrder(CancelBtn, DateListBox);
    setTabOrder(DateListBox, RestoreDirEd);

    RenameBtn->OnClick = [this](TSpeedButton*) { RenameBtnClick(); };
    RemoveBtn->OnClick = [this](TSpeedButton*) { RemoveBtnClick(); };
    ContentsBtn->OnClick = [this](TSpeedButton*) { ContentsBtnClick(); };
    connect(DateListBox, &QListWidget::itemDoubleClicked, this, [this] { ContentsBtnClick(); });
    BrowseBtn->OnClick = [this](TSpeedButton*) { BrowseBtnClick(); };
    connect(ExecBtn, &QPushButton::clicked, this, [this] {
        // A contents choice can outlive its attempt when the folder was refused and the dialog
        // stayed open. Without this, a later click on ExecBtn would restore those files instead of
        // the selected set.
        ForgetContentsChoice();
        ExecBtnClick();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because destroying contentsDlg_ needs the complete type TArchiveContentsDlg.
TRestoreDlg::~TRestoreDlg() = default;

bool TRestoreDlg::Execute(const std::string& folder, const std::string& restoreDir, const std::string& historyText) {
    setWindowTitle(ToQString(SjisLiteral("リストア - ") + historyText));
    // FillDateListBox reads BackupFolder, so it must be set before the list is filled.
    BackupFolder = folder;
    ForgetContentsChoice();
    FillDateListBox();
    RestoreDirEd->setText(ToQString(restoreDir));
    RestoreDirEd->selectAll();
    CenterForm(*this, parentWidget(), true, true);

    const bool closedForRestore = services_.ShowModal(*this) == QDialog::Accepted;
    // The widgets keep their state after the dialog closes, so the selection and folder are read
    // only now. When anything is lacking, the result members stay as they were.
    const int selected = SelectedIndex();
    const std::optional<std::string> directory = RestoreDirText();
    if (!closedForRestore || selected < 0 || !directory) return false;
    // An archive named by the contents dialog takes precedence over the selected row. Both names
    // are without the extension, which is added here.
    ArchiveFileName = (chosenArchive_.empty() ? Entry(selected) : chosenArchive_) + std::string(kArchiveExtension);
    RestoreDirectory = *directory;
    ChosenFiles = chosen_;
    RestoreAs = chosenRestoreAs_;
    return true;
}

void TRestoreDlg::FormShow() { CancelBtn->setFocus(); }

void TRestoreDlg::BrowseBtnClick() {
    // A typed text without Shift-JIS form cannot open the browser at its
    // place; it stays unless a folder is chosen.
    const std::optional<std::string> typed = RestoreDirText();
    // Unconvertible text makes the browser start from an empty path.
    const std::string chosen = BrowseFolder(services_, this, SjisLiteral("リストア先の選択"), typed.value_or(""));
    if (typed || !chosen.empty()) RestoreDirEd->setText(ToQString(chosen));
    RestoreDirEd->selectAll();
    RestoreDirEd->setFocus();
}

void TRestoreDlg::RenameBtnClick() {
    const int selected = SelectedIndex();
    if (selected < 0) return;
    const std::string old = Entry(selected);
    // No answer counts as the old name and then takes the path of an unchanged one.
    const std::string answer =
        services_.InputBox(this, SjisLiteral("名前変更"), SjisLiteral("新しい名前を入力してください↓"), old)
            .value_or(old);
    // The tests below judge the name as MakeValidFileName returns it, so two different inputs that
    // it maps to one name count as the same.
    const std::string renamed = MakeValidFileName(answer);
    if (renamed.empty() || renamed == old) return;
    // The selected entry takes part, so a change of letter case alone is refused too.
    if (IsListedIgnoringCase(renamed)) {
        services_.MessageBox(this, SjisLiteral("名前変更失敗"), SjisLiteral("名前が重複しています"),
                             MB_OK | MB_ICONERROR);
        return;
    }
    // The files are renamed first; if that fails, runs_ and the row still show the old name.
    if (!RenameArchive(BackupFolder, old, renamed)) return;
    runs_[selected].Name = renamed;
    // Only the name changes, so the notes on volumes stay, and the row keeps its position.
    ShowEntry(*DateListBox->item(selected), runs_[selected]);
}

void TRestoreDlg::RemoveBtnClick() {
    const int selected = SelectedIndex();
    if (selected < 0) return;
    if (!ConfirmRemove(runs_[selected])) return;
    const QString caption = RemoveBtn->text();
    RemoveBtn->setText(Jp("削除中...."));
    // setText only queues a redraw, which would wait for the event loop. repaint draws at once,
    // before the deletion begins.
    repaint();
    if (DeleteArchive(BackupFolder, Entry(selected))) {
        // The entry and its row go together, and only after the deletion succeeded, so the indices
        // keep matching.
        runs_.erase(runs_.begin() + selected);
        delete DateListBox->takeItem(selected);
        // Removing the last of five rows gives min(4, 3), the new last row. An emptied list gives
        // -1, and the buttons that need a selection then do nothing.
        DateListBox->setCurrentRow(std::min(selected, DateListBox->count() - 1));
    }
    RemoveBtn->setText(caption);
}

void TRestoreDlg::ContentsBtnClick() {
    const int selected = SelectedIndex();
    if (selected < 0) return;
    // The contents dialog is created on first use and kept for later calls.
    if (!contentsDlg_) contentsDlg_ = std::make_unique<TArchiveContentsDlg>(services_, sizes_, this);
    const std::string name = Entry(selected);
    if (!contentsDlg_->Execute(BackupFolder, name)) return;
    chosen_ = contentsDlg_->ChosenFiles;
    chosenArchive_ = contentsDlg_->ChosenArchive;
    chosenRestoreAs_ = contentsDlg_->RestoreAs;
    // This calls the method directly instead of clicking ExecBtn, whose handler would first forget
    // the choice just stored. The folder is still checked.
    ExecBtnClick();
}

void TRestoreDlg::ForgetContentsChoice() {
    chosen_.clear();
    chosenArchive_.clear();
    chosenRestoreAs_.clear();
}

// The files are deleted outright, not moved to a wastebasket, so the question
// says so, and how many go for a run of several volumes.
bool TRestoreDlg::ConfirmRemove(const TArchiveRun& run) {
    // The count is of files actually present: five volumes with two missing leave three. Missing
    // may not hold more entries than Volumes, or the unsigned subtraction would wrap around.
    const uint32_t files = run.Volumes - static_cast<uint32_t>(run.Missing.size());
    const std::string volumes =
        run.Volumes > 1 ? SjisLiteral("のボリューム ") + std::to_string(files) + SjisLiteral(" 個") : std::string();
    const std::string question =
        SjisLiteral("「") + run.Name + SjisLiteral("」") + volumes +
        SjisLiteral("を削除します。\n削除したバックアップセットは元に戻せません。よろしいですか？");
    // Any answer other than yes, closing the box included, keeps the archive.
    return services_.MessageBox(this, question, SjisLiteral("バックアップセットの削除"), MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}

void TRestoreDlg::ExecBtnClick() {
    // The converted text serves only as a test here. Execute converts the box's text again through
    // RestoreDirText, which shows no message.
    if (TypedText(services_, this, RestoreDirEd->text(), InField("リストア先のディレクトリ"))) {
        accept();
        return;
    }
    RestoreDirEd->setFocus();
}

void TRestoreDlg::FillDateListBox() {
    DateListBox->clear();
    runs_ = ListArchives(BackupFolder);
    for (const TArchiveRun& run : runs_) ShowEntry(*new QListWidgetItem(DateListBox), run);
    // The last row starts out selected. An empty folder gives row -1, so nothing is selected and
    // Execute cannot return true.
    DateListBox->setCurrentRow(DateListBox->count() - 1);
}

int TRestoreDlg::SelectedIndex() const {
    const QList<QListWidgetItem*> selected = DateListBox->selectedItems();
    return selected.isEmpty() ? -1 : DateListBox->row(selected.front());
}

// The index is not checked, so callers must first rule out the -1 of SelectedIndex.
std::string TRestoreDlg::Entry(int index) const { return runs_[static_cast<std::size_t>(index)].Name; }

bool TRestoreDlg::IsListedIgnoringCase(const std::string& name) const {
    return std::any_of(runs_.begin(), runs_.end(),
                       [&](const TArchiveRun& run) { return SameTextIgnoringAsciiCase(run.Name, name); });
}

// Gives no value when the text has no Shift-JIS form, and leaves it to the caller whether to tell
// the user.
std::optional<std::string> TRestoreDlg::RestoreDirText() const { return FromQString(RestoreDirEd->text()); }
