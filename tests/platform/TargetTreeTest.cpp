#include <gtest/gtest.h>

#include <filesystem>

#include "ScratchDir.h"
#include "platform/TargetTree.h"

namespace fs = std::filesystem;

namespace {

TEST(TargetTree, MakesDirectoriesButFollowsNoLinks) {
    TScratchDir dir;
    const fs::path& root = dir.Path();
    TTargetTree tree(root / "target");
    fs::create_directories(root / "target");
    TFileHandle file = tree.CreateFile({"a", "b", "c", "f.txt"});
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.WriteAll("x", 1));
    file.Close();
    EXPECT_EQ(ReadFile(root / "target" / "a" / "b" / "c" / "f.txt"), "x");

    fs::create_directories(root / "outside");
    fs::create_symlink(root / "outside", root / "target" / "a" / "link");
    fs::create_symlink(root / "outside" / "f.txt", root / "target" / "leaf.txt");
    EXPECT_FALSE(tree.CreateFile({"a", "link", "f.txt"}).IsOpen());
    EXPECT_FALSE(tree.CreateFile({"leaf.txt"}).IsOpen());
    EXPECT_TRUE(fs::is_empty(root / "outside"));
}

TEST(TargetTree, MissingRootIsMadeWithTheFirstFileOnly) {
    TScratchDir dir;
    const fs::path root = dir.Path() / "new" / "target";
    { TTargetTree unused(root); }
    EXPECT_FALSE(fs::exists(dir.Path() / "new")) << "no file, no folder";
    TTargetTree tree(root);
    EXPECT_TRUE(tree.CreateFile({"f.txt"}).IsOpen());
    EXPECT_TRUE(fs::is_regular_file(root / "f.txt"));
}

}  // namespace
