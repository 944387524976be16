// The history sets of the main window: the history box lists the named sets
// of the settings tree sorted by name and shows which one the boxes hold
// (normal font) or were loaded from and changed since (grey); the buttons
// save, overwrite and delete sets, and "back up all" runs every set in turn.
// The sets themselves live in the settings tree (run/HistorySets.h).
#include "app/MainForm.h"

#include "app/MainFormFeedback.h"
#include "dialogs/HistoryNameDlg.h"
#include "run/HistorySets.h"
#include "ui/Colors.h"
#include "ui/ComboBox.h"
#include "ui/SpeedButton.h"
#include "ui/UpDown.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"

#include <QLineEdit>

#include <algorithm>

// Only a showing by the program lists the sets anew, not a window restored
// from minimised.
void TMainForm::FormShow() { SelectMatchingHistory(); }

std::optional<THistorySet> TMainForm::ShownHistorySet(bool explain) {
    const std::optional<BoxTexts> texts = ReadBoxTexts(explain);
    if (!texts) return std::nullopt;
    return THistorySet{texts->Dest,
                       texts->Source,
                       texts->IncludeMasks,
                       texts->ExcludeMasks,
                       {texts->Time, controls_.TimeUD->Position()},
                       controls_.CompressTypeLbTag};
}

void TMainForm::SelectHistoryEntry(const std::optional<std::string>& name) {
    const std::vector<std::string> items = controls_.HistoryComboBox->Items();
    const auto found = name ? std::find(items.begin(), items.end(), *name) : items.end();
    // A list box selects its first entry by itself: no match must show none.
    controls_.HistoryComboBox->SetItemIndex(found == items.end() ? -1 : static_cast<int>(found - items.begin()));
    controls_.HistoryComboBox->SetFontColor(ClWindowText());
}

void TMainForm::SelectMatchingHistory() {
    controls_.HistoryComboBox->SetItems(HistorySetNames(*historyRoot_));
    const std::optional<THistorySet> shown = ShownHistorySet(false);
    SelectHistoryEntry(shown ? MatchingHistorySet(*historyRoot_, *shown) : std::nullopt);
}

void TMainForm::HistoryComboBoxChange() {
    const int index = controls_.HistoryComboBox->ItemIndex();
    if (index < 0) return;
    const std::string name = controls_.HistoryComboBox->Item(index);
    const std::optional<THistorySet> set = FindHistorySet(*historyRoot_, name);
    if (!set) return;
    controls_.DestComboBox->SetText(set->Dest);
    controls_.SourceComboBox->SetText(set->Source);
    controls_.IMaskComboBox->SetText(set->IMask);
    controls_.EMaskComboBox->SetText(set->EMask);
    controls_.TimeEd->setText(ToQString(set->Time.Text));
    controls_.TimeUD->SetPosition(set->Time.Position);
    controls_.CompressTypeLbTag =
        static_cast<int>(HistorySetCompress(set->Compress, static_cast<TCompressType>(controls_.CompressTypeLbTag)));
    PressCompressButton();
    SelectHistoryEntry(name);
}

void TMainForm::NewSaveBtnClick() {
    const std::optional<THistorySet> shown = ShownHistorySet(true);
    if (shown && nameDlg_->Execute()) {
        AddHistorySet(*historyRoot_, nameDlg_->HistoryName, *shown);
        controls_.HistoryComboBox->SetItems(HistorySetNames(*historyRoot_));
        SelectHistoryEntry(nameDlg_->HistoryName);
    }
    controls_.HistoryComboBox->setFocus();
}

void TMainForm::OverwriteBtnClick() {
    const int index = controls_.HistoryComboBox->ItemIndex();
    if (index < 0) return;
    const std::string name = controls_.HistoryComboBox->Item(index);
    if (application_.MessageBox(this, name + SjisLiteral("\nを上書きしてよろしいですか？"), SjisLiteral("履歴の上書き"),
                                MB_YESNO | MB_ICONQUESTION) == IDYES) {
        if (const std::optional<THistorySet> shown = ShownHistorySet(true)) {
            controls_.HistoryComboBox->SetFontColor(ClWindowText());
            OverwriteHistorySet(*historyRoot_, name, *shown);
        }
    }
    controls_.HistoryComboBox->setFocus();
}

void TMainForm::DeleteBtnClick() {
    const int index = controls_.HistoryComboBox->ItemIndex();
    if (index >= 0) {
        const std::string name = controls_.HistoryComboBox->Item(index);
        if (application_.MessageBox(this, name + SjisLiteral("\nを削除してよろしいですか？"), SjisLiteral("履歴の削除"),
                                    MB_YESNO | MB_ICONQUESTION) == IDYES) {
            RemoveHistorySet(*historyRoot_, name);
            controls_.HistoryComboBox->DeleteItem(index);
            // Removing an entry moves the selection to a neighbour by itself.
            controls_.HistoryComboBox->SetItemIndex(-1);
        }
    }
    controls_.HistoryComboBox->setFocus();
}

void TMainForm::AllBackupBtnClick() {
    if (session_.Busy()) return;
    const TRunSession::TSequence sequence(session_);
    const std::string title = application_.Title();
    application_.SetTitle(SjisLiteral("全てバックアップ中..."));
    // The count is read anew for every set; a close asked for during a run
    // ends the sequence after that run.
    allBackupFailures_.clear();
    for (int i = 0; i < controls_.HistoryComboBox->count() && !session_.Closed(); ++i) {
        controls_.HistoryComboBox->SetItemIndex(i);
        HistoryComboBoxChange();
        BackupBtnClick();
        if (!session_.BackupWritten())
            allBackupFailures_.push_back({controls_.HistoryComboBox->Item(i), session_.Problem()});
    }
    application_.SetTitle(title);
}
