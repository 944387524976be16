/*
 * Checks that the reported program directory is absolute and holds a regular file with the short
 * name glibc keeps for the running process.
 */
#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ProgramDirectory.h"

namespace {

TEST(ProgramDirectory, HoldsTheRunningProgram) {
    std::optional<std::filesystem::path> directory = ProgramDirectory();
    ASSERT_TRUE(directory);
    EXPECT_TRUE(directory->is_absolute());
    EXPECT_TRUE(std::filesystem::is_regular_file(*directory / program_invocation_short_name)) << *directory;
}

}  // namespace
