// Reads the configuration file's bytes one at a time, as the file was read in
// text mode: a CR LF pair arrives as one LF. The scanner never reads past the
// end of its buffer; the end is reported as kEnd, again and again. It remembers
// whether a read has met the end and whether the end cut a string short, so
// that the readers can tell a complete file from one that stops midway.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ConfigScanner {
public:
    static constexpr int kEnd = -1;

    explicit ConfigScanner(std::string_view bytes) : FBytes(bytes) {}

    // The next byte (0-255) or kEnd, without consuming it.
    int Peek() const;
    int Get();
    // Skips spaces, tabs, line breaks (LF, CR LF) and "#" comments that run to
    // the end of their line.
    void SkipBlanks();
    // Reads a string up to its closing byte, undoing the backslash pairs and
    // keeping Shift-JIS characters whole; the end of the bytes also ends it.
    std::string ReadString(char closing);
    // An unsigned decimal number after blanks; the byte that ends it is
    // consumed. No digits read as 0; numbers too large for a position read as
    // the largest position.
    int32_t ReadNumber();

    // True once Get has returned kEnd (a Peek at the end does not count).
    bool ReachedEnd() const { return FReachedEnd; }
    // The closing byte of the first string that the end of the bytes ended
    // instead of its closing byte, or 0 when no string was cut short.
    char CutStringClosing() const { return FCutStringClosing; }

private:
    std::size_t NextLength() const;

    std::string_view FBytes;
    std::size_t FPos = 0;
    bool FReachedEnd = false;
    char FCutStringClosing = 0;
};
