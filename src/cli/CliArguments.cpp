/*
 * Turns a command's arguments into option values and operands, and its problems into messages on
 * standard error with an exit status. ParseOptions builds getopt_long tables from the caller's
 * TOption list, writes results through the pointers in it, and ends early with a status for help
 * or a usage error. Values stay UTF-8 text here; ParseInteger and ToSjis convert them separately,
 * giving none on failure.
 */
#include "cli/CliArguments.h"

#include <getopt.h>

#include <cstdio>
#include <iostream>

#include "cli/CliHelp.h"
#include "util/Encoding.h"
#include "util/Utf8.h"

namespace {

constexpr int kHelpCode = 'h';

// The first character of a UTF-8 text that Shift-JIS cannot hold, as U+XXXX.
std::string FirstCharWithoutSjis(const std::string& utf8) {
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t length = Utf8SequenceLength(utf8, pos);
        const std::string_view character(utf8.data() + pos, length);
        if (!Utf8ToSjis(character)) {
            char text[16];
            // A lone byte of 0x80 or more is no UTF-8 character, so it has no code point to name:
            // 0xFF is shown as "byte 0xFF", while a two-byte é would be "U+00E9".
            const bool stray = length == 1 && static_cast<unsigned char>(character[0]) >= 0x80;
            if (stray) {
                std::snprintf(text, sizeof text, "byte 0x%02X", static_cast<unsigned char>(character[0]));
            } else {
                std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(Utf8CodePoint(character)));
            }
            return text;
        }
        pos += length;
    }
    // Reached when each character converts alone, or the text is empty.
    return "a character";
}

}  // namespace

int Usage(const std::string& command, const std::string& problem) {
    std::cerr << "sorvane-cli: " << problem << "\n"
              << "Try 'sorvane-cli " << (command.empty() ? "" : command + " ") << "--help' for more information.\n";
    return kUsage;
}

int Fail(const std::string& message) {
    std::cerr << "sorvane-cli: " << message << "\n";
    return kFailure;
}

std::optional<std::string> ToSjis(const std::string& utf8) {
    auto sjis = Utf8ToSjis(utf8);
    if (!sjis)
        std::cerr << "sorvane-cli: " << FirstCharWithoutSjis(utf8) << " cannot be written in Shift-JIS: " << utf8
                  << "\n";
    return sjis;
}

std::optional<int> ParseInteger(const std::string& text) {
    try {
        std::size_t used = 0;
        int value = std::stoi(text, &used);
        // stoi stops at the first non-digit, so the whole text must be used up: "12x" uses 2 of 3
        // characters and gives none. Empty and out-of-range texts throw and give none too.
        if (used == text.size()) return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<int> ParseOptions(const std::string& command, std::vector<std::string> args,
                                const std::vector<TOption>& options, std::vector<std::string>& operands) {
    // Long options return their index past 256, so no letter is mistaken for one.
    constexpr int kLongBase = 256;
    std::vector<option> table;
    // The leading colon makes getopt_long return ':' for a missing value instead of '?', which
    // keeps the two usage errors apart.
    std::string shorts = ":h";
    for (std::size_t i = 0; i < options.size(); ++i) {
        const int argument = options[i].Value ? required_argument : no_argument;
        // The option at index 2 returns 258, so the loop below can find it again.
        table.push_back({options[i].Name, argument, nullptr, kLongBase + static_cast<int>(i)});
        if (options[i].Short) shorts += std::string(1, options[i].Short) + (options[i].Value ? ":" : "");
    }
    table.push_back({"help", no_argument, nullptr, kHelpCode});
    table.push_back({nullptr, 0, nullptr, 0});
    std::vector<char*> argv{const_cast<char*>(command.c_str())};
    // These pointers lead into args, the function's own copy, which must not be resized while the
    // scan runs.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size() - 1);
    optind = 0;  // a fresh scan, with GNU getopt's defaults
    opterr = 0;
    for (int code; (code = getopt_long(argc, argv.data(), shorts.c_str(), table.data(), nullptr)) != -1;) {
        if (code == kHelpCode) {
            std::cout << CommandHelp(command);
            return kSuccess;
        }
        if (code == ':') return Usage(command, "missing value for " + std::string(argv[optind - 1]));
        const TOption* found = nullptr;
        for (std::size_t i = 0; i < options.size(); ++i)
            if (code == kLongBase + static_cast<int>(i) || (options[i].Short && code == options[i].Short))
                found = &options[i];
        if (!found) return Usage(command, "unknown option " + std::string(argv[optind - 1]));
        // optarg points into args, so the value is copied into the caller's string.
        if (found->Value) *found->Value = optarg;
        if (found->Flag) *found->Flag = true;
    }
    // By default GNU getopt_long moves operands behind the options: "a -q b" becomes "-q a b", and
    // optind then stands at "a".
    operands.assign(argv.begin() + optind, argv.begin() + argc);
    return std::nullopt;
}
