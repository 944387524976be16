#include "cli/CliFeedback.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "util/Encoding.h"

namespace {

volatile std::sig_atomic_t cancelRequested = 0;

void RequestCancel(int) { cancelRequested = 1; }

constexpr auto kDrawInterval = std::chrono::milliseconds(100);

}  // namespace

void InstallCancelHandler() {
    struct sigaction action {};
    action.sa_handler = RequestCancel;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool CancelRequested() { return cancelRequested != 0; }

std::string ForTerminal(const std::string& sjis) { return SjisToUtf8(sjis).value_or(sjis); }

TCliFeedback::TCliFeedback() : terminal_(isatty(STDERR_FILENO) != 0) {}

void TCliFeedback::ShowGaugePanel(bool visible) {
    if (!visible) ClearProgressLine();
}

void TCliFeedback::SetGaugeProgress(int percent) {
    if (!terminal_) return;
    auto now = std::chrono::steady_clock::now();
    if (now - lastDrawn_ < kDrawInterval) return;
    lastDrawn_ = now;
    std::string name = ForTerminal(currentFile_);
    std::fprintf(stderr, "\r\x1b[K%6d [%3d%%] %s", files_, percent, name.c_str());
    std::fflush(stderr);
    lineDrawn_ = true;
}

void TCliFeedback::ClearProgressLine() {
    if (!lineDrawn_) return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    lineDrawn_ = false;
}

bool TCliFeedback::PumpAndCheckCancel() { return CancelRequested(); }

std::string TCliFeedback::ApplicationTitle() const { return "SORVANE 5.0"; }

bool TCliFeedback::AskYesNo(const std::string& caption, const std::string& text) {
    ClearProgressLine();
    std::cerr << ForTerminal(caption) << ": " << ForTerminal(text);
    if (!isatty(STDIN_FILENO) || !terminal_) {
        std::cerr << "\n(no terminal to answer: No)\n";
        return false;
    }
    std::cerr << " [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

void TCliFeedback::ShowFailure(const std::string& caption, const std::string& text) {
    ClearProgressLine();
    std::cerr << ForTerminal(caption) << ": " << ForTerminal(text) << "\n";
}

void TCliFeedback::ShowInputError(const std::string& text) { ShowFailure(SjisLiteral("項目入力エラー"), text); }

bool TCliFeedback::ConfirmInputWarning(const std::string& text) {
    return AskYesNo(SjisLiteral("項目入力エラー"), text);
}

void TCliFeedback::ShowFileAtWork(const std::string& path, const std::string&) {
    currentFile_ = path;
    ++files_;
}

void TCliFeedback::ShowStatus(const std::string& text) {
    ClearProgressLine();
    std::cout << ForTerminal(text) << "\n";
}

void TCliFeedback::ShowRunFailure(TRunKind, const std::string& text) {
    ClearProgressLine();
    std::cerr << ForTerminal(text) << "\n";
}

std::string TCliFeedback::ReportForTerminal() const {
    std::string text = ForTerminal(report_);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}
