// Texts for a terminal: whatever a name holds, nothing reaches the terminal
// that could move the cursor or change its state.
#include "run/TerminalText.h"

#include <gtest/gtest.h>

#include "util/Encoding.h"

namespace {

TEST(TerminalText, ControlCharactersAreWrittenOutAndLineBreaksKeptOrJoined) {
    struct Case {
        std::string sjis;
        std::string multiLine;  // ForTerminal, line feeds kept
        std::string oneLine;    // OneLineForTerminal
    };
    const Case cases[] = {
        {"plain", "plain", "plain"},
        {"esc\x1b[31mred", "esc\\x1b[31mred", "esc\\x1b[31mred"},
        {"two\r\nlines", "two\\x0d\nlines", "two  lines"},
        {"tab\there", "tab\\x09here", "tab\\x09here"},
        {SjisLiteral("表\nソ"), "表\nソ", "表 ソ"},  // trail bytes 0x5C stay part of their characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.multiLine);
        EXPECT_EQ(ForTerminal(c.sjis), c.multiLine);
        EXPECT_EQ(OneLineForTerminal(c.sjis), c.oneLine);
    }
}

}  // namespace
