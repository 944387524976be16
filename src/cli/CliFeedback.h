// What a run shows on the command line: the report is collected and printed
// at the end, the progress line is drawn only on a terminal, status lines go
// to standard output and failures to standard error, an interrupt (Ctrl+C,
// SIGTERM) cancels the run at its next poll, and questions are asked only
// when someone can answer them; otherwise the answer is No.
#pragma once

#include <chrono>
#include <string>

#include "run/RunHost.h"

// Installs the SIGINT/SIGTERM handler that cancels a run.
void InstallCancelHandler();
// True once an interrupt has arrived; it is never taken back.
bool CancelRequested();

// Shift-JIS to UTF-8 for the terminal; bytes that do not convert pass as they are.
std::string ForTerminal(const std::string& sjis);

class TCliFeedback : public TRunHost {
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

    void ShowInputError(const std::string& text) override;
    bool ConfirmInputWarning(const std::string& text) override;
    // The file is named by the progress line and counted there.
    void ShowFileAtWork(const std::string& path, const std::string& status) override;
    void ShowStatus(const std::string& text) override;
    void ShowRunFailure(TRunKind kind, const std::string& text) override;

    // The report with LF line ends, in UTF-8.
    std::string ReportForTerminal() const;

private:
    void ClearProgressLine();

    bool terminal_;
    bool lineDrawn_ = false;
    std::chrono::steady_clock::time_point lastDrawn_{};
    std::string report_;
    std::string currentFile_;
    int files_ = 0;
};
