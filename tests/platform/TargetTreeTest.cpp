#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "ScratchDir.h"
#include "platform/TargetTree.h"
#include "platform/WorkFile.h"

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

// A file that keeps what its name holds takes a free name only: a name taken
// before it is made refuses it, and one taken while it is written wins.
TEST(TargetTree, AFileThatKeepsTakenNamesReplacesNothing) {
    TScratchDir dir;
    const fs::path& root = dir.Path();
    WriteFile(root / "mine.txt", "mine");
    fs::create_symlink(root / "nowhere", root / "dangling");
    TTargetTree tree(root);
    for (const char* name : {"mine.txt", "dangling"}) {
        SCOPED_TRACE(name);
        const TTargetFile refused = tree.CreateFile({name}, TTakenName::Keep);
        EXPECT_FALSE(refused.IsOpen());
        EXPECT_TRUE(refused.NameTaken());
    }
    EXPECT_FALSE(tree.CreateFile({"mine.txt"}).NameTaken()) << "only a file that keeps names tells it";

    TTargetFile late = tree.CreateFile({"sub", "late.txt"}, TTakenName::Keep);
    ASSERT_TRUE(late.IsOpen());
    ASSERT_TRUE(late.Handle().WriteAll("restored", 8));
    WriteFile(root / "sub" / "late.txt", "theirs");
    EXPECT_FALSE(late.Commit());
    EXPECT_TRUE(late.NameTaken());
    EXPECT_EQ(ReadFile(root / "sub" / "late.txt"), "theirs");
    EXPECT_EQ(Names(root / "sub"), std::vector<std::string>{"late.txt"}) << "no temporaries";

    TTargetFile free = tree.CreateFile({"sub", "free.txt"}, TTakenName::Keep);
    ASSERT_TRUE(free.IsOpen());
    ASSERT_TRUE(free.Handle().WriteAll("restored", 8));
    EXPECT_TRUE(free.Commit());
    EXPECT_FALSE(free.NameTaken());
    EXPECT_EQ(ReadFile(root / "sub" / "free.txt"), "restored");
    EXPECT_EQ(ReadFile(root / "mine.txt"), "mine");
}

// A folder the tree made holds only what it wrote there, so no name is looked
// at before a file takes it: the rename itself must still refuse a folder.
TEST(TargetTree, InAFolderItMadeAFileTakesNoFolderAndLeavesNothing) {
    TScratchDir dir;
    const fs::path root = dir.Path() / "new";
    TTargetTree tree(root);
    ASSERT_TRUE(Restore(tree, {"a", "b.txt"}, "inside"));
    EXPECT_FALSE(Restore(tree, {"a"}, "a file over the folder"));
    EXPECT_EQ(ReadFile(root / "a" / "b.txt"), "inside");
    EXPECT_EQ(Names(root), std::vector<std::string>{"a"}) << "no temporaries";
    // A second file of one name replaces the first, as in a folder that was there.
    ASSERT_TRUE(Restore(tree, {"a", "b.txt"}, "again"));
    EXPECT_EQ(ReadFile(root / "a" / "b.txt"), "again");
    EXPECT_EQ(Names(root / "a"), std::vector<std::string>{"b.txt"});
}

TEST(TargetTree, LongestNameStillGetsATemporaryBesideIt) {
    TScratchDir dir;
    TTargetTree tree(dir.Path());
    const std::string name(255, 'n');
    ASSERT_TRUE(Restore(tree, {name}, "long"));
    EXPECT_EQ(ReadFile(dir.Path() / name), "long");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{name});
}

// A restore killed mid-way leaves its work files; the next restore into a
// folder removes them as it first writes there. A name is ours only as a work
// file is named: a dot, the final name, ".sorvane-" and six ASCII letters or
// digits. The mark is what tells it from a user's hidden file of the shape
// ".NAME.XXXXXX" (".notes.txt.backup"), which no restore may take for its
// own; and of the names that are ours, only regular files no live handle
// holds locked go.
TEST(TargetTree, AbandonedWorkFilesGoAsARestoreFirstWritesIntoTheirFolder) {
    TScratchDir dir;
    const fs::path& root = dir.Path();
    const std::vector<std::string> abandoned = {".f.txt.sorvane-L0IaIw", ".other.sorvane-Ab12Cd", ". .sorvane-000000"};
    const std::vector<std::string> usersOwn = {
        ".f.txt.L0IaIw",           // the shape without the mark
        ".notes.txt.backup",       //
        ".f.txt.sorvane-Ab12C",    // five letters
        ".f.txt.sorvane-Ab-2Cd",   // not a letter or digit
        ".f.txt.sorvane-Ab12Cde",  // seven
        "f.txt.sorvane-Ab12Cd",    // not hidden
        ".sorvane-Ab12Cd",         // no final name
        ".f.txt.Sorvane-Ab12Cd",   //
    };
    TTargetTree other(root / "target");
    TTargetFile live = other.CreateFile({"live.txt"});  // another restore, still writing
    ASSERT_TRUE(live.IsOpen());
    for (const std::string& name : abandoned) WriteFile(root / "target" / name, "in part");
    for (const std::string& name : usersOwn) WriteFile(root / "target" / name, "the user's");
    fs::create_directories(root / "target" / ".dir.sorvane-Ab12Cd");
    WriteFile(root / "elsewhere" / ".g.sorvane-Ab12Cd", "a link leads here");
    fs::create_symlink(root / "elsewhere" / ".g.sorvane-Ab12Cd", root / "target" / ".g.sorvane-Ab12Cd");
    WriteFile(root / "target" / "untouched" / ".h.sorvane-Ab12Cd", "a folder the restore does not write");
    WriteFile(root / "target" / ".held.sorvane-Ab12Cd", "locked by a live process");
    TFileHandle holder = OpenForReading(root / "target" / ".held.sorvane-Ab12Cd");
    ASSERT_EQ(holder.TryLock(), LockResult::Locked);

    TTargetTree tree(root / "target");
    ASSERT_TRUE(Restore(tree, {"f.txt"}, "whole"));
    std::vector<std::string> expected = usersOwn;
    for (const char* name : {".dir.sorvane-Ab12Cd", ".g.sorvane-Ab12Cd", "untouched", ".held.sorvane-Ab12Cd", "f.txt"})
        expected.push_back(name);
    std::vector<std::string> names;
    for (const std::string& name : Names(root / "target"))
        if (!name.starts_with(".live.txt.")) names.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Names(root / "target" / "untouched"), std::vector<std::string>{".h.sorvane-Ab12Cd"});
    EXPECT_EQ(Names(root / "elsewhere"), std::vector<std::string>{".g.sorvane-Ab12Cd"});
    ASSERT_TRUE(live.Handle().WriteAll("live", 4));
    EXPECT_TRUE(live.Commit()) << "the live restore's work file is untouched";
    EXPECT_EQ(ReadFile(root / "target" / "live.txt"), "live");

    holder.Close();
    ASSERT_TRUE(Restore(tree, {"f.txt"}, "again"));
    EXPECT_TRUE(fs::exists(root / "target" / ".held.sorvane-Ab12Cd")) << "each folder is swept once per restore";
    TTargetTree next(root / "target");
    ASSERT_TRUE(Restore(next, {"f.txt"}, "next"));
    EXPECT_FALSE(fs::exists(root / "target" / ".held.sorvane-Ab12Cd")) << "its holder is gone";
}

// The name a restore writes under is a work file's, so the backup and the
// next restore know it; a long name is shortened to fit.
TEST(TargetTree, WorkFilesAreNamedAsWorkFiles) {
    TScratchDir dir;
    TTargetTree tree(dir.Path());
    for (const std::string& name : {std::string("f.txt"), std::string(255, 'n')}) {
        TTargetFile file = tree.CreateFile({name});
        ASSERT_TRUE(file.IsOpen());
        const std::vector<std::string> names = Names(dir.Path());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_LE(names[0].size(), 255u);
        EXPECT_EQ(FinalNameOfWorkFile(names[0]), name.substr(0, names[0].size() - 16));
    }
}

}  // namespace
