/*
 * Shows a run's report, questions, failures and progress on standard output and standard error,
 * and tells the run when a signal has asked it to stop. Report text arrives in pieces and gathers
 * in reportLine_ until "\r\n" completes a line, which the verbosity then prints or drops. The
 * progress line stays on one terminal row, so code that prints other text calls ClearProgressLine
 * first. FinishReport must follow the last piece, or an unended line stays in the buffer.
 */
#include "cli/CliFeedback.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "run/TerminalText.h"
#include "util/Encoding.h"
#include "util/FileNames.h"
#include "util/NumberFormat.h"
#include "util/Sjis.h"

namespace {

// Holds the signal's number, 0 until one arrives. The handler does nothing but this store, since
// it may interrupt the program at any point; the run learns of it by polling.
volatile std::sig_atomic_t cancelSignal = 0;

void RequestCancel(int signal) { cancelSignal = signal; }

// The report separates names with '\' as the archive records them; the
// terminal shows '/'. A line that starts with a quote names a file by its
// path already, and its reason may quote a '\' itself.
std::string ReportLineForTerminal(std::string line) {
    if (line.empty() || line.front() != '"')
        for (std::size_t pos = 0; pos < line.size(); pos += SjisCharLength(line, pos))
            if (line[pos] == '\\') line[pos] = '/';
    return ForTerminal(line, "\t");
}

}  // namespace

void InstallCancelHandler() {
    // The braces zero sa_flags, so SA_RESTART is off and a blocking system call interrupted by one
    // of these signals can fail with EINTR instead of resuming.
    struct sigaction action {};
    action.sa_handler = RequestCancel;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool CancelRequested() { return cancelSignal != 0; }

// The shell's convention: SIGINT is 2, which gives 130. The value means something only after
// CancelRequested is true.
int CancelStatus() { return 128 + cancelSignal; }

int ExitCancelled() {
    std::cerr << "sorvane-cli: cancelled\n";
    return CancelStatus();
}

TCliFeedback::TCliFeedback(TVerbosity verbosity)
    : verbosity_(verbosity), terminal_(verbosity != TVerbosity::Quiet && isatty(STDERR_FILENO) != 0) {}

void TCliFeedback::SetReport(const std::string& text) {
    // An unfinished line is dropped here, not printed.
    reportLine_.clear();
    storedFileLine_ = false;
    AppendReport(text);
}

// The archive writes a stored file's line as its name, then, in a piece of
// its own, the tab and the sizes: that piece marks the line as a file's.
void TCliFeedback::AppendReport(const std::string& text) {
    if (text.starts_with("\t(")) storedFileLine_ = true;
    reportLine_ += text;
    PrintReportLines();
}

void TCliFeedback::PrintReportLines() {
    for (std::size_t end; (end = reportLine_.find("\r\n")) != std::string::npos;) {
        // A name "a.txt" followed by the piece "\t(120)" sets storedFileLine_, so its line appears
        // only with Verbose. Quiet prints no line, but the text is still erased below so that the
        // buffer does not grow.
        const bool shown = verbosity_ == TVerbosity::Verbose || (verbosity_ == TVerbosity::Normal && !storedFileLine_);
        if (shown) {
            ClearProgressLine();
            std::cout << ReportLineForTerminal(reportLine_.substr(0, end)) << "\n";
        }
        reportLine_.erase(0, end + 2);
        // The mark belongs to the line just ended; kept, it would hide the next one as well.
        storedFileLine_ = false;
    }
}

void TCliFeedback::FinishReport() {
    if (!reportLine_.empty()) {
        // Ending the line here sends it through the same verbosity test as the others.
        reportLine_ += "\r\n";
        PrintReportLines();
    }
    std::cout << std::flush;
}

void TCliFeedback::ShowGaugePanel(bool visible) {
    if (!visible) ClearProgressLine();
}

void TCliFeedback::SetGaugeProgress(int percent) {
    if (terminal_ && drawThrottle_.Due()) DrawProgressLine(percent);
}

void TCliFeedback::DrawProgressLine(int percent) {
    // With 600 bytes done and a 400-byte file at 50 percent, done is 800; of a whole run of 1000
    // that shows 80%. The cap at 100 covers files that add up to more than the announced size.
    // Without a whole size, the current file's own percentage is shown.
    const int64_t done = doneBytes_ + currentBytes_ * percent / 100;
    const int whole = wholeBytes_ > 0 ? static_cast<int>(std::min<int64_t>(done * 100 / wholeBytes_, 100)) : percent;
    std::string line = std::to_string(files_) + " files, " + FormatThousands(done, 3) + " bytes";
    if (wholeBytes_ > 0) line += " of " + FormatThousands(wholeBytes_, 3);
    std::fprintf(stderr, "\r\x1b[K%s [%3d%%]", line.c_str(), whole);
    std::fflush(stderr);
    lineDrawn_ = true;
}

void TCliFeedback::ClearProgressLine() {
    // Without a drawn line no escape sequence is written, which keeps redirected output free of
    // them.
    if (!lineDrawn_) return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    lineDrawn_ = false;
}

bool TCliFeedback::PumpAndCheckCancel() { return CancelRequested(); }

std::string TCliFeedback::ApplicationTitle() const { return "SORVANE " SORVANE_VERSION; }

bool TCliFeedback::AskYesNo(const std::string& caption, const std::string& text) {
    ClearProgressLine();
    std::cerr << ForTerminal(caption) << ": " << ForTerminal(text);
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) {
        std::cerr << "\nsorvane-cli: no terminal to answer: No\n";
        return false;
    }
    std::cerr << " [y/N] " << std::flush;
    std::string answer;
    // End of input leaves the answer empty, which counts as No, as does anything but the three
    // spellings below.
    std::getline(std::cin, answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

void TCliFeedback::ShowFailure(const std::string& caption, const std::string& text) {
    ClearProgressLine();
    // Also set through ShowInputError, but not by ShowRunFailure.
    failureShown_ = true;
    std::cerr << ForTerminal(caption) << ": " << ForTerminal(text) << "\n";
}

void TCliFeedback::ShowInputError(const std::string& text) { ShowFailure(InputErrorCaption(), text); }

bool TCliFeedback::ConfirmInputWarning(const std::string& text) { return AskYesNo(InputErrorCaption(), text); }

void TCliFeedback::ShowFileAtWork(const std::string& path, const std::string&) {
    // A file counts in full only when the next one starts; until then SetGaugeProgress adds its
    // share.
    doneBytes_ += currentBytes_;
    // Only the progress line needs the size: without a terminal, no stat per file.
    currentBytes_ = terminal_ ? FileSize(path) : 0;
    ++files_;
    if (!nameEachFile_) return;
    ClearProgressLine();
    std::cout << ForTerminal(path) << "\n";
}

void TCliFeedback::ShowStatus(const std::string& text) {
    // A status line comes once the report has a line done: it shows below it.
    FinishReport();
    // Tested after FinishReport, so a pending report line is closed in quiet mode too.
    if (Quiet()) return;
    ClearProgressLine();
    std::cout << ForTerminal(text) << "\n";
}

void TCliFeedback::ShowRunFailure(TRunKind, const std::string& text) {
    ClearProgressLine();
    std::cerr << ForTerminal(text) << "\n";
}

bool TCliFeedback::ConfirmReplace(const std::vector<TReplacedFile>& files) {
    if (overwrite_) return true;
    std::vector<const TReplacedFile*> newer;
    for (const TReplacedFile& file : files)
        if (file.Newer()) newer.push_back(&file);
    // One newer file is enough to refuse the whole restore; files that are not newer never cause a
    // refusal.
    if (newer.empty()) return true;
    ClearProgressLine();
    std::cerr << "sorvane-cli: " << newer.size()
              << " files of the target were written after the archive's copy; nothing was restored"
                 " (--overwrite replaces them):\n";
    for (const TReplacedFile* file : newer) std::cerr << "  " << ForTerminal(file->Name, "") << "\n";
    return false;
}
