#include "dialogs/RestoreDlg.h"

#include "dialogs/ArchiveContentsDlg.h"
#include "dialogs/BrowseFolderDlg.h"
#include "dialogs/DialogControls.h"
#include "run/ArchiveList.h"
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
        ForgetContentsChoice();
        ExecBtnClick();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TRestoreDlg::~TRestoreDlg() = default;

bool TRestoreDlg::Execute(const std::string& folder, const std::string& restoreDir, const std::string& historyText) {
    setWindowTitle(ToQString(SjisLiteral("リストア - ") + historyText));
    BackupFolder = folder;
    ForgetContentsChoice();
    FillDateListBox();
    RestoreDirEd->setText(ToQString(restoreDir));
    RestoreDirEd->selectAll();
    CenterForm(*this, parentWidget(), true, true);

    const bool closedForRestore = services_.ShowModal(*this) == QDialog::Accepted;
    const int selected = SelectedIndex();
    const std::optional<std::string> directory = RestoreDirText();
    if (!closedForRestore || selected < 0 || !directory) return false;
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
    const std::string chosen = BrowseFolder(services_, this, SjisLiteral("リストア先の選択"), typed.value_or(""));
    if (typed || !chosen.empty()) RestoreDirEd->setText(ToQString(chosen));
    RestoreDirEd->selectAll();
    RestoreDirEd->setFocus();
}

void TRestoreDlg::RenameBtnClick() {
    const int selected = SelectedIndex();
    if (selected < 0) return;
    const std::string old = Entry(selected);
    const std::string answer =
        services_.InputBox(this, SjisLiteral("名前変更"), SjisLiteral("新しい名前を入力してください↓"), old)
            .value_or(old);
    const std::string renamed = MakeValidFileName(answer);
    if (renamed.empty() || renamed == old) return;
    // The selected entry takes part, so a change of letter case alone is refused too.
    if (IsListedIgnoringCase(renamed)) {
        services_.MessageBox(this, SjisLiteral("名前変更失敗"), SjisLiteral("名前が重複しています"),
                             MB_OK | MB_ICONERROR);
        return;
    }
    if (RenameArchive(BackupFolder, old, renamed)) SetItemText(*DateListBox->item(selected), renamed);
}

void TRestoreDlg::RemoveBtnClick() {
    const int selected = SelectedIndex();
    if (selected < 0) return;
    if (!ConfirmRemove(Entry(selected))) return;
    const QString caption = RemoveBtn->text();
    RemoveBtn->setText(Jp("削除中...."));
    repaint();
    if (DeleteArchive(BackupFolder, Entry(selected))) {
        delete DateListBox->takeItem(selected);
        DateListBox->setCurrentRow(std::min(selected, DateListBox->count() - 1));
    }
    RemoveBtn->setText(caption);
}

void TRestoreDlg::ContentsBtnClick() {
    const int selected = SelectedIndex();
    if (selected < 0) return;
    if (!contentsDlg_) contentsDlg_ = std::make_unique<TArchiveContentsDlg>(services_, sizes_, this);
    const std::string name = Entry(selected);
    if (!contentsDlg_->Execute(BackupFolder, name)) return;
    chosen_ = contentsDlg_->ChosenFiles;
    chosenArchive_ = contentsDlg_->ChosenArchive;
    chosenRestoreAs_ = contentsDlg_->RestoreAs;
    ExecBtnClick();
}

void TRestoreDlg::ForgetContentsChoice() {
    chosen_.clear();
    chosenArchive_.clear();
    chosenRestoreAs_.clear();
}

// The file is deleted outright, not moved to a wastebasket, so the question says so.
bool TRestoreDlg::ConfirmRemove(const std::string& name) {
    const std::string question =
        SjisLiteral("「") + name +
        SjisLiteral("」を削除します。\n削除したバックアップセットは元に戻せません。よろしいですか？");
    return services_.MessageBox(this, question, SjisLiteral("バックアップセットの削除"), MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}

void TRestoreDlg::ExecBtnClick() {
    if (TypedText(services_, this, RestoreDirEd->text(), InField("リストア先のディレクトリ"))) {
        accept();
        return;
    }
    RestoreDirEd->setFocus();
}

void TRestoreDlg::FillDateListBox() {
    DateListBox->clear();
    for (const std::string& name : ListArchiveNames(BackupFolder)) {
        auto* item = new QListWidgetItem(DateListBox);
        SetItemText(*item, name);
    }
    DateListBox->setCurrentRow(DateListBox->count() - 1);
}

int TRestoreDlg::SelectedIndex() const {
    const QList<QListWidgetItem*> selected = DateListBox->selectedItems();
    return selected.isEmpty() ? -1 : DateListBox->row(selected.front());
}

std::string TRestoreDlg::Entry(int index) const { return ItemText(*DateListBox->item(index)); }

bool TRestoreDlg::IsListedIgnoringCase(const std::string& name) const {
    for (int index = 0; index < DateListBox->count(); ++index) {
        if (SameTextIgnoringAsciiCase(Entry(index), name)) return true;
    }
    return false;
}

std::optional<std::string> TRestoreDlg::RestoreDirText() const { return FromQString(RestoreDirEd->text()); }
