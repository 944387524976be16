/*
 * Turns the file's bytes into the blanks, strings and numbers the configuration readers ask for.
 * Peek and Get both rest on NextLength, so a CR LF pair is seen and passed as one step. Besides
 * Get, only SkipBlanks moves FPos, to jump over a comment.
 */
#include "config/ConfigScanner.h"

#include <limits>

#include "config/ConfigEscapes.h"

std::size_t ConfigScanner::NextLength() const {
    if (FPos + 1 < FBytes.size() && FBytes[FPos] == '\r' && FBytes[FPos + 1] == '\n') return 2;
    return FPos < FBytes.size() ? 1 : 0;
}

int ConfigScanner::Peek() const {
    switch (NextLength()) {
        case 0:
            return kEnd;
        case 2:
            return '\n';
        default:
            return static_cast<unsigned char>(FBytes[FPos]);
    }
}

int ConfigScanner::Get() {
    int byte = Peek();
    if (byte == kEnd) FReachedEnd = true;
    FPos += NextLength();
    return byte;
}

// A CR counts as a blank only as the first byte of a CR LF pair, which Peek
// reads as one LF; a lone CR is an ordinary byte.
void ConfigScanner::SkipBlanks() {
    for (int byte = Peek(); byte != kEnd; byte = Peek()) {
        if (byte == ' ' || byte == '\t' || byte == '\n') {
            Get();
        } else if (byte == '#') {
            std::size_t lineEnd = FBytes.find('\n', FPos);
            // A comment that runs to the end of the bytes leaves FReachedEnd unset, as no Get met
            // the end.
            FPos = lineEnd == std::string_view::npos ? FBytes.size() : lineEnd + 1;
        } else {
            return;
        }
    }
}

std::string ConfigScanner::ReadString(char closing) {
    std::string text;
    for (;;) {
        int byte = Get();
        if (byte == static_cast<unsigned char>(closing)) return text;
        if (byte == kEnd) break;
        if (byte == '\\') {
            int escaped = Get();
            if (escaped == kEnd) break;
            text += UnescapeByte(static_cast<char>(escaped));
        } else {
            text += static_cast<char>(byte);
            int next = Peek();
            // A Shift-JIS trail byte can equal a backslash or "]", so it is taken along with its
            // lead byte before the loop could read it as an escape or the closing byte.
            if (IsSjisLeadByte(static_cast<unsigned char>(byte)) && next != kEnd &&
                IsSjisTrailByte(static_cast<unsigned char>(next))) {
                text += static_cast<char>(Get());
            }
        }
    }
    if (FCutStringClosing == 0) FCutStringClosing = closing;
    return text;
}

int32_t ConfigScanner::ReadNumber() {
    SkipBlanks();
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    int32_t number = 0;
    int byte = Get();
    for (; byte >= '0' && byte <= '9'; byte = Get()) {
        int digit = byte - '0';
        // Tests before multiplying, so nothing overflows: at 214748364 a digit 7 still fits, while
        // 8 gives the largest value, which further digits keep.
        number = number > (kLargest - digit) / 10 ? kLargest : number * 10 + digit;
    }
    return number;
}
