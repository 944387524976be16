#include "run/ArchiveList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ScratchDir.h"

namespace fs = std::filesystem;

namespace {

class ArchiveListTest : public testing::Test {
protected:
    std::string Folder() const { return scratch_.Sjis(); }
    fs::path Native(const char* name) const { return scratch_.Path() / name; }
    void Add(const char* name) const { WriteFile(Native(name), name); }

    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch_.Path())) names.insert(entry.path().filename());
        return names;
    }

private:
    TScratchDir scratch_;
};

TEST_F(ArchiveListTest, ListsVisibleRegularBckFilesByShiftJisBytes) {
    for (const char* name : {"040102 090000.bck", "040101 120000.bck", "a.b.bck", "B.bck", "a.bck", "漾.bck", "ｱ.bck",
                             ".040103 080000.bck", ".bck", "notes.txt", "x.BCK", "y.bck.old", "한국.bck"})
        Add(name);
    fs::create_directory(Native("dir.bck"));
    fs::create_symlink(Native("a.bck"), Native("link.bck"));

    // Byte order puts 'B' before 'a' and the half-width ｱ (B1) before 漾 (E0 40), unlike UTF-8.
    const std::vector<std::string> expected = {"040101 120000", "040102 090000", "B",       "a",
                                               "a.b",           Sjis("ｱ"),       Sjis("漾")};
    EXPECT_EQ(ListArchiveNames(Folder()), expected);
}

TEST_F(ArchiveListTest, AMissingFolderOrAPathWithoutNativeFormListsNothing) {
    EXPECT_TRUE(ListArchiveNames(Folder() + "/missing").empty());
    EXPECT_TRUE(ListArchiveNames("\x81").empty()) << "a path without native form";
}

TEST_F(ArchiveListTest, NewestDatedArchiveSkipsRenamedAndHiddenFiles) {
    EXPECT_EQ(NewestDatedArchive(Folder()), "");
    for (const char* name : {"261214 090000.bck", "261215 080000.bck", "261215 120000.bck", "zz.bck",
                             ".261216 000000.bck", "261216 000000.txt", "2612150 80000.bck"})
        Add(name);
    EXPECT_EQ(NewestDatedArchive(Folder()), "261215 120000");
}

TEST_F(ArchiveListTest, DeleteRemovesOnlyTheNamedArchive) {
    Add("a.bck");
    Add("a");
    EXPECT_TRUE(DeleteArchive(Folder(), "a"));
    EXPECT_EQ(Files(), (std::set<std::string>{"a"}));
    EXPECT_FALSE(DeleteArchive(Folder(), "a")) << "already gone";
}

TEST_F(ArchiveListTest, RenameNeverReplacesAndRefusesNamesThatAreNoFileName) {
    struct Case {
        const char* name;
        std::string newName;
        bool renamed;
    };
    const Case cases[] = {
        {"Japanese", Sjis("表 before"), true}, {"TakenByAHiddenFile", ".x", false},
        {"TakenByAnotherArchive", "b", false}, {"Empty", "", false},
        {"WithASeparator", "sub/c", false},    {"WithoutNativeForm", "\x87\x90", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(Native(""))) fs::remove_all(entry.path());
        for (const char* name : {"a.bck", "b.bck", ".x.bck"}) Add(name);
        fs::create_directory(Native("sub"));

        EXPECT_EQ(RenameArchive(Folder(), "a", c.newName), c.renamed);
        std::set<std::string> expected = {"b.bck", ".x.bck", "sub"};
        expected.insert(c.renamed ? Utf8(c.newName) + ".bck" : "a.bck");
        EXPECT_EQ(Files(), expected);
        EXPECT_EQ(ReadFile(Native("b.bck")), "b.bck") << "the taken name keeps its content";
    }
}

}  // namespace
