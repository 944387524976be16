/*
 * Pins the text format from both sides: the bytes FormatConfigTree writes for a tree, and the tree
 * LoadFromBuffer makes of given bytes. BuildExampleTree and ExampleLines hold the same settings as
 * a tree and as bytes, and the first tests set one against the other. Trees are compared through
 * Outline, which keeps list order, so the order of the Add and Write calls counts. Later tests
 * turn to the cutting of texts, odd bytes, broken input, duplicates and extreme depth, often by
 * reading back what was just written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "config/ConfigWriter.h"

namespace {

// The tree of the format's worked example.
void BuildExampleTree(TVELConfigFile& file) {
    // The calls run in the order of the lines in ExampleLines, because the writer puts out values
    // and children in list order.
    TVELConfigElement* history = file.Root()->AddElement("History");
    history->WriteString("DestList", "P:\\Backups\r\nD:\\Old\r\n");
    history->WriteString("BackupTime", "3");
    history->WriteString("LastBackupHistory", SjisLiteral("（まだ、一度も実行していません。）"));
    TVELConfigElement* work = history->AddElement("Work");
    work->WriteString("Dest", "P:\\Backups");
    work->WriteInteger("Time", 3);
}

std::string ExampleLines() {
    const std::vector<std::string> lines = {
        "[TOP] {",
        "  [History] {",
        "    <DestList>",
        R"(      "P:\\Backups\r\n")",
        R"(      "D:\\Old\r\n")",
        R"(    <BackupTime> "3")",
        "    <LastBackupHistory> \"" + SjisLiteral("（まだ、一度も実行していません。）") + "\"",
        "    [Work] {",
        R"(      <Dest> "P:\\Backups")",
        R"(      <Time> "3")",
        "    }",
        "  }",
        "}",
    };
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

TEST(ConfigFormat, WorkedExampleIsWrittenByteForByteAndReadBack) {
    TVELConfigFile file;
    BuildExampleTree(file);
    const std::string written = FormatConfigTree(*file.Root());
    EXPECT_EQ(written, ExampleLines());
    EXPECT_EQ(Outline(*Loaded(written)->Root()), Outline(*file.Root()));
}

TEST(ConfigFormat, SameTreeWithoutBlanksWithCommentsAndSplitTexts) {
    TVELConfigFile file;
    BuildExampleTree(file);
    const std::string expected = Outline(*file.Root());
    const std::string history = SjisLiteral("（まだ、一度も実行していません。）");
    // Both lines of DestList sit in one quoted piece here. Cutting after each LF is only how the
    // writer lays a text out, not a need of the reader.
    EXPECT_EQ(Outline(*Loaded("[TOP]{[History]{<DestList>\"P:\\\\Backups\\r\\nD:\\\\Old\\r\\n\"<BackupTime>\"3\""
                              "<LastBackupHistory>\"" +
                              history + "\"[Work]{<Dest>\"P:\\\\Backups\"<Time>\"3\"}}}")
                           ->Root()),
              expected);
    // Comments stand between caption and brace, between name and text, and right behind a piece
    // without a blank. Adjacent pieces are joined: "P:", "\\Back", "ups\r\n" and "D:\\Old\r\n"
    // make up the DestList text again, and the empty piece before "3" adds nothing.
    EXPECT_EQ(Outline(*Loaded("# settings\n[TOP] # root\n{ [History] {\n"
                              "<DestList> \"P:\" \"\\\\Back\"#c\n\"ups\\r\\n\" \"D:\\\\Old\\r\\n\"\n"
                              "<BackupTime> # before the text\n \"3\" <LastBackupHistory> \"" +
                              history +
                              "\"\n"
                              "[Work] { <Dest> \"P:\\\\Backups\" <Time> \"\" \"3\" } } }\n")
                           ->Root()),
              expected);
}

TEST(ConfigFormat, TextsAreWrittenAsSpecifiedPieces) {
    struct Case {
        std::string text;
        std::string lines;  // what follows the value's name
    };
    // A text containing LF starts on the line below its name and is cut after each LF: "a\nb"
    // gives the pieces "a\n" and "b", while "a\n" gives one piece and no empty one behind it. The
    // case with a NUL passes explicit lengths, 3 and 8, since a plain literal would end at the
    // NUL. A lead byte without its trail byte gets a backslash in front.
    const Case cases[] = {
        {"", " \"\"\r\n"},
        {"say \"hi\"", " \"say \\\"hi\\\"\"\r\n"},
        {"a\nb", "\r\n    \"a\\n\"\r\n    \"b\"\r\n"},
        {"a\n", "\r\n    \"a\\n\"\r\n"},
        {"\n\n", "\r\n    \"\\n\"\r\n    \"\\n\"\r\n"},
        {"\x95\x5C", " \"\x95\x5C\"\r\n"},  // trail byte 0x5C stays unescaped
        {"\a\b\t\v\f\r\\<>[]", " \"\\a\\b\\t\\v\\f\\r\\\\<>[]\"\r\n"},
        {std::string("x\0y", 3), std::string(" \"x\0y\"\r\n", 8)},
        {"\x81", " \"\\\x81\"\r\n"},  // a lead byte without trail byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TVELConfigFile file;
        file.Root()->AddValue("v", c.text);
        EXPECT_EQ(FormatConfigTree(*file.Root()), "[TOP] {\r\n  <v>" + c.lines + "}\r\n");
    }
}

// Every byte value in every kind of string, including Shift-JIS characters
// whose trail byte is one of the closing bytes and lead bytes standing alone
// before them.
TEST(ConfigFormat, EveryByteRoundTripsInCaptionsNamesAndTexts) {
    std::string all;
    // The loop starts at 1 and NUL is added last, so the sample has all 256 values. Ascending
    // order also sets lead bytes directly before other bytes, such as 0x81 before 0x82.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    all += '\0';
    const std::vector<std::string> samples = {
        all,
        "\x95\x5C",          // 表
        "\x81\x5D",          // trail byte "]"
        "x\x81]",            // the lead byte and "]" form one character
        "\x81",              // lone lead byte at the end
        "\x81\x22\x81\x3E",  // lead bytes before '"' and '>'
        "\x81\r\n\x82",
        "[<\"quoted\">]",
    };
    // Each sample is used as caption, name and text in turn, because these end at different bytes:
    // "]", ">" and the quote.
    for (const std::string& sample : samples) {
        SCOPED_TRACE(testing::PrintToString(sample));
        TVELConfigFile file;
        file.Root()->SetCaption(sample);
        TVELConfigElement* child = file.Root()->AddElement(sample);
        child->AddValue(sample, sample);
        // Puts the sample directly before an LF, so a lone lead byte at its end meets the place
        // where the writer cuts the text.
        child->AddValue("multi", sample + "\n" + sample + "\n");
        const std::string written = FormatConfigTree(*file.Root());
        auto reloaded = Loaded(written);
        EXPECT_EQ(Outline(*reloaded->Root()), Outline(*file.Root()));
        // Writing the reloaded tree must give the same bytes again, so repeated load and save does
        // not change a file.
        EXPECT_EQ(FormatConfigTree(*reloaded->Root()), written);
    }
}

// Every malformed input loads; the load also says where a file that stops
// midway stopped, and says nothing of one that is merely odd.
TEST(ConfigFormat, TolerantGrammar) {
    using Ending = TVELConfigEnding;
    struct Case {
        const char* what;
        std::string bytes;
        const char* outline;
        Ending ending;
    };
    // An end inside quotes counts as InsideQuotedText, and an end elsewhere in an open element as
    // InsideElement; once the root is closed, only a command cut inside its quotes is not
    // Complete. In "value without text ends its element", the x closes E, so <b> goes to the root,
    // the next brace closes the root, and <c> comes too late. A value whose text was not reached
    // holds "(なし)". "XCREATE [A];" works because just the X is lost, whereas "CREATE [A];" loses
    // its C and is no command any more.
    const Case cases[] = {
        {"empty file", "", "[TOP]{}", Ending::Complete},
        {"blanks only", " \r\n\t# comment only", "[TOP]{}", Ending::Complete},
        {"other root caption", "[Settings] {}", "[Settings]{}", Ending::Complete},
        {"root without body", "[TOP] <a> \"1\"", "[TOP]{}", Ending::Complete},
        {"child without body", "[TOP] { [E] <a> \"1\" } ", "[TOP]{[E]{}}", Ending::Complete},
        {"value without text ends its element", "[TOP] { [E] { <a> x <b> \"2\" } <c> \"3\" }",
         "[TOP]{<b>\"2\" [E]{<a>\"(なし)\"}}", Ending::Complete},
        {"root value without text ends the root", "[TOP] { <a> x", "[TOP]{<a>\"(なし)\"}", Ending::Complete},
        {"stray bytes are skipped", "[TOP] { xyz <a> \"1\" ; 42 }", "[TOP]{<a>\"1\"}", Ending::Complete},
        {"end inside a string", "[TOP] { [E] { <a> \"ab", "[TOP]{[E]{<a>\"ab\"}}", Ending::InsideQuotedText},
        {"end right after the opening quote", "[TOP] { <a> \"", "[TOP]{<a>\"\"}", Ending::InsideQuotedText},
        {"end inside a later piece", "[TOP] { <a> \"x\" \"y", "[TOP]{<a>\"xy\"}", Ending::InsideQuotedText},
        {"end inside a name", "[TOP] { <a", "[TOP]{<a>\"(なし)\"}", Ending::InsideElement},
        {"end before a value's text", "[TOP] { [E] { <a> \"1\" <b>", "[TOP]{[E]{<a>\"1\" <b>\"(なし)\"}}",
         Ending::InsideElement},
        {"end before the root's text", "[TOP] { <a> ", "[TOP]{<a>\"(なし)\"}", Ending::InsideElement},
        {"end after a value", "[TOP] { [E] { <a> \"1\" ", "[TOP]{[E]{<a>\"1\"}}", Ending::InsideElement},
        {"end before the root's last brace", "[TOP] { [E] { } ", "[TOP]{[E]{}}", Ending::InsideElement},
        {"end after a child's header", "[TOP] { [E]", "[TOP]{[E]{}}", Ending::InsideElement},
        {"end after the root's header", "[TOP]", "[TOP]{}", Ending::InsideElement},
        {"end inside a caption", "[TO", "[TO]{}", Ending::InsideElement},
        {"end after a backslash", "[TOP] { <a> \"x\\", "[TOP]{<a>\"x\"}", Ending::InsideQuotedText},
        {"end after a backslash in a name", "[TOP] { <a\\", "[TOP]{<a>\"(なし)\"}", Ending::InsideElement},
        {"end inside a command's text", "[TOP]{} CREATE <a> \"x", "[TOP]{<a>\"x\"}", Ending::InsideQuotedText},
        {"end inside a command word", "[TOP]{} CREA", "[TOP]{}", Ending::Complete},
        {"comment to the end after the root", "[TOP]{} # no line end", "[TOP]{}", Ending::Complete},
        {"raw CR LF in a text reads as LF", "[TOP]{<a>\"x\r\ny\rz\"}", "[TOP]{<a>\"x\ny\rz\"}", Ending::Complete},
        {"LF line ends", "[TOP] {\n  <a> \"1\"\n}\n", "[TOP]{<a>\"1\"}", Ending::Complete},
        {"a lone CR is a stray byte, not a blank", "[TOP]\r{<a>\"1\"}", "[TOP]{}", Ending::Complete},
        {"a lone CR between pieces ends the text", "[TOP]{<a>\"1\"\r\"2\"}", "[TOP]{<a>\"1\"}", Ending::Complete},
        {"escapes of other bytes", "[T\\O\\P]{<\\a\\q> \"\\\"\\x\"}", "[TOP]{<\aq>\"\"x\"}", Ending::Complete},
        {"value and child alike", "[TOP]{<a>\"1\" [a]{<a>\"2\"}}", "[TOP]{<a>\"1\" [a]{<a>\"2\"}}", Ending::Complete},
        {"first byte not [ is lost before the commands", "XCREATE [A];", "[TOP]{[A]{}}", Ending::Complete},
        {"first byte not [ consumed from a command word", "CREATE [A];", "[TOP]{}", Ending::Complete},
    };
    auto file = std::make_unique<TVELConfigFile>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string expected = c.outline;
        // "(なし)" is written in UTF-8 here and stored in Shift-JIS.
        const std::string none = "(なし)";
        // Only the first occurrence is converted, so an outline in the table may hold this text
        // once at most.
        if (auto at = expected.find(none); at != std::string::npos)
            expected.replace(at, none.size(), SjisLiteral(none));
        // One file object for all: each load must say where its own bytes ended.
        file->LoadFromBuffer(c.bytes);
        EXPECT_EQ(Outline(*file->Root()), expected);
        EXPECT_EQ(file->LoadEnding(), c.ending);
    }
}

TEST(ConfigFormat, DuplicatesInTheFileEndTheLoadKeepingWhatWasRead) {
    auto file = std::make_unique<TVELConfigFile>();
    // The second A raises when its caption is set. By then the child is already in the list under
    // the working caption --VELCFG_E--, and it stays there; <late> is not reached.
    ExpectRaises<Exception>([&] { file->LoadFromBuffer("[TOP]{<x>\"1\"[A]{}[B]{}[A]{<late>\"\"}}"); },
                            "TVELConfigElement: Caption 'A" + SjisLiteral("' が重複しています。"));
    EXPECT_EQ(Outline(*file->Root()), "[TOP]{<x>\"1\" [A]{} [B]{} [--VELCFG_E--]{}}");
    // Values behave likewise: the second v keeps its working name and the text "(なし)". The tree
    // left by the failed load above is gone.
    ExpectRaises<Exception>([&] { file->LoadFromBuffer("[TOP]{[A]{<v>\"1\" <v>\"2\"}}"); },
                            "TVELConfigValue: Name `v" + SjisLiteral("' が重複しています。"));
    EXPECT_EQ(Outline(*file->Root()), "[TOP]{[A]{<v>\"1\" <--VELCFG_V-->\"" + SjisLiteral("(なし)") + "\"}}");
}

TEST(ConfigFormat, LoadReplacesTheWholeTree) {
    TVELConfigFile file;
    file.Root()->AddValue("old", "1");
    file.Root()->SetCaption("Old");
    // Old and new settings are not merged: the value "old" goes, and the caption comes from the
    // file.
    file.LoadFromBuffer("[TOP]{<new>\"2\"}");
    EXPECT_EQ(Outline(*file.Root()), "[TOP]{<new>\"2\"}");
}

// A hostile file may nest far deeper than a recursive reader, writer or
// destructor could follow; beyond the indentation limit the lines stop
// growing but the tree still round-trips.
TEST(ConfigFormat, DeepNestingIsReadWrittenAndFreedWithoutRecursion) {
    constexpr int kDepth = 100000;
    std::string bytes;
    // None of the elements is closed, so the load also has to finish 100000 open levels when the
    // bytes run out.
    for (int i = 0; i < kDepth; ++i) bytes += "[a]{";
    bytes += "<leaf>\"1\"";
    auto file = Loaded(bytes);
    const TVELConfigElement* element = file->Root();
    int depth = 0;
    // Walks down in a loop, because Outline calls itself for each child and would need a stack
    // frame per level.
    while (element->ElementCount() == 1) {
        element = element->Elements(0);
        ++depth;
    }
    // The first "[a]{" is the root itself, where the walk starts, so 99999 steps remain.
    EXPECT_EQ(depth, kDepth - 1);
    EXPECT_EQ(element->ReadString("leaf", ""), "1");

    const std::string written = FormatConfigTree(*file->Root());
    std::size_t widestIndent = 0;
    // This relies on the last line ending with LF: find then gives its position, start becomes
    // size() and the loop ends.
    for (std::size_t start = 0; start < written.size(); start = written.find('\n', start) + 1) {
        widestIndent = std::max(widestIndent, written.find_first_not_of(' ', start) - start);
    }
    // 202 is the header cap of 200 plus 2 for the value, so at two spaces a level the indent stops
    // growing after 100 levels.
    EXPECT_EQ(widestIndent, 202u);  // the deepest value, two spaces inside its capped header
    // Compares the written bytes rather than outlines, again to keep the check free of recursion.
    EXPECT_EQ(FormatConfigTree(*Loaded(written)->Root()), written);
}

}  // namespace
