// The run feedback of the command line: the report is collected and printed
// at the end, the progress line is drawn only on a terminal, an interrupt
// (Ctrl+C, SIGTERM) cancels the run at its next poll, and questions are asked
// only when someone can answer them; otherwise the answer is No.
#pragma once

#include <chrono>
#include <string>

#include "archive/RunFeedback.h"

// Installs the SIGINT/SIGTERM handler that cancels a run.
void InstallCancelHandler();

// Shift-JIS to UTF-8 for the terminal; bytes that do not convert pass as they are.
std::string ForTerminal(const std::string& sjis);

class TCliFeedback : public TRunFeedback {
public:
    TCliFeedback();

    void SetReport(const std::string& text) override { report_ = text; }
    void AppendReport(const std::string& text) override { report_ += text; }
    void ShowGaugePanel(bool visible) override;
    void SetGaugeProgress(int percent) override;
    void SetGaugeColor(GaugeColor) override {}
    bool PumpAndCheckCancel() override;
    std::string ApplicationTitle() const override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    void ShowFailure(const std::string& caption, const std::string& text) override;

    // The file the progress line names (Shift-JIS), counted as one more file.
    void SetCurrentFile(const std::string& path) {
        currentFile_ = path;
        ++files_;
    }
    // The report with LF line ends, in UTF-8.
    std::string ReportForTerminal() const;
    bool FailureShown() const { return failureShown_; }

private:
    void ClearProgressLine();

    bool terminal_;
    bool lineDrawn_ = false;
    bool failureShown_ = false;
    std::chrono::steady_clock::time_point lastDrawn_{};
    std::string report_;
    std::string currentFile_;
    int files_ = 0;
};
