/*
 * Checks that folders made on the way to a path get mode 0700 while one already there keeps its
 * own, and that a regular file in the path makes the call fail.
 */
#include "platform/PrivateFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ScratchDir.h"

namespace fs = std::filesystem;

namespace {

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(PrivateFolder, NewFoldersAreTheOwnersOnlyExistingOnesKeepTheirMode) {
    TScratchDir dir;
    // Under this umask an ordinary new folder would get 0755, so the 0700 below must come from the
    // call itself.
    const mode_t oldMask = umask(022);
    fs::create_directory(dir.Path() / "shared");
    ASSERT_EQ(chmod((dir.Path() / "shared").c_str(), 0755), 0);

    // The trailing slash adds an empty last component; b must still be made, and with the private
    // mode.
    EXPECT_TRUE(MakePrivateFolders(dir.Path() / "shared" / "a" / "b/"));
    EXPECT_EQ(ModeOf(dir.Path() / "shared"), 0755u);
    EXPECT_EQ(ModeOf(dir.Path() / "shared" / "a"), 0700u);
    EXPECT_EQ(ModeOf(dir.Path() / "shared" / "a" / "b"), 0700u);
    EXPECT_TRUE(MakePrivateFolders(dir.Path() / "shared" / "a")) << "an existing folder is no failure";

    WriteFile(dir.Path() / "file", "");
    EXPECT_FALSE(MakePrivateFolders(dir.Path() / "file"));
    EXPECT_FALSE(MakePrivateFolders(dir.Path() / "file" / "below"));
    umask(oldMask);
}

}  // namespace
