// The one window through which the archive code reaches its caller during a
// run: the report text, the progress panel and bar, the message pump with the
// cancel flag and the two message boxes it may show.
// The main window implements it with widgets, the command line with a
// terminal, tests with a fake. All texts are Shift-JIS.
#pragma once

#include <string>

// Foreground colours of the progress bar, one per phase of a run.
enum class GaugeColor {
    Blue,    // storing a file as is
    Navy,    // compressing
    Red,     // restoring stored data
    Maroon,  // expanding a compressed block
};

class TRunFeedback {
public:
    virtual ~TRunFeedback() = default;

    // LastBackupReport: replaced at the start of a backup, appended to after.
    virtual void SetReport(const std::string& text) = 0;
    virtual void AppendReport(const std::string& text) = 0;

    // GaugeParentPanel and Gauge.
    virtual void ShowGaugePanel(bool visible) = 0;
    virtual void SetGaugeProgress(int percent) = 0;
    virtual void SetGaugeColor(GaugeColor color) = 0;

    // Handles all pending window messages, then returns CancelRequested.
    virtual bool PumpAndCheckCancel() = 0;

    // The application title, caption of the retry question.
    virtual std::string ApplicationTitle() const = 0;

    // A Yes/No question box owned by the main window; true for Yes.
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;

    // A failure box with OK and Cancel buttons; the answer changes nothing.
    virtual void ShowFailure(const std::string& caption, const std::string& text) = 0;
};
