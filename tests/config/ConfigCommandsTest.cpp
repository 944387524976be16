/*
 * Replays command text appended to a small configuration tree and compares an outline of the
 * resulting tree with the expected one. Each input is the tree's text followed by commands ended
 * with semicolons, loaded as one buffer. Malformed commands quietly end the replay, while errors
 * raised by the tree itself leave the load as exceptions; in both cases the effect of earlier
 * commands stays. The first two tests cover the quiet cases through Loaded, the last one calls
 * LoadFromBuffer directly to catch the exceptions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestSupport.h"

namespace {

// Ends with a line break, so commands can be appended directly and start on a line of their own.
const char* const kTreeWithHistory = "[TOP] {\r\n  [History] {\r\n  }\r\n}\r\n";

TEST(ConfigCommands, WorkedExampleStepByStep) {
    // The C++ literals add a level of escaping: P:\\\\Backups here is P:\\Backups in the file,
    // which the command reader turns into P:\Backups. The raw strings on the right show the final
    // value.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"CREATE [/TOP/History/Work] ;", "[TOP]{[History]{[Work]{}}}"},
        {"ASSIGN </TOP/History/Work/Dest> \"P:\\\\Backups\" ;", R"([TOP]{[History]{[Work]{<Dest>"P:\Backups"}}})"},
        {"CREATE </TOP/History/Work/Time> \"3\" ;", R"([TOP]{[History]{[Work]{<Dest>"P:\Backups" <Time>"3"}}})"},
        {"CATVAL </TOP/History/Work/Dest> \"\\\\Old\" ;",
         R"([TOP]{[History]{[Work]{<Dest>"P:\Backups\Old" <Time>"3"}}})"},
        {"EXCHGV [/TOP/History/Work] 0 1 ;", R"([TOP]{[History]{[Work]{<Time>"3" <Dest>"P:\Backups\Old"}}})"},
        {"RENAME [/TOP/History/Work] [Home] ;", R"([TOP]{[History]{[Home]{<Time>"3" <Dest>"P:\Backups\Old"}}})"},
        {"REMOVE </TOP/History/Home/Dest> ;", R"([TOP]{[History]{[Home]{<Time>"3"}}})"},
    };
    std::string bytes = kTreeWithHistory;
    for (const auto& [line, outline] : steps) {
        SCOPED_TRACE(line);
        // The buffer grows and is loaded again from the start at each step, so every outline is
        // the result of all commands so far, and a wrong step also shows in the later ones.
        bytes += line + "\r\n";
        EXPECT_EQ(Outline(*Loaded(bytes)->Root()), outline);
    }
}

TEST(ConfigCommands, CommandForms) {
    struct Case {
        const char* what;
        // A std::string rather than a char pointer, so that the tree's text can be joined to it
        // with +.
        std::string commands;
        const char* outline;
    };
    // Paths without a leading slash start at TOP. Many cases end with a further CREATE as a probe:
    // its element appears only if the replay went on. In "number eats the semicolon" the swap is
    // done, but reading 1 also takes the semicolon, so the command lacks its end and [B] is never
    // made; hence the space in "1 ;" elsewhere. In the Shift-JIS case the second byte, 0x5C, is
    // also the backslash and must not be read as one.
    const Case cases[] = {
        {"no commands", "", "[TOP]{[History]{}}"},
        {"words in any case", "create [A]; CrEaTe <A/v> \"1\";", R"([TOP]{[History]{} [A]{<v>"1"}})"},
        {"word directly followed by its argument", "CREATE[A];ASSIGN<A/v>\"1\";", R"([TOP]{[History]{} [A]{<v>"1"}})"},
        {"ASSIGN with brackets makes an element", "ASSIGN [/TOP/History/New];", "[TOP]{[History]{[New]{}}}"},
        {"CREATE overwrites an existing value", "CREATE <v> \"1\"; CREATE <v> \"2\";", R"([TOP]{<v>"2" [History]{}})"},
        {"CATVAL creates a missing value", "CATVAL <A/v> \"x\";", R"([TOP]{[History]{} [A]{<v>"x"}})"},
        {"RENAME creates a missing element", "RENAME [A/B] [C];", "[TOP]{[History]{} [A]{[C]{}}}"},
        {"RENAME of a value", "RENAME <A/v> <w>;", R"([TOP]{[History]{} [A]{<w>""}})"},
        {"new caption is not a path", "RENAME [History] [x/y!];", "[TOP]{[x/y!]{}}"},
        {"REMOVE of a missing path does nothing", "REMOVE [Nope]; REMOVE <History/v>; CREATE [A];",
         "[TOP]{[History]{} [A]{}}"},
        {"EXCHGE of a missing path does nothing", "EXCHGE [Nope] 5 9 ; CREATE [A];", "[TOP]{[History]{} [A]{}}"},
        {"EXCHGE swaps children", "CREATE [A]; EXCHGE [/TOP] 1 0 ;", "[TOP]{[A]{} [History]{}}"},
        {"unknown word is skipped", "NOPE!! ; CREATE [A];", "[TOP]{[History]{} [A]{}}"},
        {"path naming nothing still reads its arguments", "CREATE <A//v> \"x\"; CREATE <B/> \"y\"; CREATE [C];",
         "[TOP]{[History]{} [A]{} [B]{} [C]{}}"},
        {"comments between commands", "# first\nCREATE # the path\n [A] # done\n ; CREATE [B];",
         "[TOP]{[History]{} [A]{} [B]{}}"},
        {"escapes and Shift-JIS in arguments", "CREATE <\x95\x5C> \"a\\tb\";", "[TOP]{<\x95\x5C>\"a\tb\" [History]{}}"},
        {"only one quoted text", "CREATE <v> \"a\" \"b\"; CREATE [A];", R"([TOP]{<v>"a" [History]{}})"},
        {"missing opening byte ends the replay", "CREATE [A]; CREATE v; CREATE [B];", "[TOP]{[History]{} [A]{}}"},
        {"missing quote applies nothing", "CREATE [A]; CREATE <v> 1; CREATE [B];", "[TOP]{[History]{} [A]{}}"},
        {"RENAME needs the same bracket twice", "RENAME [History] <x>; CREATE [B];", "[TOP]{[History]{}}"},
        {"CATVAL refuses brackets", "CATVAL [A] \"x\"; CREATE [B];", "[TOP]{[History]{}}"},
        {"missing semicolon ends the replay", "CREATE [A] CREATE [B];", "[TOP]{[History]{} [A]{}}"},
        {"number eats the semicolon", "CREATE [A]; EXCHGE [/TOP] 0 1; CREATE [B];", "[TOP]{[A]{} [History]{}}"},
        {"a second semicolon goes on", "CREATE [A]; EXCHGE [/TOP] 0 1;; CREATE [B];", "[TOP]{[A]{} [History]{} [B]{}}"},
        {"number without digits is 0", "CREATE <a> \"\"; CREATE <b> \"\"; EXCHGV [/TOP] x 1 ;",
         R"([TOP]{<b>"" <a>"" [History]{}})"},
        {"end inside an argument applies it", "CREATE <A/v> \"tail", R"([TOP]{[History]{} [A]{<v>"tail"}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Outline(*Loaded(kTreeWithHistory + c.commands)->Root()), c.outline);
    }
}

TEST(ConfigCommands, TreeErrorsEndTheLoadKeepingEarlierCommands) {
    const std::string base = std::string(kTreeWithHistory) + "CREATE [A];";
    const std::string range = SjisLiteral("TFastList:\n  インデックスの範囲が許される領域を超えています。");
    // One object serves all the loads, so each must start from the tree in its buffer; v and w
    // from a failed load may not turn up in the last outline.
    auto file = std::make_unique<TVELConfigFile>();

    // [History] already exists beside [A], so the rename fails. [A] keeps its caption and the
    // CREATE after the error is not run.
    ExpectRaises<Exception>([&] { file->LoadFromBuffer(base + "RENAME [A] [History]; CREATE [B];"); },
                            "TVELConfigElement: Caption 'History" + SjisLiteral("' が重複しています。"));
    EXPECT_EQ(Outline(*file->Root()), "[TOP]{[History]{} [A]{}}");

    ExpectRaises<Exception>([&] { file->LoadFromBuffer(base + "CREATE <v> \"\"; CREATE <w> \"\"; RENAME <w> <v>;"); },
                            "TVELConfigValue: Name `v" + SjisLiteral("' が重複しています。"));
    ExpectRaises<Exception>([&] { file->LoadFromBuffer(base + "REMOVE [/TOP];"); },
                            SjisLiteral("TVELConfigElement: Remove 親なしは、削除不可能です。"));
    // TOP has two children at this point, with indices 0 and 1, so 2 is the first one out of
    // range.
    ExpectRaises<EListError>([&] { file->LoadFromBuffer(base + "EXCHGE [/TOP] 0 2 ;"); }, range);
    // Twenty digits do not fit in 64 bits. The number must still end in the list's range error and
    // not wrap round to a valid index.
    ExpectRaises<EListError>([&] { file->LoadFromBuffer(base + "EXCHGV [/TOP] 99999999999999999999 0 ;"); }, range);
    ExpectRaises<ERangeError>([&] { file->LoadFromBuffer(base + "CREATE [B/x!];"); },
                              SjisLiteral("範囲チェックエラー"));
    // The exclamation mark is refused in a path, though RENAME takes it in a new caption. The
    // valid first part, [B], must not be left in the tree either.
    EXPECT_EQ(Outline(*file->Root()), "[TOP]{[History]{} [A]{}}");
}

}  // namespace
