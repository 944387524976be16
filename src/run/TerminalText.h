// Texts on their way to a terminal or a script, from either program. Names come from archives and
// folders that anyone may have made, so a control character in them is
// written as \xNN and can never move the cursor, clear the screen or change
// the terminal's state; the same goes for a byte that forms no character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Shift-JIS to UTF-8 with the control characters escaped, except those in
// `keep` (line feeds by default, for texts of several lines).
std::string ForTerminal(std::string_view sjis, std::string_view keep = "\n");
// The same on one line: each line break a blank.
std::string OneLineForTerminal(std::string_view sjis);

// UTF-8 with its control characters escaped, except those in `keep`.
std::string EscapeControls(std::string_view utf8, std::string_view keep = "");

// A JSON string literal, quotes included, of a UTF-8 text.
std::string JsonString(std::string_view utf8);

// A FILETIME as ISO 8601 local time with its offset: 2001-02-03T04:05:06+09:00.
std::string IsoLocalTime(uint64_t filetime);
