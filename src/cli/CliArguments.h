// What every command of sorvane-cli shares: exit statuses, messages on
// standard error, and options read with getopt_long (--name=VALUE, --name
// VALUE, short letters, "--" before operands, -h/--help for each command).
// Arguments arrive as UTF-8 and become Shift-JIS texts only when they convert
// back exactly. The command line's own messages are English; the texts of a
// run are the window's.
#pragma once

#include <optional>
#include <string>
#include <vector>

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;
// The run completed, but files or folders were passed over.
constexpr int kPassedOver = 3;

// The problem and a pointer to the command's help on standard error; kUsage.
int Usage(const std::string& command, const std::string& problem);

// "sorvane-cli: " and the message on standard error; kFailure.
int Fail(const std::string& message);

// A UTF-8 argument as a Shift-JIS text; none, and a message naming the first
// character it cannot hold, when it has no exact form.
std::optional<std::string> ToSjis(const std::string& utf8);

std::optional<int> ParseInteger(const std::string& text);

// One option: a value option fills Value (left empty when not given), a flag
// sets Flag. Short is its letter, or 0.
struct TOption {
    const char* Name;
    char Short = 0;
    std::optional<std::string>* Value = nullptr;
    bool* Flag = nullptr;
};

// Reads the options anywhere among the arguments after the command (until
// "--"); the rest come back in order as operands. -h/--help prints the
// command's help. An exit status when the command ends here (help printed,
// usage error reported), else none.
std::optional<int> ParseOptions(const std::string& command, std::vector<std::string> args,
                                const std::vector<TOption>& options, std::vector<std::string>& operands);
