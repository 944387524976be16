/*
 * Checks the conversion between native UTF-8 paths and the Shift-JIS names of archive records,
 * which separate folders by backslashes. Towards the archive, a name is converted whole or refused
 * with a reason; in the other direction it is split into parts, and whatever is no plain relative
 * path is refused. Separate lossy forms serve display and mask matching.
 */
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "archive/ArchiveNames.h"

namespace {

TEST(ArchiveNames, NativeNamesBecomeShiftJisWithBackslashes) {
    struct Case {
        std::string native;
        NameProblem problem;
        std::string archive;
    };
    // 表 is 95 5C and ソ is 83 5C, so bytes equal to a backslash stand right beside a real
    // separator. A refused name leaves the output empty.
    const Case cases[] = {
        {"a.txt", NameProblem::None, "a.txt"},
        {"src/a.txt", NameProblem::None, "src\\a.txt"},
        {"表/ソ.txt", NameProblem::None, "\x95\x5C\\\x83\x5C.txt"},
        {"semi;colon/x", NameProblem::None, "semi;colon\\x"},
        {"back\\slash.txt", NameProblem::Backslash, ""},
        {"euro\xE2\x82\xAC.txt", NameProblem::NotShiftJis, ""},
        {"bad\xFF.txt", NameProblem::NotShiftJis, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.native);
        std::string archive;
        EXPECT_EQ(ToArchiveName(c.native, archive), c.problem);
        EXPECT_EQ(archive, c.archive);
    }
}

TEST(ArchiveNames, UnconvertibleCharactersAreShownAndMaskedVisibly) {
    // A character without a Shift-JIS form is shown by its code point, and a byte that is no UTF-8
    // by its value. For masks such a character becomes one question mark, however many bytes it
    // has.
    EXPECT_EQ(DisplayName("a\xE2\x82\xAC\xF0\x9F\x98\x80\xFF表"), "a<U+20AC><U+1F600><xFF>" + SjisLiteral("表"));
    EXPECT_EQ(MaskName("a\xE2\x82\xAC.cpp"), "a?.cpp");
    EXPECT_EQ(MaskName("表.cpp"), SjisLiteral("表.cpp"));
}

TEST(ArchiveNames, SplitsOnlyAtRealSeparators) {
    auto parts = SplitArchiveName(SjisLiteral("表\\ソース\\a.txt"));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->Sjis, (std::vector<std::string>{SjisLiteral("表"), SjisLiteral("ソース"), "a.txt"}));
    EXPECT_EQ(parts->Native, (std::vector<std::string>{"表", "ソース", "a.txt"}));

    // Besides empty parts, dot parts and a slash, the last two are broken Shift-JIS: a pair
    // without a character, and a lead byte at the end with no second byte.
    for (std::string bad : {"", "\\a", "a\\", "a\\\\b", ".", "..", "a\\.\\b", "a\\..\\b", "a/b", "\x85\x40", "a\x81"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(SplitArchiveName(bad));
    }
    for (std::string good : {"...", "..a", ".hidden", "a b\\c"}) EXPECT_TRUE(SplitArchiveName(good)) << good;
}

}  // namespace
