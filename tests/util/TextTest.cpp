/*
 * Checks the helpers that convert, search, compare and trim Shift-JIS text and turn it into file
 * names, along with a directory test on real files. Many cases use 表 and ソ, whose second byte
 * equals a backslash, or ア and ヂ, whose second bytes equal letters, because a plain byte scan
 * would misread them. The directory test creates its own temporary tree and removes it at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "util/Encoding.h"
#include "util/FileNames.h"
#include "util/Sjis.h"

namespace {

TEST(Encoding, ConvertsBothWaysExactly) {
    // The expected bytes are spelled out, so an error made equally in both directions cannot hide.
    EXPECT_EQ(Utf8ToSjis("表ソ"), std::string("\x95\x5c\x83\x5c"));
    EXPECT_EQ(SjisToUtf8("\x95\x5c\x83\x5c"), std::string("表ソ"));
    EXPECT_EQ(SjisToUtf8("\xb1\xba"), std::string("ｱｺ")) << "half-width katakana";
}

TEST(Encoding, RefusesWhatDoesNotComeBackTheSame) {
    EXPECT_FALSE(Utf8ToSjis("¥")) << "U+00A5 would come back as a backslash";
    EXPECT_FALSE(Utf8ToSjis("😀"));
    // 0xFF never occurs in UTF-8, so the input itself is malformed.
    EXPECT_FALSE(Utf8ToSjis("\xff"));
    EXPECT_FALSE(SjisToUtf8("\x81")) << "lead byte without its second byte";
    // SjisLiteral throws where the converter returns nothing, so a bad literal cannot pass
    // unnoticed.
    EXPECT_THROW(SjisLiteral("€"), std::logic_error);
}

TEST(TrimText, RemovesControlBytesAndBlanksAtBothEnds) {
    // The length is given because the text begins with a zero byte, which would otherwise end it
    // at once. The blank between a and b stays.
    EXPECT_EQ(TrimText(std::string("\0\t a b \r\n", 9)), "a b");
    EXPECT_EQ(TrimText("   "), "");
    EXPECT_EQ(TrimText(SjisLiteral(" 表 ")), SjisLiteral("表"));
}

TEST(FindLastSjisOf, FindsOnlySingleByteCharactersNeverASecondByte) {
    const struct {
        std::string text;
        std::size_t found;
    } cases[] = {
        {"src\\app\\main.cpp", 7},
        {"main.cpp", std::string::npos},
        {SjisLiteral("src\\表"), 3},  // 表 ends in the byte of a backslash
        {SjisLiteral("表"), std::string::npos},
        {SjisLiteral("表\\a"), 2},
        {SjisLiteral("a\\ｱ\\b"), 3},  // a half-width katakana is one byte
    };
    for (const auto& c : cases) EXPECT_EQ(FindLastSjisOf(c.text, "\\"), c.found) << c.text;
}

TEST(SameTextIgnoringAsciiCase, FoldsOnlySingleByteLettersAtCharacterBoundaries) {
    EXPECT_TRUE(SameTextIgnoringAsciiCase("Build.BCK", "build.bck"));
    EXPECT_TRUE(SameTextIgnoringAsciiCase(SjisLiteral("表a"), SjisLiteral("表A")));
    // These second bytes differ by 0x20, just as "A" and "a" do, and so do "@" and the backquote
    // below.
    EXPECT_FALSE(SameTextIgnoringAsciiCase(SjisLiteral("ア"), SjisLiteral("ヂ"))) << "83 41 and 83 61: second bytes";
    EXPECT_FALSE(SameTextIgnoringAsciiCase("a", "ab"));
    EXPECT_FALSE(SameTextIgnoringAsciiCase("@", "`")) << "only letters fold";
    EXPECT_TRUE(SameTextIgnoringAsciiCase("", ""));
}

TEST(MakeValidFileName, ReplacesForbiddenBytesAndKeepsDoubleByteCharacters) {
    EXPECT_EQ(MakeValidFileName("a/b:c"), "a_b_c");
    // The first eleven characters are each replaced by one underscore; "=" and "+" are allowed.
    EXPECT_EQ(MakeValidFileName("\\/:;,*?\"<>|=+"), "___________=+");
    EXPECT_EQ(MakeValidFileName("tab\there\x7f"), "tab_here_");
    EXPECT_EQ(MakeValidFileName("name "), "name ");
    EXPECT_EQ(MakeValidFileName(SjisLiteral("表ソ.txt")), SjisLiteral("表ソ.txt"));
    EXPECT_EQ(MakeValidFileName("\xb1\\"), "\xb1_") << "half-width katakana is not a lead byte";
    // Names are cut to 255 bytes.
    EXPECT_EQ(MakeValidFileName(std::string(300, 'a')), std::string(255, 'a'));
    EXPECT_EQ(MakeValidFileName(""), "");
}

TEST(IsExistingDirectory, NeedsAnExistingDirectoryWithANonEmptyLastComponent) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's directory.
    fs::path base = fs::temp_directory_path() / ("sorvane-isdir-" + std::to_string(::getpid()));
    fs::create_directories(base / "sub");
    std::ofstream(base / "file.txt") << "x";
    const std::string dir = base.string();
    EXPECT_TRUE(IsExistingDirectory(dir + "/sub"));
    EXPECT_TRUE(IsExistingDirectory(dir + "/sub/.."));
    // The directory exists, but the path ends in a slash and so has an empty last component; "/"
    // fails in the same way.
    EXPECT_FALSE(IsExistingDirectory(dir + "/sub/"));
    EXPECT_FALSE(IsExistingDirectory(dir + "/file.txt"));
    EXPECT_FALSE(IsExistingDirectory(dir + "/missing"));
    // The star is not expanded, although "sub" would fit it.
    EXPECT_FALSE(IsExistingDirectory(dir + "/s*"));
    EXPECT_FALSE(IsExistingDirectory("/"));
    EXPECT_FALSE(IsExistingDirectory(""));
    // The checks above use EXPECT, which carries on after a failure, so this cleanup is still
    // reached.
    fs::remove_all(base);
}

}  // namespace
