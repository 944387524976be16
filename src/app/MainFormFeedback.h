// The main window's side of the run feedback: report text, progress panel,
// message pump with the cancel flag, and the two boxes the archive code asks.
#pragma once

#include "archive/RunFeedback.h"

class TMainForm;

class TMainFormFeedback : public TRunFeedback {
public:
    explicit TMainFormFeedback(TMainForm& form) : form_(form) {}

    void SetReport(const std::string& text) override;
    void AppendReport(const std::string& text) override;
    void ShowGaugePanel(bool visible) override;
    void SetGaugeProgress(int percent) override;
    void SetGaugeColor(GaugeColor color) override;
    bool PumpAndCheckCancel() override;
    std::string ApplicationTitle() const override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    void ShowFailure(const std::string& caption, const std::string& text) override;

private:
    TMainForm& form_;
};
