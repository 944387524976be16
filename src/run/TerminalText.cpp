/*
 * Turns Shift-JIS text, UTF-8 text and file times into forms fit for a terminal or a script.
 * Shift-JIS goes through ToUtf8 first and EscapeControls second; bytes that convert to nothing
 * stay raw between the two, and the second step writes them as \xNN. JsonString and IsoLocalTime
 * work apart from that path, and no state is kept between calls.
 */
#include "run/TerminalText.h"

#include <cstdio>
#include <ctime>

#include "platform/FileTimes.h"
#include "util/Encoding.h"
#include "util/Sjis.h"
#include "util/Utf8.h"

namespace {

// Takes an unsigned byte because a negative char would widen to eight hex digits instead of two.
std::string Hex(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", byte);
    return text;
}

bool IsControl(uint32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F); }

// Shift-JIS to UTF-8 a character at a time where the whole does not convert;
// a byte that forms no character is kept as it is, for EscapeControls to write.
std::string ToUtf8(std::string_view sjis) {
    if (auto whole = SjisToUtf8(sjis)) return *whole;
    std::string out;
    for (std::size_t pos = 0; pos < sjis.size();) {
        const std::size_t length = SjisCharLength(sjis, pos);
        const std::string_view character = sjis.substr(pos, length);
        auto one = SjisToUtf8(character);
        out += one ? *one : std::string(character.substr(0, 1));
        // After a failure only one byte is passed over, so the byte behind it gets its own chance
        // to start a character.
        pos += one ? length : 1;
    }
    return out;
}

}  // namespace

std::string EscapeControls(std::string_view utf8, std::string_view keep) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t length = Utf8SequenceLength(utf8, pos);
        const std::string_view sequence = utf8.substr(pos, length);
        const auto first = static_cast<unsigned char>(sequence[0]);
        const bool stray = length == 1 && first >= 0x80;
        const uint32_t codePoint = stray ? 0 : Utf8CodePoint(sequence);
        // IsControl is tested first and admits nothing above 0x9F, so the cast to one char loses
        // no bits.
        if (stray || (IsControl(codePoint) && keep.find(static_cast<char>(codePoint)) == std::string_view::npos)) {
            // Escapes each byte, not the code point: U+0085 is C2 85 in UTF-8 and becomes
            // \xc2\x85.
            for (char byte : sequence) out += Hex(static_cast<unsigned char>(byte));
        } else {
            out += sequence;
        }
        pos += length;
    }
    return out;
}

std::string ForTerminal(std::string_view sjis, std::string_view keep) { return EscapeControls(ToUtf8(sjis), keep); }

std::string OneLineForTerminal(std::string_view sjis) {
    std::string line(sjis);
    // A line break is never the second byte of a double-byte character.
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    // Breaks are already blanks here, so "\r\n" gives two; a tab becomes \x09.
    return ForTerminal(line, "");
}

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char text[8];
            std::snprintf(text, sizeof text, "\\u%04x", byte);
            out += text;
        } else {
            // Bytes from 0x80 up pass unchanged, keeping multi-byte characters whole.
            out += c;
        }
    }
    return out + "\"";
}

std::string IsoLocalTime(uint64_t filetime) {
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    UnixFromFileTime(filetime, seconds, nanoseconds);
    const auto clock = static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[40] = "";
    if (!localtime_r(&clock, &local) || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0) return "";
    // %z gives +0900; ISO 8601's extended form has +09:00.
    std::string iso = text;
    // In 2001-02-03T04:05:06+0900, 24 characters long, the colon goes in at index 22.
    if (iso.size() >= 5) iso.insert(iso.size() - 2, ":");
    return iso;
}
