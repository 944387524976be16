/*
 * Checks a rename that refuses to replace whatever holds the target name. One set of expectations
 * runs twice: directly, and in child processes where a seccomp filter makes renameat2 fail, so
 * that the fallback has to give the same results. The filter cannot be taken off again, which is
 * why it is confined to a child.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <iterator>

#include "ScratchDir.h"
#include "platform/Rename.h"

namespace fs = std::filesystem;

namespace {

void ExpectRenamesWithoutReplacing(const fs::path& root) {
    WriteFile(root / "from", "moved");
    EXPECT_EQ(RenameNoReplace(root / "from", root / "to"), RenameResult::Renamed);
    EXPECT_FALSE(fs::exists(root / "from"));
    EXPECT_EQ(ReadFile(root / "to"), "moved");

    WriteFile(root / "file", "kept");
    WriteFile(root / ".hidden", "kept");
    fs::create_directory(root / "folder");
    fs::create_symlink("nowhere", root / "dangling");
    // The dangling link matters most here: fs::exists reports false for it, yet its name is taken.
    // The source must survive each refusal, as the next pass renames it again.
    for (const char* taken : {"file", ".hidden", "folder", "dangling"}) {
        SCOPED_TRACE(taken);
        EXPECT_EQ(RenameNoReplace(root / "to", root / taken), RenameResult::TargetExists);
        EXPECT_EQ(ReadFile(root / "to"), "moved");
    }
    EXPECT_EQ(ReadFile(root / "file"), "kept");
    EXPECT_EQ(ReadFile(root / ".hidden"), "kept");
    EXPECT_TRUE(fs::is_empty(root / "folder"));
    EXPECT_TRUE(fs::is_symlink(root / "dangling"));

    EXPECT_EQ(RenameNoReplace(root / "missing", root / "other"), RenameResult::Failed);
    EXPECT_FALSE(fs::exists(root / "other"));
}

TEST(RenameNoReplace, RenamesOntoAFreeNameOnly) {
    TScratchDir dir;
    ExpectRenamesWithoutReplacing(dir.Path());
}

// From here on the renameat2 system call fails with `error` in this process,
// as on a file system or kernel that does not know RENAME_NOREPLACE (the C
// library may report ENOSYS as EINVAL); false when that cannot be set up.
bool RefuseRenameFlags(int error) {
    // Loads the system call number and compares it. On a match the jump skips 0 instructions and
    // reaches the errno return; otherwise it skips 1 and reaches the allow.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(error)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    // Without privileges the kernel accepts a filter only after no_new_privs is set, so the order
    // matters.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return false;
    // Probes the filter: empty paths would otherwise fail with ENOENT, which neither accepted
    // error matches.
    return renameat2(AT_FDCWD, "", AT_FDCWD, "", RENAME_NOREPLACE) != 0 && (errno == EINVAL || errno == ENOSYS);
}

TEST(RenameNoReplace, FallsBackToALinkWhereTheFileSystemRefusesTheFlag) {
    constexpr int kNoFilter = 77;
    for (int error : {EINVAL, ENOSYS}) {
        SCOPED_TRACE(error);
        TScratchDir dir;
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!RefuseRenameFlags(error)) _exit(kNoFilter);
            ExpectRenamesWithoutReplacing(dir.Path());
            // Failures recorded in the child do not reach the parent's copy of the test, so the
            // exit status carries them. _exit also skips destructors, leaving the scratch
            // directory to the parent.
            _exit(testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kNoFilter) GTEST_SKIP() << "seccomp filters are not available here";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the failures are reported above";
    }
}

}  // namespace
