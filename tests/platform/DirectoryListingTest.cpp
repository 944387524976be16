#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "ScratchDir.h"
#include "platform/DirectoryListing.h"

namespace fs = std::filesystem;

namespace {

TEST(ListOrder, FoldsAsciiLettersOnlyThenPutsPrefixesAndCapitalsFirst) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    const Case cases[] = {
        {"a", "B", true},
        {"B", "a", false},
        {"A", "a", true},  // equal without case: bytes decide
        {"a", "A", false},
        {"AB", "ab", true},
        {"ab", "AB", false},
        {"b", "ab", false},
        {"a", "ab", true},  // a prefix comes first
        {"ab", "a", false},
        {"Ab", "a", false},
        {"z", "_", true},  // letters fold to capitals, which sort before "_"
        {"_", "Z", false},
        {"[", "a", false},
        {"Z", "\x81\x40", true},  // bytes compare unsigned
        {"\xE8", "\x81", false},
        {"\xE0"
         "a",
         "\xC0"
         "b",
         false},  // no folding outside ASCII
        {"", "a", true},
        {"a", "a", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.a << "\" < \"" << c.b << '"');
        EXPECT_EQ(ListOrderLess(c.a, c.b), c.less);
    }
}

TEST(DirectoryListing, IsInListOrderAndKnowsItsKinds) {
    TScratchDir dir;
    const fs::path& root = dir.Path();
    for (const char* name : {"b", "A", "a", "_x", "Z", "\xE8\xA1\xA8"}) WriteFile(root / name, "");
    fs::create_directories(root / "dir");
    fs::create_symlink(root / "b", root / "link");
    fs::create_symlink(root / "dir", root / "linkdir");
    fs::create_symlink(root / "none", root / "dangling");
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);

    auto entries = ListDirectory(root);
    ASSERT_TRUE(entries);
    std::vector<std::string> names;
    for (const auto& entry : *entries) names.push_back(entry.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b", "dangling", "dir", "fifo", "link", "linkdir", "Z", "_x",
                                               "\xE8\xA1\xA8"}));
    auto kind = [&](const std::string& name) {
        for (const auto& entry : *entries)
            if (entry.Name == name) return std::make_pair(entry.Kind, entry.IsLink);
        return std::make_pair(EntryKind::Other, false);
    };
    EXPECT_EQ(kind("b"), std::make_pair(EntryKind::File, false));
    EXPECT_EQ(kind("dir"), std::make_pair(EntryKind::Directory, false));
    EXPECT_EQ(kind("link"), std::make_pair(EntryKind::File, true));
    EXPECT_EQ(kind("linkdir"), std::make_pair(EntryKind::Directory, true));
    EXPECT_EQ(kind("dangling"), std::make_pair(EntryKind::Other, true));
    EXPECT_EQ(kind("fifo"), std::make_pair(EntryKind::Other, false));
    EXPECT_FALSE(ListDirectory(root / "missing"));
}

TEST(DirectoryListing, ALinkToADirectoryHasTheDirectorysId) {
    TScratchDir dir;
    fs::create_directories(dir.Path() / "a" / "b");
    fs::create_symlink(dir.Path() / "a", dir.Path() / "a" / "b" / "up");
    WriteFile(dir.Path() / "file", "");

    auto a = DirectoryIdOf(dir.Path() / "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(DirectoryIdOf(dir.Path() / "a" / "b" / "up"), a);
    EXPECT_NE(DirectoryIdOf(dir.Path() / "a" / "b"), a);
    EXPECT_FALSE(DirectoryIdOf(dir.Path() / "file"));
    EXPECT_FALSE(DirectoryIdOf(dir.Path() / "missing"));
}

}  // namespace
