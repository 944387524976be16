// The dialogs the main window opens for a moment: the mask editor on the
// include or exclude box, the preview of a backup (from the editor and from
// the source label's menu), and the statistics dialog from the program picture.
#include "app/MainForm.h"

#include "app/MainFormFeedback.h"
#include "dialogs/BackupPreviewDlg.h"
#include "dialogs/MaskListEditor.h"
#include "dialogs/StatisticsDlg.h"
#include "ui/ComboBox.h"
#include "ui/TypedText.h"

void TMainForm::EditMasksOf(TComboBox* box, const char* name) {
    // A text Shift-JIS cannot hold is never handed on half-right.
    const std::optional<std::string> masks = box->Text();
    if (!masks) {
        feedback_->ShowInputError(UnheldInputText(InField(name), box->currentText()));
        return;
    }
    TEMaskEditDlg editor(application_.Services(), this);
    editor.OfferPreview([this, box](const std::string& edited) { ShowBackupPreview(box, edited); });
    box->SetText(editor.Execute(*masks));
}

void TMainForm::ShowBackupPreview(const TComboBox* editedBox, const std::string& editedMasks) {
    // A modal dialog inside a run's message pumping would hold the run up.
    if (session_.Busy()) return;
    const std::optional<BoxTexts> texts = ReadBoxTexts();
    if (!texts) return;
    TBackupRequest request = BackupRequestOf(*texts);
    if (editedBox == controls_.IMaskComboBox) request.IncludeMasks = editedMasks;
    if (editedBox == controls_.EMaskComboBox) request.ExcludeMasks = editedMasks;
    if (auto problem = BackupInputProblem(request)) {
        feedback_->ShowInputError(BackupInputMessage(*problem));
        return;
    }
    TBackupPreviewDlg dialog(application_.Services(), this, settings_.DialogSizes.Preview);
    dialog.Execute(request);
}

void TMainForm::IMaskEditBtnClick() { EditMasksOf(controls_.IMaskComboBox, "バックアップに含めるファイル"); }

void TMainForm::EMaskEditBtnClick() { EditMasksOf(controls_.EMaskComboBox, "別途除外するファイル"); }

void TMainForm::SorvaneImageMouseDown() {
    TVersionDlg dialog(settings_, application_.Services(), this);
    dialog.Execute();
}
