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

struct FolderCase {
    const char* folder;  // UTF-8, converted to Shift-JIS
    const char* mask;
    bool matches;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << '"' << c.folder << "\" vs \"" << c.mask << '"'; }

class FolderMaskTable : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderMaskTable, MatchesTheWholeFolderName) {
    const FolderCase& c = GetParam();
    EXPECT_EQ(MatchFolderMaskList(SjisLiteral(c.folder), SjisLiteral(c.mask)), c.matches)
        << c.folder << " vs " << c.mask;
}

// 表 is 95 5C and ソ 83 5C: their second byte is the code of "\". ア is 83 41
// and ヂ 83 61: their second bytes are the codes of "A" and "a".
INSTANTIATE_TEST_SUITE_P(
    Examples, FolderMaskTable,
    ::testing::Values(
        // the name is matched whole, dots and all
        FolderCase{".git", ".git/", true}, FolderCase{".git", ".git\\", true}, FolderCase{".GIT", ".git/", true},
        FolderCase{"mirror.git", ".git/", false}, FolderCase{"git", ".git/", false},
        FolderCase{"node_modules", "node_modules\\", true}, FolderCase{"NODE_MODULES", "node_modules/", true},
        FolderCase{"node_modules.bak", "node_modules\\", false}, FolderCase{"build2", "build\\", false},
        FolderCase{"src.old", "src/", false},
        // "*" takes any run of characters, dots included
        FolderCase{"mirror.git", "*.git/", true}, FolderCase{".git", "*.git/", true},
        FolderCase{"mirror.git.old", "*.git/", false}, FolderCase{"build", "build*/", true},
        FolderCase{"build.out", "build*/", true}, FolderCase{"rebuild", "build*/", false},
        FolderCase{"build", "bui*\\", true}, FolderCase{"anything", "*/", true},
        // a later part of the name may have to take what an earlier try took
        FolderCase{"abxbc", "a*bc/", true}, FolderCase{"aXbYbZc", "a*b*c/", true},
        FolderCase{"aXbYcZ", "a*b*c/", false}, FolderCase{"abcbd", "a*b*c/", false}, FolderCase{"ab", "a*b*/", true},
        FolderCase{"a", "a*?/", false},
        // "?" takes one whole character
        FolderCase{"表", "?/", true}, FolderCase{"表x", "?/", false}, FolderCase{"表x", "??\\", true},
        FolderCase{"x表", "x?\\", true}, FolderCase{"ソ表ソ表x", "*表x/", true},
        // a double-byte character is compared whole: its second byte is never "\" or a letter alone
        FolderCase{"表", "表\\", true}, FolderCase{"表", "ソ\\", false}, FolderCase{"表", "?\\/", false},
        FolderCase{"表", "*\\/", false}, FolderCase{"ア", "ヂ/", false}, FolderCase{"ア", "?A/", false},
        FolderCase{"ア", "*a/", false}, FolderCase{"表a", "*A/", true}),
    // ".git" vs "*.git/": Dot_git_vs_Star_git_Slash
    [](const auto& info) { return TestName(info.param.folder) + "_vs_" + TestName(info.param.mask); });

TEST(FolderMasks, NameFoldersWhenTheyEndWithASeparator) {
    struct Case {
        const char* folder;
        std::string list;
        bool folderMatches;
    };
    const Case cases[] = {
        {"node_modules", "*.obj;node_modules\\", true},
        {"src", "*.obj;build\\", false},
        {"src", "\\", false},  // a separator alone names nothing
        {"x", "x", false},     // a file mask never names a folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchFolderMaskList(c.folder, c.list), c.folderMatches) << c.folder << " " << c.list;
    EXPECT_FALSE(IsFolderMask(SjisLiteral("表"))) << "the trail byte 0x5C of 表 is no separator";
    EXPECT_FALSE(MatchMaskList("build", "build\\")) << "a file named like a folder mask is not matched by it";
    EXPECT_FALSE(MatchMaskList(".x", "\\")) << "the old reading of a mask ending in a separator is gone";
    EXPECT_TRUE(MatchMaskList("a.obj", "build\\;*.obj"));
}

TEST(MatchPathOrMaskList, PathsNameAFileOrAFolderAndMasksTheFilesOwnName) {
    struct Case {
        std::string name;  // an archive name, Shift-JIS
        std::string list;
        bool matches;
    };
    const Case cases[] = {
        {"src\\app\\main.cpp", "src/app/", true},
        {"src\\app\\main.cpp", "src/app", true},
        {"src\\app\\main.cpp", "src\\app\\main.cpp", true},
        {"src\\application\\main.cpp", "src/app", false},  // a whole part, not its beginning
        {"src\\app\\main.cpp", "app/", false},             // from the archive's top
        {"src\\app\\main.cpp", "SRC/app/", false},         // byte for byte
        {"src\\app\\main.cpp", "*.cpp", true},             // a mask takes the file's own name
        {"src\\app\\main.cpp", "main.cpp", true},
        {"src\\app\\main.cpp", "*.h;src/app/main.cpp", true},
        {"src\\app\\main.cpp", "/", false},  // a separator alone names nothing
        {SjisLiteral("表\\ソ.txt"), SjisLiteral("表/"), true},
        {SjisLiteral("表\\ソ.txt"), SjisLiteral("表"), false},  // its second byte 0x5C is no separator: a mask
        {SjisLiteral("表\\ソ.txt"), SjisLiteral("ソ.txt"), true},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchPathOrMaskList(c.name, c.list), c.matches) << c.name << " " << c.list;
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
