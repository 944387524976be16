#include <gtest/gtest.h>

#include <filesystem>

#include "ScratchDir.h"
#include "platform/FileHandle.h"

namespace fs = std::filesystem;

namespace {

TEST(FileHandle, FileTimesRoundTrip) {
    TScratchDir dir;
    fs::path file = dir.Path() / "t.txt";
    WriteFile(file, "x");
    TFileTimes set{0, FileTimeFromUnix(1000000000, 100), FileTimeFromUnix(1500000000, 999999900)};
    ASSERT_TRUE(SetFileTimes(file, set));
    TFileTimes got;
    ASSERT_TRUE(GetFileTimes(file, got));
    EXPECT_EQ(got.LastAccess, set.LastAccess);
    EXPECT_EQ(got.LastWrite, set.LastWrite);
    EXPECT_NE(got.Creation, 0u);
    EXPECT_FALSE(GetFileTimes(dir.Path() / "missing", got));
    EXPECT_FALSE(SetFileTimes(dir.Path() / "missing", set));
}

}  // namespace
