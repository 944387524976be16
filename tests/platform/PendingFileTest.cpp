/*
 * Checks files that are written under a temporary name and take their final one on commit. Each
 * test creates a pending file, writes through its handle, commits or abandons it, and then
 * compares the names, contents and modes left in a scratch directory. The three kinds of target
 * differ in what happens to a name already in use: Update writes on behalf of the existing file,
 * Replace takes its name, Keep refuses. The last test covers temporaries whose writer is gone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "ScratchDir.h"
#include "platform/PendingFile.h"
#include "platform/WorkFile.h"

namespace fs = std::filesystem;

namespace {

// Directory iteration has no defined order, so the names are sorted to make them comparable with a
// literal list. Listing all of them is how the tests notice a leftover temporary.
std::vector<std::string> Names(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Commits bytes to path; false when either step fails.
bool Save(const fs::path& path, PendingTarget target, const std::string& bytes) {
    TPendingFile pending;
    // The steps stop at the first failure, so nothing is committed after an incomplete write.
    return pending.Create(path, target) && pending.Handle().WriteAll(bytes.data(), bytes.size()) && pending.Commit();
}

// stat follows links, so this is the mode of the file a link leads to. The mask drops the file
// type and keeps the permission, set-id and sticky bits.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Fixes the umask at 022, since the modes expected below depend on it, and puts the old one back
// because it belongs to the whole process.
class PendingFile : public testing::Test {
protected:
    void SetUp() override { oldMask_ = umask(022); }
    void TearDown() override { umask(oldMask_); }

    // Must be declared before root_, which refers to the path inside it: members are initialized
    // in order of declaration.
    TScratchDir dir_;
    const fs::path& root_ = dir_.Path();

private:
    mode_t oldMask_ = 0;
};

TEST_F(PendingFile, AppearsOnlyWhenCommitted) {
    fs::path final = root_ / "x.bck";
    {
        TPendingFile pending;
        ASSERT_TRUE(pending.Create(final));
        ASSERT_TRUE(pending.Handle().WriteAll("abc", 3));
        EXPECT_FALSE(fs::exists(final));
        std::vector<std::string> names = Names(root_);
        ASSERT_EQ(names.size(), 1u);
        // The temporary's name carries the final name, which is how a later clean-up can tell
        // whose it was.
        EXPECT_EQ(FinalNameOfWorkFile(names[0]), "x.bck") << names[0];
    }
    EXPECT_TRUE(fs::is_empty(root_));

    WriteFile(final, "older archive of the same second");
    TPendingFile pending;
    ASSERT_TRUE(pending.Create(final));
    ASSERT_TRUE(pending.Handle().WriteAll("abc", 3));
    ASSERT_TRUE(pending.Commit());
    EXPECT_EQ(ReadFile(final), "abc");
    EXPECT_EQ(Names(root_), std::vector<std::string>{"x.bck"});
}

TEST_F(PendingFile, UpdateKeepsTheModeOfTheFileItReplaces) {
    struct Case {
        PendingTarget target;
        bool existing;
        mode_t mode;
    };
    // 0644 is what an ordinary new file gets: 0666 without the bits of umask 022. Only an Update
    // that finds a file takes over its mode, here 0640.
    const Case cases[] = {
        {PendingTarget::Update, true, 0640},
        {PendingTarget::Update, false, 0644},
        {PendingTarget::Replace, true, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "update " << (c.target == PendingTarget::Update) << " existing "
                                        << c.existing);
        fs::path path = root_ / "settings.cfg";
        // The pass before leaves its file behind. Removing it gives the case without an existing
        // file a free name; for a missing file this is no error.
        fs::remove(path);
        if (c.existing) {
            WriteFile(path, "old");
            ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        }
        ASSERT_TRUE(Save(path, c.target, "new"));
        EXPECT_EQ(ReadFile(path), "new");
        EXPECT_EQ(ModeOf(path), c.mode);
    }
}

TEST_F(PendingFile, UpdateWritesThroughALinkThatReplaceReplaces) {
    for (PendingTarget target : {PendingTarget::Update, PendingTarget::Replace}) {
        bool update = target == PendingTarget::Update;
        SCOPED_TRACE(update ? "update" : "replace");
        WriteFile(root_ / "real.cfg", "old");
        fs::remove(root_ / "link.cfg");
        fs::create_symlink("real.cfg", root_ / "link.cfg");
        ASSERT_TRUE(Save(root_ / "link.cfg", target, "new"));
        // Update leaves the link in place and changes real.cfg behind it. Replace puts a regular
        // file where the link was, so real.cfg still reads "old".
        EXPECT_EQ(fs::is_symlink(root_ / "link.cfg"), update);
        EXPECT_EQ(ReadFile(root_ / "real.cfg"), update ? "new" : "old");
        EXPECT_EQ(ReadFile(root_ / "link.cfg"), "new");
        EXPECT_EQ(Names(root_), (std::vector<std::string>{"link.cfg", "real.cfg"}));
    }
}

TEST_F(PendingFile, UpdateRefusesWhatCouldNotBeWrittenInPlace) {
    fs::create_directory(root_ / "folder");
    WriteFile(root_ / "read-only.cfg", "kept");
    ASSERT_EQ(chmod((root_ / "read-only.cfg").c_str(), 0444), 0);
    // A directory, a file whose parent is missing, and a path that ends in a slash and so names no
    // file.
    std::vector<fs::path> refused = {root_ / "folder", root_ / "missing" / "x.cfg", root_ / "folder" / ""};
    if (geteuid() != 0) refused.push_back(root_ / "read-only.cfg");  // root may write anything
    for (const fs::path& path : refused) {
        SCOPED_TRACE(path);
        TPendingFile pending;
        EXPECT_FALSE(pending.Create(path, PendingTarget::Update));
        // A commit after a failed Create has to fail too, rather than report success for a file
        // that was not made.
        EXPECT_FALSE(pending.Commit());
    }
    EXPECT_EQ(Names(root_), (std::vector<std::string>{"folder", "read-only.cfg"}));
    EXPECT_TRUE(fs::is_empty(root_ / "folder"));
    EXPECT_EQ(ReadFile(root_ / "read-only.cfg"), "kept");
}

TEST_F(PendingFile, KeepNeverReplacesAndIsReadableByItsOwnerOnly) {
    WriteFile(root_ / "x.bck", "an archive of the same second");
    TPendingFile pending;
    ASSERT_TRUE(pending.Create(root_ / "x.bck", PendingTarget::Keep));
    ASSERT_TRUE(pending.Handle().WriteAll("new", 3));
    // A taken name does not end the pending file: its bytes stay under the temporary name, so the
    // caller can try another, as with y.bck below.
    EXPECT_EQ(pending.CommitAs(root_ / "x.bck"), RenameResult::TargetExists);
    EXPECT_EQ(ReadFile(root_ / "x.bck"), "an archive of the same second");
    EXPECT_TRUE(fs::exists(pending.TemporaryPath())) << "still pending for another name";
    EXPECT_EQ(pending.CommitAs(root_ / "y.bck"), RenameResult::Renamed);
    EXPECT_EQ(ReadFile(root_ / "y.bck"), "new");
    EXPECT_EQ(ModeOf(root_ / "y.bck"), 0600u) << "an archive holds copies of private files";
    EXPECT_EQ(Names(root_), (std::vector<std::string>{"x.bck", "y.bck"}));

    // Commit has no other name to offer, so here a taken name is final. The object is still alive
    // when the names are compared, so Commit itself must have removed the temporary.
    TPendingFile taken;
    ASSERT_TRUE(taken.Create(root_ / "x.bck", PendingTarget::Keep));
    EXPECT_FALSE(taken.Commit());
    EXPECT_EQ(Names(root_), (std::vector<std::string>{"x.bck", "y.bck"})) << "a failed commit leaves nothing";
}

TEST_F(PendingFile, AbandonedTemporariesGoLiveOnesAndOtherFilesStay) {
    TPendingFile live;
    ASSERT_TRUE(live.Create(root_ / "live.bck", PendingTarget::Keep));
    const std::string liveName = live.TemporaryPath().filename();
    // Each of these misses one condition for removal: the exact shape of the name, or a final name
    // that isArchive accepts.
    const std::vector<std::string> kept = {
        ".b.bck.Ab12C",   // five letters
        ".b.bck.Ab-2Cd",  // not a letter or digit
        "b.bck.Ab12Cd",   // not hidden
        ".b.cfg.Ab12Cd",  // a final name the caller does not claim
        ".b.cfg.sorvane-Ab12Cd",
        ".bck.Ab12Cd",  // no final name at all
        ".notes",       //
        "260101 000000.bck",
    };
    for (const std::string& name : kept) WriteFile(root_ / name, "kept");
    WriteFile(root_ / ".a.bck.Ab12Cd", "abandoned by an earlier version");
    WriteFile(root_ / ".e.bck.sorvane-Ab12Cd", "abandoned");
    WriteFile(root_ / "elsewhere" / ".a.bck.Zz99zz", "abandoned, but a link leads here");
    // This name and the directory's below fit the pattern and end in .bck before the suffix, yet
    // both must stay: only regular files go, and a link is not followed to see whether it leads to
    // one.
    fs::create_symlink("elsewhere/.a.bck.Zz99zz", root_ / ".c.bck.Zz99zz");
    fs::create_directory(root_ / ".d.bck.Ab12Cd");

    auto isArchive = [](std::string_view name) { return name.ends_with(".bck"); };
    // The two removed are .a.bck.Ab12Cd and .e.bck.sorvane-Ab12Cd, so temporaries with and without
    // the mark are recognized. live.bck is an accepted final name as well; its temporary stays
    // because its writer still holds it.
    EXPECT_EQ(RemoveAbandonedPendingFiles(TDirectoryHandle::Open(root_), isArchive), 2);
    std::vector<std::string> expected = kept;
    for (const char* name : {".c.bck.Zz99zz", ".d.bck.Ab12Cd", "elsewhere"}) expected.push_back(name);
    expected.push_back(liveName);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(root_), expected);
    EXPECT_TRUE(live.Commit()) << "the live one is untouched";
}

}  // namespace
