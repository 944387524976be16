/*
 * Turns the calls a run makes on its host into widget changes, modal boxes and the statistics
 * text. Failures and input errors pass through the form's NoteRunProblem before their box opens,
 * while questions and warnings go straight to the box. Cancelling travels the other way: the pump
 * lets the window handle a click, the session keeps the request, and PumpAndCheckCancel returns it
 * to the run.
 */
#include "app/MainFormFeedback.h"

#include "app/MainForm.h"
#include "app/RunSession.h"
#include "run/RestoreRun.h"
#include "ui/CGauge.h"
#include "ui/ShadowLabel.h"
#include "ui/TypedText.h"
#include "util/Encoding.h"

#include <QFrame>

namespace {

QColor ColorOf(GaugeColor color) {
    switch (color) {
        case GaugeColor::Navy:
            return QColor(0, 0, 128);
        case GaugeColor::Red:
            return QColor(255, 0, 0);
        case GaugeColor::Maroon:
            return QColor(128, 0, 0);
        // Blue shares the return below the switch, which also covers a value outside the
        // enumerators.
        case GaugeColor::Blue:
            break;
    }
    return QColor(0, 0, 255);
}

}  // namespace

void TMainFormFeedback::SetReport(const std::string& text) { statistics_.LastBackupReport = text; }

void TMainFormFeedback::AppendReport(const std::string& text) { statistics_.LastBackupReport += text; }

void TMainFormFeedback::ShowGaugePanel(bool visible) {
    controls_.GaugeParentPanel->setVisible(visible);
    pump_.Reset();  // a run's first poll always pumps
}

void TMainFormFeedback::SetGaugeProgress(int percent) { controls_.Gauge->SetProgress(percent); }

void TMainFormFeedback::SetGaugeColor(GaugeColor color) { controls_.Gauge->SetForeColor(ColorOf(color)); }

bool TMainFormFeedback::PumpAndCheckCancel() {
    // A run polls several times per file; the window takes its messages, and
    // paints what changed, once per interval.
    if (pump_.Due()) form_.Application().ProcessMessages();
    // Read after the pump, so a cancel click handled during this poll is already reported by it.
    return session_.CancelRequested();
}

std::string TMainFormFeedback::ApplicationTitle() const { return form_.Application().Title(); }

bool TMainFormFeedback::AskYesNo(const std::string& caption, const std::string& text) {
    return form_.Application().MessageBox(&form_, text, caption, MB_YESNO) == IDYES;
}

void TMainFormFeedback::ShowFailure(const std::string& caption, const std::string& text) {
    // Noted first because MessageBox returns only once answered, too late for a desktop
    // notification that a box is waiting. The answer is dropped: Cancel here requests no cancel of
    // the run.
    form_.NoteRunProblem(text);
    form_.Application().MessageBox(&form_, text, caption, MB_OKCANCEL);
}

void TMainFormFeedback::ShowInputError(const std::string& text) {
    form_.NoteRunProblem(text);
    form_.Application().MessageBox(&form_, text, InputErrorCaption(), MB_OK | MB_ICONERROR);
}

bool TMainFormFeedback::ConfirmInputWarning(const std::string& text) {
    return form_.Application().MessageBox(&form_, text, InputErrorCaption(), MB_YESNO | MB_ICONWARNING) == IDYES;
}

void TMainFormFeedback::ShowFileAtWork(const std::string&, const std::string& status) { ShowStatus(status); }

void TMainFormFeedback::ShowStatus(const std::string& text) {
    controls_.ProgLabel->SetCaption(text);
    // Only schedules a repaint; during a run it shows when messages are next pumped.
    form_.update();
}

void TMainFormFeedback::ShowRunFailure(TRunKind kind, const std::string& text) {
    form_.NoteRunProblem(text);
    // The error icon belongs to the second branch alone, as | binds tighter than ?:.
    const unsigned style = kind == TRunKind::Backup ? MB_OKCANCEL : MB_OK | MB_ICONERROR;
    form_.Application().MessageBox(&form_, text, form_.Caption(), style);
}

bool TMainFormFeedback::ConfirmReplace(const std::vector<TReplacedFile>& files) {
    // Any answer but Yes counts as a refusal.
    return form_.Application().MessageBox(&form_, ReplaceQuestion(files), SjisLiteral("リストアの確認"),
                                          MB_YESNO | MB_ICONWARNING) == IDYES;
}
