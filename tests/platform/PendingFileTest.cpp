#include <gtest/gtest.h>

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

class PendingFile : public testing::Test {
protected:
    TScratchDir dir_;
    const fs::path& root_ = dir_.Path();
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

}  // namespace
