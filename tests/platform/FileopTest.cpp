/*
 * Exercises file operations on a real directory: copying, time stamps, listing, scratch files,
 * files that appear on commit, and directory trees written without following links. The fixture's
 * tests build what they need under Root(), call one operation and read the disk back, so a
 * returned success has to match what is there. Where temporaries or links are involved, the
 * directory is also checked for anything left behind or written elsewhere. The time conversion
 * test needs no files.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "ArchiveTestSupport.h"
#include "platform/Fileop.h"

namespace {

TEST(FileTime, ConvertsBetweenUnixAndFiletime) {
    struct Case {
        int64_t seconds;
        int64_t nanoseconds;
        uint64_t ticks;
    };
    const Case cases[] = {
        {0, 0, 116444736000000000ULL},
        {1, 500, 116444736010000005ULL},
        {-1, 0, 116444735990000000ULL},
        {-11644473600, 0, 0},
        {1083502466, 123456700, 127279760661234567ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(FileTimeFromUnix(c.seconds, c.nanoseconds), c.ticks);
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        UnixFromFileTime(c.ticks, seconds, nanoseconds);
        EXPECT_EQ(seconds, c.seconds);
        EXPECT_EQ(nanoseconds, c.nanoseconds);
    }
    // One second before 1601 would be a negative tick count, so it clamps to 0. This has no way
    // back to the input and stays out of the table.
    EXPECT_EQ(FileTimeFromUnix(-11644473601, 0), 0u);
    // Far-future times (a file system may hold them) stay at the largest representable second.
    for (int64_t seconds : {int64_t{99999999999999}, INT64_MAX}) {
        uint64_t ticks = FileTimeFromUnix(seconds, 0);
        EXPECT_GT(ticks, FileTimeFromUnix(1700000000, 0));
        int64_t back = 0;
        int64_t nanoseconds = 0;
        UnixFromFileTime(ticks, back, nanoseconds);
        EXPECT_GT(back, int64_t{900000000000});
    }
}

class Fileop : public TArchiveTest {};

TEST_F(Fileop, ShellCopyFileCreatesMissingDirectoriesAndReplaces) {
    WriteFile(Root() / "src.txt", "first");
    // None of a, b and c exists yet, so the first copy has to make all three. The second copy
    // finds its target present and must overwrite it.
    fs::path target = Root() / "a" / "b" / "c" / "copy.txt";
    ASSERT_TRUE(ShellCopyFile(target, Root() / "src.txt"));
    EXPECT_EQ(ReadFile(target), "first");
    WriteFile(Root() / "src.txt", "second");
    ASSERT_TRUE(ShellCopyFile(target, Root() / "src.txt"));
    EXPECT_EQ(ReadFile(target), "second");
    EXPECT_FALSE(ShellCopyFile(Root() / "x.txt", Root() / "missing.txt"));
}

TEST_F(Fileop, FileTimesRoundTrip) {
    fs::path file = Root() / "t.txt";
    WriteFile(file, "x");
    // 100 ns is one tick and 999999900 ns is 9999999 ticks, so the equality checks below need the
    // full tick resolution to survive. A file system with coarser time stamps would fail them.
    TFileTimes set{0, FileTimeFromUnix(1000000000, 100), FileTimeFromUnix(1500000000, 999999900)};
    ASSERT_TRUE(SetFileTimes(file, set));
    TFileTimes got;
    ASSERT_TRUE(GetFileTimes(file, got));
    EXPECT_EQ(got.LastAccess, set.LastAccess);
    EXPECT_EQ(got.LastWrite, set.LastWrite);
    // The 0 passed as creation time must not be read back as such; a real time is expected here.
    EXPECT_NE(got.Creation, 0u);
    EXPECT_FALSE(GetFileTimes(Root() / "missing", got));
    EXPECT_FALSE(SetFileTimes(Root() / "missing", set));
}

TEST_F(Fileop, ListingIsSortedLikeWindowsAndKnowsItsKinds) {
    for (const char* name : {"b", "A", "a", "_x", "Z", "\xE8\xA1\xA8"}) WriteFile(Root() / name, "");
    fs::create_directories(Root() / "dir");
    fs::create_symlink(Root() / "b", Root() / "link");
    fs::create_symlink(Root() / "dir", Root() / "linkdir");
    fs::create_symlink(Root() / "none", Root() / "dangling");
    ASSERT_EQ(mkfifo((Root() / "fifo").c_str(), 0600), 0);

    auto entries = ListDirectory(Root());
    ASSERT_TRUE(entries);
    std::vector<std::string> names;
    for (const auto& entry : *entries) names.push_back(entry.Name);
    // Letters compare without regard to case, and "A" goes before "a" when nothing else differs.
    // "_x" after "Z" shows that the folding is to upper case: '_' is 0x5F, above 'Z' (0x5A) but
    // below 'z' (0x7A). The name of non-ASCII bytes comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b", "dangling", "dir", "fifo", "link", "linkdir", "Z", "_x",
                                               "\xE8\xA1\xA8"}));
    // An unknown name yields the same pair as the fifo, so it is the comparison of names above
    // that proves the fifo was listed.
    auto kind = [&](const std::string& name) {
        for (const auto& entry : *entries)
            if (entry.Name == name) return std::make_pair(entry.Kind, entry.IsLink);
        return std::make_pair(EntryKind::Other, false);
    };
    EXPECT_EQ(kind("b"), std::make_pair(EntryKind::File, false));
    EXPECT_EQ(kind("dir"), std::make_pair(EntryKind::Directory, false));
    // A link reports the kind of what it leads to, with IsLink set beside it. The dangling one
    // leads to nothing and so counts as Other.
    EXPECT_EQ(kind("link"), std::make_pair(EntryKind::File, true));
    EXPECT_EQ(kind("linkdir"), std::make_pair(EntryKind::Directory, true));
    EXPECT_EQ(kind("dangling"), std::make_pair(EntryKind::Other, true));
    EXPECT_EQ(kind("fifo"), std::make_pair(EntryKind::Other, false));
    EXPECT_FALSE(ListDirectory(Root() / "missing"));
}

TEST_F(Fileop, ScratchFileFollowsTempAndLeavesNothing) {
    const char* saved = getenv("TEMP");
    // The text is copied because a later setenv may invalidate the pointer getenv returned. saved
    // itself serves from then on just to tell an unset variable from an empty one.
    std::string previous = saved ? saved : "";
    setenv("TEMP", (Root() / "missing").c_str(), 1);
    EXPECT_EQ(OpenScratchFile(), nullptr);

    fs::create_directories(Root() / "scratch");
    setenv("TEMP", (Root() / "scratch").c_str(), 1);
    std::FILE* scratch = OpenScratchFile();
    ASSERT_NE(scratch, nullptr);
    std::fputs("packed", scratch);
    std::rewind(scratch);
    // Two zero bytes remain after the six that are read, so the text is terminated for the string
    // comparison.
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, 6, scratch), 6u);
    EXPECT_STREQ(text, "packed");
    CloseScratchFile(scratch);
    EXPECT_TRUE(fs::is_empty(Root() / "scratch"));
    if (saved)
        setenv("TEMP", previous.c_str(), 1);
    else
        unsetenv("TEMP");
}

TEST_F(Fileop, PendingFileAppearsOnlyWhenCommitted) {
    fs::path final = Root() / "x.bck";
    {
        TPendingFile pending;
        ASSERT_TRUE(pending.Create(final));
        ASSERT_TRUE(pending.Handle().WriteAll("abc", 3));
        EXPECT_FALSE(fs::exists(final));
    }
    // Leaving the scope without a commit has to remove the temporary as well, not merely keep the
    // final name free.
    EXPECT_TRUE(fs::is_empty(Root()));

    WriteFile(final, "older archive of the same second");
    TPendingFile pending;
    ASSERT_TRUE(pending.Create(final));
    ASSERT_TRUE(pending.Handle().WriteAll("abc", 3));
    ASSERT_TRUE(pending.Commit());
    EXPECT_EQ(ReadFile(final), "abc");
    // One entry means that the temporary was renamed or removed, and that the older archive was
    // not kept under another name.
    EXPECT_EQ(std::distance(fs::directory_iterator(Root()), fs::directory_iterator()), 1);
}

TEST_F(Fileop, TargetTreeMakesDirectoriesButFollowsNoLinks) {
    TTargetTree tree(Root() / "target");
    fs::create_directories(Root() / "target");
    TFileHandle file = tree.CreateFile({"a", "b", "c", "f.txt"});
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.WriteAll("x", 1));
    file.Close();
    EXPECT_EQ(ReadFile(Root() / "target" / "a" / "b" / "c" / "f.txt"), "x");

    fs::create_directories(Root() / "outside");
    fs::create_symlink(Root() / "outside", Root() / "target" / "a" / "link");
    // The link's target does not exist, so opening the leaf through it would create outside/f.txt.
    // The emptiness check below would show that.
    fs::create_symlink(Root() / "outside" / "f.txt", Root() / "target" / "leaf.txt");
    EXPECT_FALSE(tree.CreateFile({"a", "link", "f.txt"}).IsOpen());
    EXPECT_FALSE(tree.CreateFile({"leaf.txt"}).IsOpen());
    EXPECT_TRUE(fs::is_empty(Root() / "outside"));
}

}  // namespace
