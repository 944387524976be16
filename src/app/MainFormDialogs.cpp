// The dialogs the main window opens for a moment: the mask editor on the
// include or exclude box, and the statistics dialog from the program picture.
#include "app/MainForm.h"

#include "app/MainFormFeedback.h"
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
    box->SetText(editor.Execute(*masks));
}

void TMainForm::IMaskEditBtnClick() { EditMasksOf(controls_.IMaskComboBox, "バックアップに含めるファイル"); }

void TMainForm::EMaskEditBtnClick() { EditMasksOf(controls_.EMaskComboBox, "別途除外するファイル"); }

void TMainForm::SorvaneImageMouseDown() {
    TVersionDlg dialog(settings_, application_.Services(), this);
    dialog.Execute();
}
