/*
 * Checks that file times survive being set and read back, and that reading a whole file accepts
 * regular files, also through a link, but nothing else. The reads run on a second thread, so one
 * that hangs on a FIFO becomes a test failure and does not stall the run.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "FileTimesSupport.h"
#include "ScratchDir.h"
#include "platform/FileHandle.h"

namespace fs = std::filesystem;

namespace {

TEST(FileHandle, FileTimesRoundTrip) {
    TScratchDir dir;
    fs::path file = dir.Path() / "t.txt";
    WriteFile(file, "x");
    // Access and write times differ, so mixing up the two would show.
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

// Reads on another thread; a read still blocked after a while is freed by
// opening the FIFO's other end, and counts as a failure.
TWholeFile ReadWithoutBlocking(const fs::path& path) {
    // The thread uses path by reference, which holds because get() below waits for it before the
    // function returns.
    auto read = std::async(std::launch::async, [&] { return ReadWholeFile(path); });
    if (read.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        ADD_FAILURE() << "blocked on " << path;
        // A writer that opens and closes at once gives the waiting reader an end of file.
        // O_NONBLOCK keeps this open from blocking in turn when no reader is there.
        close(open(path.c_str(), O_WRONLY | O_NONBLOCK));
    }
    return read.get();
}

TEST(FileHandle, ReadWholeFileReadsOnlyRegularFiles) {
    TScratchDir dir;
    const std::string big(200000, 'b');  // more than one read
    WriteFile(dir.Path() / "big", big);
    WriteFile(dir.Path() / "empty", "");
    fs::create_symlink("big", dir.Path() / "link");
    fs::create_directory(dir.Path() / "folder");
    ASSERT_EQ(mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);

    struct Case {
        const char* name;
        WholeFileStatus status;
        std::string bytes;
    };
    // An empty file and a missing one both give no bytes, so only the status tells them apart.
    const Case cases[] = {
        {"big", WholeFileStatus::Read, big},        {"empty", WholeFileStatus::Read, ""},
        {"link", WholeFileStatus::Read, big},       {"missing", WholeFileStatus::NotOpened, ""},
        {"folder", WholeFileStatus::NotOpened, ""}, {"fifo", WholeFileStatus::NotOpened, ""},  // without a writer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWholeFile file = ReadWithoutBlocking(dir.Path() / c.name);
        EXPECT_EQ(file.Status, c.status);
        EXPECT_EQ(file.Bytes, c.bytes);
    }
}

}  // namespace
