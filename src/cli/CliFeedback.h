// What a run shows on the command line. The report goes to standard output
// line by line as the run writes it: every line with -v, without the line of
// each stored file by default, nothing with -q. Status lines go to standard
// output, failures to standard error. On a terminal a progress line on
// standard error shows the files, the bytes and the percentage of the whole
// run. SIGINT, SIGTERM and SIGHUP cancel the run at its next poll. Questions
// are asked only when someone can answer them; otherwise the answer is No.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "run/RunHost.h"
#include "util/Throttle.h"

enum class TVerbosity { Quiet, Normal, Verbose };

// Installs the handler of SIGINT, SIGTERM and SIGHUP that cancels a run.
void InstallCancelHandler();
// True once a cancelling signal has arrived; it is never taken back.
bool CancelRequested();
// 128 plus the number of the signal that cancelled.
int CancelStatus();
// Says on standard error that the command was cancelled; CancelStatus.
int ExitCancelled();

class TCliFeedback : public TRunHost {
public:
    explicit TCliFeedback(TVerbosity verbosity = TVerbosity::Normal);

    void SetReport(const std::string& text) override;
    void AppendReport(const std::string& text) override;
    void ShowGaugePanel(bool visible) override;
    void SetGaugeProgress(int percent) override;
    void SetGaugeColor(GaugeColor) override {}
    bool PumpAndCheckCancel() override;
    std::string ApplicationTitle() const override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    void ShowFailure(const std::string& caption, const std::string& text) override;

    void ShowInputError(const std::string& text) override;
    bool ConfirmInputWarning(const std::string& text) override;
    void ShowFileAtWork(const std::string& path, const std::string& status) override;
    void ShowStatus(const std::string& text) override;
    void ShowRunFailure(TRunKind kind, const std::string& text) override;
    // Files older than the archive's copies are replaced; newer ones only
    // with AllowOverwrite, and without it they are named and nothing is restored.
    bool ConfirmReplace(const std::vector<TReplacedFile>& files) override;

    // The size of the whole run, when known, for the progress line.
    void SetWholeRun(int64_t bytes) { wholeBytes_ = bytes; }
    // Prints the line the report has begun; the run, or a part of it, is over.
    void FinishReport();
    // True when a failure box was shown (its text is on standard error).
    bool FailureShown() const { return failureShown_; }
    bool Quiet() const { return verbosity_ == TVerbosity::Quiet; }
    bool DrawsProgress() const { return terminal_; }
    // Names each file at work on standard output (a restore's -v).
    void NameEachFile() { nameEachFile_ = true; }
    // A restore's --overwrite: files written after the archive's copy are replaced too.
    void AllowOverwrite() { overwrite_ = true; }

private:
    void ClearProgressLine();
    void DrawProgressLine(int percent);
    // Prints the complete lines of the report text received so far.
    void PrintReportLines();

    TVerbosity verbosity_;
    bool terminal_;
    bool lineDrawn_ = false;
    bool failureShown_ = false;
    bool nameEachFile_ = false;
    bool overwrite_ = false;
    TThrottle drawThrottle_{std::chrono::milliseconds(100)};
    std::string reportLine_;
    bool storedFileLine_ = false;
    int files_ = 0;
    int64_t wholeBytes_ = 0;
    int64_t doneBytes_ = 0;
    int64_t currentBytes_ = 0;
};
