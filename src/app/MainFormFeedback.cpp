#include "app/MainFormFeedback.h"

#include "ui/CGauge.h"
#include "app/MainForm.h"

#include <QFrame>

namespace {

QColor ColorOf(GaugeColor color) {
    switch (color) {
    case GaugeColor::Navy: return QColor(0, 0, 128);
    case GaugeColor::Red: return QColor(255, 0, 0);
    case GaugeColor::Maroon: return QColor(128, 0, 0);
    case GaugeColor::Blue: break;
    }
    return QColor(0, 0, 255);
}

}  // namespace

void TMainFormFeedback::SetReport(const std::string& text) {
    form_.LastBackupReport = text;
}

void TMainFormFeedback::AppendReport(const std::string& text) {
    form_.LastBackupReport += text;
}

void TMainFormFeedback::ShowGaugePanel(bool visible) {
    form_.GaugeParentPanel->setVisible(visible);
}

void TMainFormFeedback::SetGaugeProgress(int percent) {
    form_.Gauge->SetProgress(percent);
}

void TMainFormFeedback::SetGaugeColor(GaugeColor color) {
    form_.Gauge->SetForeColor(ColorOf(color));
}

bool TMainFormFeedback::PumpAndCheckCancel() {
    form_.Application().ProcessMessages();
    return form_.CancelRequested;
}

std::string TMainFormFeedback::ApplicationTitle() const {
    return form_.Application().Title();
}

bool TMainFormFeedback::AskYesNo(const std::string& caption, const std::string& text) {
    return form_.Application().MessageBox(&form_, text, caption, MB_YESNO) == IDYES;
}

void TMainFormFeedback::ShowFailure(const std::string& caption, const std::string& text) {
    form_.Application().MessageBox(&form_, text, caption, MB_OKCANCEL);
}
