#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "ScratchDir.h"
#include "platform/PendingFile.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Commits bytes to path; false when either step fails.
bool Save(const fs::path& path, PendingTarget target, const std::string& bytes) {
    TPendingFile pending;
    return pending.Create(path, target) && pending.Handle().WriteAll(bytes.data(), bytes.size()) && pending.Commit();
}

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class PendingFile : public testing::Test {
protected:
    void SetUp() override { oldMask_ = umask(022); }
    void TearDown() override { umask(oldMask_); }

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
        EXPECT_TRUE(names[0].starts_with(".x.bck.")) << names[0];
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
    const Case cases[] = {
        {PendingTarget::Update, true, 0640},
        {PendingTarget::Update, false, 0644},
        {PendingTarget::Replace, true, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "update " << (c.target == PendingTarget::Update) << " existing "
                                        << c.existing);
        fs::path path = root_ / "settings.cfg";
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
    std::vector<fs::path> refused = {root_ / "folder", root_ / "missing" / "x.cfg", root_ / "folder" / ""};
    if (geteuid() != 0) refused.push_back(root_ / "read-only.cfg");  // root may write anything
    for (const fs::path& path : refused) {
        SCOPED_TRACE(path);
        TPendingFile pending;
        EXPECT_FALSE(pending.Create(path, PendingTarget::Update));
        EXPECT_FALSE(pending.Commit());
    }
    EXPECT_EQ(Names(root_), (std::vector<std::string>{"folder", "read-only.cfg"}));
    EXPECT_TRUE(fs::is_empty(root_ / "folder"));
    EXPECT_EQ(ReadFile(root_ / "read-only.cfg"), "kept");
}

}  // namespace
