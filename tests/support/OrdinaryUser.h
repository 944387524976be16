// Running part of a test with an ordinary user's rights, for the cases where
// the system's refusal is the point (a folder that cannot be read): root reads
// everything, so where the tests run as root the part runs in a child process
// as the throwaway user "nobody", who is given the scratch tree first.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

// False when there is no ordinary user to run as; the caller skips then.
inline bool RunAsOrdinaryUser(const std::filesystem::path& tree, const std::function<void()>& body) {
    if (geteuid() != 0) {
        body();
        return true;
    }
    const struct passwd* user = getpwnam("nobody");
    if (!user) return false;
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    std::error_code error;
    if (lchown(tree.c_str(), uid, gid) != 0) return false;
    for (auto it = std::filesystem::recursive_directory_iterator(tree, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (lchown(it->path().c_str(), uid, gid) != 0) return false;
    if (error) return false;
    constexpr int kCannotSwitch = 77;
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(kCannotSwitch);
        body();
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == kCannotSwitch) return false;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failures of the part run as \"nobody\" are reported above";
    return true;
}
