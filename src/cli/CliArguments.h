// What every command of sorvane-cli shares: exit statuses, the usage text,
// messages on standard error, and arguments read as getopt_long reads them.
// Arguments arrive as UTF-8 and become Shift-JIS texts only when they convert
// back exactly.
#pragma once

#include <optional>
#include <string>
#include <vector>

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

extern const char* const kUsageText;

// The problem (when there is one) and the usage text on standard error; kUsage.
int Usage(const std::string& problem);

// The message on standard error; kFailure.
int Fail(const std::string& message);

// A UTF-8 argument as a Shift-JIS text; none (and a message) when it has no exact form.
std::optional<std::string> ToSjis(const std::string& utf8);

std::optional<int> ParseInteger(const std::string& text);

// One long option that takes a value, and where the value goes; an option
// not given leaves it empty.
struct TValueOption {
    const char* Name;
    std::optional<std::string>* Value;
};

// Reads `--name VALUE` and `--name=VALUE` options anywhere among the
// arguments after the command; the rest come back in order as operands. A
// usage problem otherwise.
std::optional<std::string> ParseOptions(const std::string& command, std::vector<std::string> args,
                                        const std::vector<TValueOption>& options, std::vector<std::string>& operands);
