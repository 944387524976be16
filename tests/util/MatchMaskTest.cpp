#include "util/MatchMask.h"

#include <gtest/gtest.h>

#include <ostream>

#include "TestNames.h"
#include "util/Encoding.h"

namespace {

struct MaskCase {
    const char* mask;
    const char* name;  // UTF-8, converted to Shift-JIS
    bool matches;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << '"' << c.mask << "\" vs \"" << c.name << '"'; }

class MatchMaskTable : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MatchMaskTable, MatchesAsTheMatcherDefines) {
    const MaskCase& c = GetParam();
    EXPECT_EQ(MatchMask(SjisLiteral(c.name), SjisLiteral(c.mask)), c.matches) << c.mask << " vs " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Examples, MatchMaskTable,
                         ::testing::Values(MaskCase{"*.cpp", "main.cpp", true}, MaskCase{"*.cpp", "MAIN.CPP", true},
                                           MaskCase{"*.c", "main.cpp", false}, MaskCase{"*.*", "Makefile", true},
                                           MaskCase{"Makefile", "Makefile", true},
                                           MaskCase{"Makefile", "Makefile.bak", true}, MaskCase{"*.c", "a.b.c", true},
                                           MaskCase{"*.tar.gz", "x.gz", true}, MaskCase{"a*z.c", "abc.c", true},
                                           MaskCase{"abc*.txt", "abc.txt", true}, MaskCase{"ab?.txt", "ab.txt", false},
                                           MaskCase{"x.?", "x.hh", false}, MaskCase{"*.*", ".cvsignore", true},
                                           MaskCase{"*.~*", "foo.~cpp", true}, MaskCase{"*dcr", "x.cpp", true},
                                           MaskCase{"?b.txt", "あb.txt", true},
                                           // empty mask: base empty, extension "*"
                                           MaskCase{"", ".cvsignore", true}, MaskCase{"", "a.c", false},
                                           MaskCase{".", "anything.at.all", true},
                                           // double-byte characters compare byte for byte, in step after "?"
                                           MaskCase{"表.txt", "表.txt", true}, MaskCase{"表.txt", "ソ.txt", false},
                                           MaskCase{"?ソ.c", "表ソ.c", true}, MaskCase{"?x.c", "表ソ.c", false},
                                           // the directory part of the name is ignored
                                           MaskCase{"*.h", "src\\x.h", true}, MaskCase{"x.h", "a/b/x.h", true}),
                         // "*.cpp" vs "main.cpp": Star_cpp_vs_main_cpp
                         [](const auto& info) {
                             return TestName(info.param.mask) + "_vs_" + TestName(info.param.name);
                         });

TEST(MatchMaskList, SplitsAtSemicolonsAndCommas) {
    EXPECT_TRUE(MatchMaskList("a.c", "*.cpp;*.c;*.h"));
    EXPECT_TRUE(MatchMaskList("a.c", "*.cpp,*.c"));
    EXPECT_FALSE(MatchMaskList("a.c", ""));
    EXPECT_FALSE(MatchMaskList("a.c", ";;,"));
    EXPECT_FALSE(MatchMaskList("a.c", " *.c")) << "spaces belong to the mask";
    EXPECT_TRUE(MatchMaskList("sub;dir.c", "*.c"));
}

TEST(MatchMaskList, EmptyMaskBeforeTheClosingSeparatorIsStillTried) {
    EXPECT_TRUE(MatchMaskList(".cvsignore", "*.cpp,"));
    EXPECT_TRUE(MatchMaskList(".cvsignore", "*.cpp;;*.h"));
    EXPECT_FALSE(MatchMaskList(".cvsignore", "*.cpp;"));
}

TEST(MatchMaskList, HasNoLengthLimit) {
    std::string list;
    for (int i = 0; i < 200; ++i) list += "*.x" + std::to_string(i) + ";";
    list += "*.last";
    EXPECT_TRUE(MatchMaskList("file.last", list));
}

TEST(FolderMasks, NameFoldersWhenTheyEndWithASeparator) {
    struct Case {
        const char* folder;
        std::string list;
        bool folderMatches;
    };
    const Case cases[] = {
        {"node_modules", "*.obj;node_modules\\", true},
        {"NODE_MODULES", "node_modules/", true},  // typed on Linux; case folds as for files
        {".git", ".git\\", true},
        {"build", "bui*\\", true},
        {"build2", "build\\", false},
        {"src", "*.obj;build\\", false},
        {"src", "\\", false},  // a separator alone names nothing
        {"x", "x", false},     // a file mask never names a folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchFolderMaskList(c.folder, c.list), c.folderMatches) << c.folder << " " << c.list;
    EXPECT_TRUE(MatchFolderMaskList(SjisLiteral("表"), SjisLiteral("表\\")));
    EXPECT_FALSE(IsFolderMask(SjisLiteral("表"))) << "the trail byte 0x5C of 表 is no separator";
    EXPECT_FALSE(MatchMaskList("build", "build\\")) << "a file named like a folder mask is not matched by it";
    EXPECT_FALSE(MatchMaskList(".x", "\\")) << "the old reading of a mask ending in a separator is gone";
    EXPECT_TRUE(MatchMaskList("a.obj", "build\\;*.obj"));
}

TEST(LastPos, SkipsSecondBytesOfDoubleByteCharacters) {
    EXPECT_EQ(LastPos(".", "a.b.c"), 4u);
    EXPECT_EQ(LastPos(".", "abc"), 0u);
    EXPECT_EQ(LastPos("\\", SjisLiteral("表")), 0u) << "0x5C trail byte is not a backslash";
    EXPECT_EQ(LastPos("\\", SjisLiteral("a\\表")), 2u);
    EXPECT_EQ(LastPos("ab", "xabyab"), 5u);
    EXPECT_EQ(LastPos("", "abc"), 0u);
}

}  // namespace
