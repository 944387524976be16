/*
 * Runs SaveToFile and LoadFromFile of TVELConfigFile against real files in a TScratchDir and
 * checks bytes, permissions and directory listings. Trees are built through Root(), saved under a
 * path converted by Sjis, and read back either raw with ReadFile or as an Outline. The listings
 * from DirectoryNames show a leftover file as well as a wrong name. One test changes state of the
 * whole process, the file size limit and the SIGXFSZ handler, and must put both back.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "ConfigTestSupport.h"
#include "config/ConfigWriter.h"

namespace fs = std::filesystem;

namespace {

// The Shift-JIS form of a native path, as the program passes it in.
std::string Sjis(const fs::path& path) { return SjisPath(path).value(); }

// The stream is a temporary, so the file is flushed and closed before the function returns. An
// existing file is truncated first.
void WriteBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The iteration order is unspecified, so callers compare only with lists of one name.
std::vector<std::string> DirectoryNames(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    return names;
}

TEST(ConfigFile, SaveAndLoadThroughAJapaneseFileName) {
    TScratchDir dir;
    const fs::path path = dir.Path() / "設定.cfg";
    TVELConfigFile file;
    file.Root()->AddElement("History")->WriteString("Dest", SjisLiteral("P:\\バックアップ"));
    file.SaveToFile(Sjis(path));
    EXPECT_EQ(ReadFile(path), FormatConfigTree(*file.Root()));

    TVELConfigFile loaded;
    loaded.LoadFromFile(Sjis(path));
    EXPECT_EQ(Outline(*loaded.Root()), Outline(*file.Root()));
    EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"設定.cfg"});
}

TEST(ConfigFile, SaveReplacesTheFileAndKeepsItsPermissions) {
    TScratchDir dir;
    const fs::path path = dir.Path() / "sorvane.cfg";
    // 10000 old bytes against 26 new ones: overwriting without truncating would leave a tail of x.
    WriteBytes(path, std::string(10000, 'x'));
    // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so a save that
    // lost the old mode would show.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    TVELConfigFile file;
    file.Root()->WriteInteger("Time", 3);
    file.SaveToFile(Sjis(path));
    EXPECT_EQ(ReadFile(path), "[TOP] {\r\n  <Time> \"3\"\r\n}\r\n");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"sorvane.cfg"});
}

TEST(ConfigFile, SaveThroughASymbolicLinkKeepsTheLink) {
    TScratchDir dir;
    WriteBytes(dir.Path() / "real.cfg", "old");
    // The target is relative and so resolves against the link's own directory, not the working
    // directory.
    fs::create_symlink("real.cfg", dir.Path() / "link.cfg");
    TVELConfigFile file;
    file.SaveToFile(Sjis(dir.Path() / "link.cfg"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.cfg"));
    EXPECT_EQ(ReadFile(dir.Path() / "real.cfg"), "[TOP] {\r\n}\r\n");
}

TEST(ConfigFile, FileThatCannotBeCreatedRaisesTheCreateError) {
    TScratchDir dir;
    fs::create_directory(dir.Path() / "folder");
    TVELConfigFile file;
    // The first path lacks its parent directory, the second is itself a directory.
    for (const fs::path& path : {dir.Path() / "missing" / "sorvane.cfg", dir.Path() / "folder"}) {
        SCOPED_TRACE(path.string());
        ExpectRaises<EFCreateError>([&] { file.SaveToFile(Sjis(path)); },
                                    Sjis(path) + SjisLiteral(" ← ファイルを作成出来ません。"));
    }
    // The failed save did not create "missing" on its way.
    EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"folder"});
}

// A write that fails half-way (here: the file size limit) must leave the old
// settings whole and no temporary file behind.
TEST(ConfigFile, FailedWriteKeepsTheOldFile) {
    TScratchDir dir;
    const fs::path path = dir.Path() / "sorvane.cfg";
    WriteBytes(path, "[TOP] { <Kept> \"yes\" }");
    TVELConfigFile file;
    file.Root()->WriteString("Big", std::string(100000, 'x'));

    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. The hard limit stays, because an unprivileged process could
    // not raise it again afterwards.
    struct rlimit small = old;
    small.rlim_cur = 4096;
    // By default SIGXFSZ ends the process. Ignoring it makes the oversized write fail with an
    // error instead, so it must be set before the limit.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    try {
        file.SaveToFile(Sjis(path));
        ADD_FAILURE() << "no EFWriteError";
    } catch (const EFWriteError& e) {
        EXPECT_EQ(e.Message(), Sjis(path) + SjisLiteral(" ← ファイルに書き込めません。"));
    }
    // The limit is lifted before the checks, since it would also apply to a test report written to
    // a file.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadFile(path), "[TOP] { <Kept> \"yes\" }");
    EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"sorvane.cfg"});
}

TEST(ConfigFile, UnreadableSourcesLoadAsTheEmptyRoot) {
    TScratchDir dir;
    const fs::path fifo = dir.Path() / "pipe.cfg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir.Path() / "folder");
    for (const fs::path& path : {dir.Path() / "missing.cfg", dir.Path() / "folder", fifo}) {
        SCOPED_TRACE(path.string());
        TVELConfigFile file;
        // The stale value and caption show that a load which reads nothing still resets the tree
        // to [TOP].
        file.Root()->AddValue("stale", "1");
        file.Root()->SetCaption("Old");
        file.LoadFromFile(Sjis(path));  // a FIFO without writer must not block
        EXPECT_EQ(Outline(*file.Root()), "[TOP]{}");
    }
}

TEST(ConfigFile, LoadFromFileReadsLfOnlyFilesWrittenElsewhere) {
    TScratchDir dir;
    const fs::path path = dir.Path() / "sorvane.cfg";
    // On disk the backslash is doubled and reads back as one. History comes from the command after
    // the root's closing brace and lands in the root.
    WriteBytes(path, "[TOP] {\n  <Dest> \"P:\\\\Backups\"\n}\nCREATE [History];\n");
    TVELConfigFile file;
    file.LoadFromFile(Sjis(path));
    EXPECT_EQ(Outline(*file.Root()), R"([TOP]{<Dest>"P:\Backups" [History]{}})");
}

}  // namespace
