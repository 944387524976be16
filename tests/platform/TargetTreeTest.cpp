#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "ScratchDir.h"
#include "platform/TargetTree.h"

namespace fs = std::filesystem;

namespace {

// Every name in a directory, sorted.
std::vector<std::string> Names(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool Restore(TTargetTree& tree, const std::vector<std::string>& components, const std::string& content) {
    TTargetFile file = tree.CreateFile(components);
    return file.IsOpen() && file.Handle().WriteAll(content.data(), content.size()) && file.Commit();
}

TEST(TargetTree, MakesDirectoriesButFollowsNoLinks) {
    TScratchDir dir;
    const fs::path& root = dir.Path();
    TTargetTree tree(root / "target");
    fs::create_directories(root / "target");
    ASSERT_TRUE(Restore(tree, {"a", "b", "c", "f.txt"}, "x"));
    EXPECT_EQ(ReadFile(root / "target" / "a" / "b" / "c" / "f.txt"), "x");

    fs::create_directories(root / "outside");
    fs::create_symlink(root / "outside", root / "target" / "a" / "link");
    fs::create_symlink(root / "outside" / "f.txt", root / "target" / "leaf.txt");
    EXPECT_FALSE(tree.CreateFile({"a", "link", "f.txt"}).IsOpen());
    EXPECT_FALSE(tree.CreateFile({"leaf.txt"}).IsOpen());
    EXPECT_TRUE(fs::is_empty(root / "outside"));
    EXPECT_TRUE(fs::is_symlink(root / "target" / "leaf.txt"));
}

TEST(TargetTree, MissingRootIsMadeWithTheFirstFileOnly) {
    TScratchDir dir;
    const fs::path root = dir.Path() / "new" / "target";
    { TTargetTree unused(root); }
    EXPECT_FALSE(fs::exists(dir.Path() / "new")) << "no file, no folder";
    TTargetTree tree(root);
    EXPECT_TRUE(tree.CreateFile({"f.txt"}).IsOpen());
    EXPECT_TRUE(fs::is_directory(root));
}

TEST(TargetTree, UnfinishedFileNeverReplacesTheOldOneAndLeavesNothing) {
    TScratchDir dir;
    const fs::path& root = dir.Path();
    WriteFile(root / "f.txt", "old");
    TTargetTree tree(root);
    {
        TTargetFile file = tree.CreateFile({"f.txt"});
        ASSERT_TRUE(file.IsOpen());
        ASSERT_TRUE(file.Handle().WriteAll("new, in part", 12));
        EXPECT_EQ(ReadFile(root / "f.txt"), "old");
        ASSERT_EQ(Names(root).size(), 2u) << "written beside its place";
        EXPECT_TRUE(Names(root)[0].starts_with(".f.txt."));
    }
    EXPECT_EQ(ReadFile(root / "f.txt"), "old");
    EXPECT_EQ(Names(root), std::vector<std::string>{"f.txt"});

    TTargetFile file = tree.CreateFile({"f.txt"});
    ASSERT_TRUE(file.IsOpen());
    file.Discard();
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(Names(root), std::vector<std::string>{"f.txt"});
}

TEST(TargetTree, CommittedFileReplacesTheNameNotWhatItLinksTo) {
    TScratchDir dir;
    const fs::path& root = dir.Path();
    WriteFile(root / "outside.txt", "untouched");
    fs::create_directories(root / "target");
    fs::create_hard_link(root / "outside.txt", root / "target" / "shared.txt");
    TTargetTree tree(root / "target");
    ASSERT_TRUE(Restore(tree, {"shared.txt"}, "restored"));
    EXPECT_EQ(ReadFile(root / "target" / "shared.txt"), "restored");
    EXPECT_EQ(ReadFile(root / "outside.txt"), "untouched");
    EXPECT_EQ(Names(root / "target"), std::vector<std::string>{"shared.txt"});
}

TEST(TargetTree, NamesThatMayNotBeReplacedAreRefused) {
    TScratchDir dir;
    const fs::path& root = dir.Path();
    fs::create_directories(root / "folder");
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
    std::vector<std::string> refused = {"folder", "fifo"};
    if (geteuid() != 0) {  // root may write anything
        WriteFile(root / "read-only.txt", "kept");
        fs::permissions(root / "read-only.txt", fs::perms::owner_read);
        refused.push_back("read-only.txt");
    }
    TTargetTree tree(root);
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(tree.CreateFile({name}).IsOpen());
    }
    EXPECT_EQ(Names(root).size(), refused.size()) << "no temporaries";
}

TEST(TargetTree, LongestNameStillGetsATemporaryBesideIt) {
    TScratchDir dir;
    TTargetTree tree(dir.Path());
    const std::string name(255, 'n');
    ASSERT_TRUE(Restore(tree, {name}, "long"));
    EXPECT_EQ(ReadFile(dir.Path() / name), "long");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{name});
}

}  // namespace
