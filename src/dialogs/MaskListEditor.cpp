/*
 * Edits a ';'-separated line as list rows and joins the rows again on OK. The rows themselves are
 * the only working copy: the buttons change them directly, and Rows reads them for both the result
 * and the preview. MaskEdit follows the selected row through MaskListBoxClick. SelectRow selects
 * without a signal, so code that also wants MaskEdit refreshed calls MaskListBoxClick afterwards.
 */
#include "dialogs/MaskListEditor.h"

#include "dialogs/DialogControls.h"
#include "ui/AppServices.h"
#include "ui/CenterForm.h"
#include "ui/SpeedButton.h"
#include "ui/TypedText.h"
#include "util/Sjis.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <optional>

namespace {

constexpr int kClientWidth = 194;
constexpr int kClientHeight = 342;
// The preview's button takes a row of its own above OK and キャンセル.
constexpr int kPreviewRowHeight = 32;

// Every ';' ends a row, an empty one too; what follows the last ';' is a row
// only when it is not empty.
std::vector<std::string> SplitMasks(const std::string& masks) {
    // "a;;b;" gives the rows "a", "" and "b"; joined again they make "a;;b". An empty line gives
    // no rows.
    std::vector<std::string> rows;
    std::string row;
    for (const char byte : masks) {
        if (byte == ';') {
            rows.push_back(row);
            row.clear();
        } else {
            row += byte;
        }
    }
    if (!row.empty()) rows.push_back(row);
    return rows;
}

std::string JoinMasks(const std::vector<std::string>& rows) {
    std::string masks;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        // The separator precedes each row but the first, so an empty first row survives as a
        // leading ';': "" and "a" give ";a". A lone empty row gives an empty line.
        if (index > 0) masks += ';';
        masks += TrimText(rows[index]);
    }
    return masks;
}

}  // namespace

TEMaskEditDlg::TEMaskEditDlg(TAppServices& services, QWidget* owner) : TFormShow(owner), services_(services) {
    SetUpDialogForm(*this, kClientWidth, kClientHeight);
    setWindowTitle(Jp("マスクの編集"));

    MaskListBox = new QListWidget(this);
    MaskListBox->setGeometry(8, 8, 178, 236);
    MaskListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    MaskEdit = new QLineEdit(this);
    MaskEdit->setGeometry(8, 250, 178, 21);
    AddBtn = MakeSpeedButton(this, "追加(&A)", {8, 275, 58, 24});
    ReplaceBtn = MakeSpeedButton(this, "置換(&R)", {68, 275, 58, 24});
    RemoveBtn = MakeSpeedButton(this, "削除(&D)", {128, 275, 58, 24});
    OKBtn = MakeButton(this, "&O  K", {8, 310, 86, 26});
    OKBtn->setDefault(true);
    CancelBtn = MakeButton(this, "キャンセル", {100, 310, 86, 26});
    PreviewBtn = MakeButton(this, "プレビュー(&P)...", {8, 306, 178, 26});
    PreviewBtn->hide();

    // A hidden PreviewBtn is skipped by the Tab key, so this one chain serves with and without the
    // preview.
    setTabOrder(MaskListBox, MaskEdit);
    setTabOrder(MaskEdit, PreviewBtn);
    setTabOrder(PreviewBtn, OKBtn);
    setTabOrder(OKBtn, CancelBtn);

    // Keys move the selection as clicks do; the program's own selecting is
    // kept out of this by SelectRow.
    connect(MaskListBox, &QListWidget::itemSelectionChanged, this, [this] { MaskListBoxClick(); });
    AddBtn->OnClick = [this](TSpeedButton*) { AddBtnClick(); };
    ReplaceBtn->OnClick = [this](TSpeedButton*) { ReplaceBtnClick(); };
    RemoveBtn->OnClick = [this](TSpeedButton*) { RemoveBtnClick(); };
    connect(PreviewBtn, &QPushButton::clicked, this, [this] { PreviewBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

std::string TEMaskEditDlg::Execute(const std::string& masks) {
    MaskListBox->clear();
    // Constructing an item with the list as parent appends it and makes the list its owner.
    for (const std::string& row : SplitMasks(masks)) SetItemText(*new QListWidgetItem(MaskListBox), row);
    SelectRow(MaskListBox->count() > 0 ? 0 : -1);
    // SelectRow was silent, so MaskEdit is filled here; otherwise it would keep the text of the
    // previous Execute.
    MaskListBoxClick();
    CenterForm(*this, nullptr, true, true);
    // Cancelling returns the argument and not the joined rows, since even unedited rows can join
    // differently: "a;" would become "a".
    if (services_.ShowModal(*this) != QDialog::Accepted) return masks;
    return JoinMasks(Rows());
}

std::vector<std::string> TEMaskEditDlg::Rows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < MaskListBox->count(); ++row) rows.push_back(ItemText(*MaskListBox->item(row)));
    return rows;
}

void TEMaskEditDlg::OfferPreview(std::function<void(const std::string& masks)> preview) {
    preview_ = std::move(preview);
    PreviewBtn->show();
    setFixedSize(kClientWidth, kClientHeight + kPreviewRowHeight);
    // The positions are computed from constants, so calling this again replaces the callback
    // without moving the buttons further. OKBtn goes from 310 to 342, and the form grows from 342
    // to 374.
    OKBtn->move(8, 310 + kPreviewRowHeight);
    CancelBtn->move(100, 310 + kPreviewRowHeight);
}

void TEMaskEditDlg::PreviewBtnClick() {
    // Calling an empty std::function would throw.
    if (preview_) preview_(JoinMasks(Rows()));
}

void TEMaskEditDlg::FormShow() { OKBtn->setFocus(); }

void TEMaskEditDlg::MaskListBoxClick() {
    const int selected = SelectedIndex();
    MaskEdit->setText(selected < 0 ? QString() : MaskListBox->item(selected)->text());
    MaskEdit->selectAll();
}

void TEMaskEditDlg::AddBtnClick() {
    const std::string mask = TypedMask();
    if (mask.empty()) return;
    SetItemText(*new QListWidgetItem(MaskListBox), mask);
    // The new row becomes the selected one, so a following replace or remove acts on it. MaskEdit
    // keeps what was typed.
    SelectRow(MaskListBox->count() - 1);
}

void TEMaskEditDlg::ReplaceBtnClick() {
    const int selected = SelectedIndex();
    if (selected < 0) return;
    // The typed text is examined only once a row is known, so no message about it appears when
    // there is nothing to replace.
    const std::string mask = TypedMask();
    if (!mask.empty()) SetItemText(*MaskListBox->item(selected), mask);
}

void TEMaskEditDlg::RemoveBtnClick() {
    const int selected = SelectedIndex();
    if (selected < 0) return;
    {
        // Taking the selected row out changes the selection, which would run MaskListBoxClick in
        // the middle of the removal.
        const QSignalBlocker quiet(MaskListBox);
        // takeItem hands the item's ownership back, so it has to be deleted here.
        delete MaskListBox->takeItem(selected);
    }
    // The next row moves up into the selection. After removing row 2 of three, min(2, 1) selects
    // row 1; after removing the only row, min(0, -1) gives -1, no selection.
    SelectRow(std::min(selected, MaskListBox->count() - 1));
    MaskListBoxClick();
}

int TEMaskEditDlg::SelectedIndex() const {
    const QList<QListWidgetItem*> selected = MaskListBox->selectedItems();
    // This asks for the selection and not the current row, since a list can have a current row
    // that is not selected.
    return selected.isEmpty() ? -1 : MaskListBox->row(selected.front());
}

void TEMaskEditDlg::SelectRow(int row) {
    const QSignalBlocker quiet(MaskListBox);
    MaskListBox->setCurrentRow(row);
    if (row < 0) MaskListBox->clearSelection();
}

std::string TEMaskEditDlg::TypedMask() {
    const std::optional<std::string> typed = TypedText(services_, this, MaskEdit->text(), InField("マスク"));
    return typed ? TrimText(*typed) : std::string();
}
