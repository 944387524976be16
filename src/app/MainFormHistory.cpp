// The history sets of the main window: the history box lists the named sets
// of the settings tree sorted by name and shows which one the boxes hold
// (normal font) or were loaded from and changed since (grey); the buttons
// save, overwrite and delete sets, and "back up all" runs every set in turn.
// The sets themselves live in the settings tree (run/HistorySets.h).
#include "app/MainForm.h"

#include "app/MainFormFeedback.h"
#include "dialogs/NameDlg.h"
#include "run/HistorySets.h"
#include "ui/Colors.h"
#include "ui/ComboBox.h"
#include "ui/SpeedButton.h"
#include "ui/UpDown.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"

#include <QLineEdit>
#include <QShowEvent>

#include <algorithm>

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window restored from minimised is shown by the window system (a
    // spontaneous event); only showing it from the program lists the sets anew.
    if (!event->spontaneous()) FormShow();
}

void TMainForm::FormShow() { SelectMatchingHistory(); }

std::optional<THistorySet> TMainForm::ShownHistorySet(bool explain) {
    const std::optional<BoxTexts> texts = ReadBoxTexts(explain);
    if (!texts) return std::nullopt;
    return THistorySet{
        texts->Dest,      texts->Source, texts->IncludeMasks, texts->ExcludeMasks, {texts->Time, TimeUD->Position()},
        CompressTypeLbTag};
}

void TMainForm::SelectHistoryEntry(const std::optional<std::string>& name) {
    const std::vector<std::string> items = HistoryComboBox->Items();
    const auto found = name ? std::find(items.begin(), items.end(), *name) : items.end();
    // A list box selects its first entry by itself: no match must show none.
    HistoryComboBox->SetItemIndex(found == items.end() ? -1 : static_cast<int>(found - items.begin()));
    HistoryComboBox->SetFontColor(ClWindowText());
}

void TMainForm::SelectMatchingHistory() {
    HistoryComboBox->SetItems(HistorySetNames(*HistoryRoot));
    const std::optional<THistorySet> shown = ShownHistorySet(false);
    SelectHistoryEntry(shown ? MatchingHistorySet(*HistoryRoot, *shown) : std::nullopt);
}

void TMainForm::HistoryComboBoxChange() {
    const int index = HistoryComboBox->ItemIndex();
    if (index < 0) return;
    const std::string name = HistoryComboBox->Item(index);
    const std::optional<THistorySet> set = FindHistorySet(*HistoryRoot, name);
    if (!set) return;
    DestComboBox->SetText(set->Dest);
    SourceComboBox->SetText(set->Source);
    IMaskComboBox->SetText(set->IMask);
    EMaskComboBox->SetText(set->EMask);
    TimeEd->setText(ToQString(set->Time.Text));
    TimeUD->SetPosition(set->Time.Position);
    // Any other stored type leaves the window's choice as it is.
    for (TSpeedButton* button : {CompressType0SB, CompressType3SB}) {
        if (set->Compress != button->Tag()) continue;
        button->SetDown(true);
        CompressTypesSBClick(button);
    }
    SelectHistoryEntry(name);
}

void TMainForm::NewSaveBtnClick() {
    const std::optional<THistorySet> shown = ShownHistorySet(true);
    if (shown && NameDlg->Execute()) {
        AddHistorySet(*HistoryRoot, NameDlg->HistoryName, *shown);
        HistoryComboBox->SetItems(HistorySetNames(*HistoryRoot));
        SelectHistoryEntry(NameDlg->HistoryName);
    }
    HistoryComboBox->setFocus();
}

void TMainForm::OverwriteBtnClick() {
    const int index = HistoryComboBox->ItemIndex();
    if (index < 0) return;
    const std::string name = HistoryComboBox->Item(index);
    if (application_.MessageBox(this, name + SjisLiteral("\nを上書きしてよろしいですか？"), SjisLiteral("履歴の上書き"),
                                MB_YESNO | MB_ICONQUESTION) == IDYES) {
        if (const std::optional<THistorySet> shown = ShownHistorySet(true)) {
            HistoryComboBox->SetFontColor(ClWindowText());
            OverwriteHistorySet(*HistoryRoot, name, *shown);
        }
    }
    HistoryComboBox->setFocus();
}

void TMainForm::DeleteBtnClick() {
    const int index = HistoryComboBox->ItemIndex();
    if (index >= 0) {
        const std::string name = HistoryComboBox->Item(index);
        if (application_.MessageBox(this, name + SjisLiteral("\nを削除してよろしいですか？"), SjisLiteral("履歴の削除"),
                                    MB_YESNO | MB_ICONQUESTION) == IDYES) {
            RemoveHistorySet(*HistoryRoot, name);
            HistoryComboBox->DeleteItem(index);
            // Removing an entry moves the selection to a neighbour by itself.
            HistoryComboBox->SetItemIndex(-1);
        }
    }
    HistoryComboBox->setFocus();
}

void TMainForm::AllBackupBtnClick() {
    if (session_.Busy()) return;
    const TRunSession::TSequence sequence(session_);
    const std::string title = application_.Title();
    application_.SetTitle(SjisLiteral("全てバックアップ中..."));
    // The count is read anew for every set; a close asked for during a run
    // ends the sequence after that run.
    AllBackupFailures.clear();
    for (int i = 0; i < HistoryComboBox->count() && !session_.Closed(); ++i) {
        HistoryComboBox->SetItemIndex(i);
        HistoryComboBoxChange();
        BackupBtnClick();
        if (!session_.BackupWritten()) AllBackupFailures.push_back({HistoryComboBox->Item(i), session_.Problem()});
    }
    application_.SetTitle(title);
}
