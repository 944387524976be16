/*
 * Checks that a scratch file is opened in the folder TEMP names, fails when that folder is
 * missing, and leaves the folder empty once closed.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "ScratchDir.h"
#include "platform/ScratchFile.h"

namespace fs = std::filesystem;

namespace {

TEST(ScratchFile, FollowsTempAndLeavesNothing) {
    TScratchDir dir;
    const char* saved = getenv("TEMP");
    // Copied before the first setenv, which may invalidate the pointer. Whether saved is null
    // decides at the end between restoring the value and unsetting the variable.
    std::string previous = saved ? saved : "";
    setenv("TEMP", (dir.Path() / "missing").c_str(), 1);
    EXPECT_EQ(OpenScratchFile(), nullptr);

    fs::create_directories(dir.Path() / "scratch");
    setenv("TEMP", (dir.Path() / "scratch").c_str(), 1);
    std::FILE* scratch = OpenScratchFile();
    ASSERT_NE(scratch, nullptr);
    std::fputs("packed", scratch);
    std::rewind(scratch);
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, 6, scratch), 6u);
    EXPECT_STREQ(text, "packed");
    CloseScratchFile(scratch);
    EXPECT_TRUE(fs::is_empty(dir.Path() / "scratch"));
    if (saved)
        setenv("TEMP", previous.c_str(), 1);
    else
        unsetenv("TEMP");
}

}  // namespace
