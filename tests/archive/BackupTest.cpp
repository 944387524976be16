/*
 * Runs TBackupFile on real files in a scratch folder and checks the archive's records, the report
 * text and what is left in the archive's folder. The fixture prepares source_, the path archive_
 * and short retry settings; a test adds files, adjusts options_ or the fake feedback_, calls Run
 * and reads the archive back. Run removes the previous archive, but feedback_, options_ and file_
 * stay the same objects from run to run, so several tests that loop over cases put a fresh
 * feedback_ in place first. For write errors, a derived class puts a sink with a byte budget in
 * front of the real one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <fstream>

#include <chrono>

#include "ArchiveTestSupport.h"
#include "DeepTree.h"
#include "FileTimesSupport.h"
#include "OrdinaryUser.h"
#include "archive/BackupFile.h"
#include "archive/ByteStream.h"
#include "archive/ChecksumTrailer.h"
#include "platform/PendingFile.h"

namespace {

// Passes the first `budget` bytes on to the archive file, then fails like a full disk.
class TFailingSink : public TByteSink {
public:
    TFailingSink(std::unique_ptr<TByteSink> file, std::size_t budget) : file_(std::move(file)), budget_(budget) {}

private:
    bool WriteBytes(const char* data, std::size_t size) override {
        // A block that does not fit is refused whole and nothing is subtracted, so the file holds
        // complete blocks only. With a budget of 0 the first block that is not empty fails.
        if (size > budget_) return false;
        budget_ -= size;
        return file_->Write(data, size);
    }

    std::unique_ptr<TByteSink> file_;
    std::size_t budget_;
};

class TFailingBackupFile : public TBackupFile {
public:
    using TBackupFile::TBackupFile;
    // Copied into the sink when it is made, so it has to be set before Backup is called.
    std::size_t SinkBudget = 0;

protected:
    std::unique_ptr<TByteSink> MakeArchiveSink(TFileHandle& archive) override {
        // Wraps the sink the base class would use, so the bytes within the budget do reach the
        // archive file and a failed run has a real file to clean up.
        return std::make_unique<TFailingSink>(TBackupFile::MakeArchiveSink(archive), SinkBudget);
    }
};

class Backup : public TArchiveTest {
protected:
    void SetUp() override {
        TArchiveTest::SetUp();
        source_ = Root() / "Sample";
        fs::create_directories(source_);
        archive_ = Root() / "out" / "040502 125426.bck";
        fs::create_directories(archive_.parent_path());
        // One millisecond between attempts keeps the tests of unopenable files fast while they
        // still go through the retries.
        options_.Unreadable.RetryPause = std::chrono::milliseconds(1);
        options_.Unreadable.RetryAttempts = 3;
    }

    // Each run writes a fresh archive: the backup never replaces an existing file.
    bool Run(const std::string& include = "*.*", const std::string& exclude = "", int type = 0) {
        // fs::remove accepts a missing file, so the first run needs no special case. The default
        // type 0 stores the data uncompressed, which the report shows as [無圧縮].
        fs::remove(archive_);
        return file_.Backup(Sjis(archive_), Sjis(source_), include, exclude, type, options_);
    }

    // Everything in the archive's folder: a failed run leaves nothing, not even a hidden temporary.
    std::vector<std::string> OutFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(archive_.parent_path()))
            names.push_back(entry.path().filename());
        return names;
    }

    fs::path source_;
    fs::path archive_;
    // Declared before file_, because members are built in this order and file_ is given this
    // object. Tests renew it by assignment, so it stays the same object that file_ reports to.
    TFakeRunFeedback feedback_;
    TBackupFile file_{feedback_};
    TBackupOptions options_;
};

TEST_F(Backup, WorkedExampleIsFortyEightBytes) {
    WriteFile(source_ / "src" / "a.txt", "abc");
    // 123,456,700 ns is a whole multiple of the 100 ns unit of a Windows file time, so the
    // fraction is not cut in the conversion.
    TFileTimes times{0, FileTimeFromUnix(1083502466, 123456700), FileTimeFromUnix(1083502400, 0)};
    ASSERT_TRUE(SetFileTimes(source_ / "src" / "a.txt", times));
    // Read back what the file system really holds, so the expected bytes depend neither on its
    // resolution nor on the creation time passed as 0.
    ASSERT_TRUE(GetFileTimes(source_ / "src" / "a.txt", times));

    ASSERT_TRUE(Run());

    // Takes the number apart by shifts, lowest byte first, so the result does not depend on the
    // byte order of the machine. The value 3 with width 4 would give 03 00 00 00.
    auto little = [](uint64_t value, int width) {
        std::string bytes;
        for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    // The lengths are passed because the literals contain zero bytes, at which a plain conversion
    // would stop. The first part has 1 byte, the 9 of src\a.txt, its closing 0 and the size in 4,
    // which makes 15. Three times of 8 bytes add 24. The last part has a 0, the stored size in 4,
    // the 3 bytes of content and the 0 that ends the records, which makes 9. In all 15 + 24 + 9 =
    // 48.
    std::string expected = std::string("\x01src\\a.txt\0\x03\0\0\0", 15) + little(times.Creation, 8) +
                           little(times.LastAccess, 8) + little(times.LastWrite, 8) +
                           std::string("\0\x03\0\0\0abc\0", 9);
    ASSERT_EQ(expected.size(), 48u);
    // The format's 48 bytes, then, where its readers never look, the checksums of the one
    // record: a stored record's data is its content, so both hashes are the same.
    TContentHasher abc;
    abc.Update(std::span<const char>("abc", 3));
    EXPECT_EQ(ReadFile(archive_), expected + EncodeTrailer({{0, abc.Digest(), abc.Digest()}}));
    EXPECT_EQ(file_.FileCount(), 1);
    // The finished archive stands alone under its own name; no hidden work file is left beside it.
    EXPECT_EQ(OutFolder(), std::vector<std::string>{archive_.filename()});
}

TEST_F(Backup, FilesOfADirectoryComeBeforeItsSubdirectories) {
    for (const char* name : {"a/z.txt", "a/b/c.txt", "B.txt", "a.txt", "z.txt", "_x.txt", "M/m.txt", "a/A.txt"})
        WriteFile(source_ / name, name);
    ASSERT_TRUE(Run());
    // Within a folder the names are ordered without regard to letter case, and the files come
    // before the subfolders. That _x.txt follows z.txt fits a comparison in upper case: the
    // underscore is 5F, after Z at 5A but before a at 61.
    EXPECT_EQ(RecordNames(archive_), (std::vector<std::string>{"a.txt", "B.txt", "z.txt", "_x.txt", "a\\A.txt",
                                                               "a\\z.txt", "a\\b\\c.txt", "M\\m.txt"}));
}

TEST_F(Backup, MasksSelectByIncludeThenExclude) {
    // The semicolon in the folder's name must not be confused with the one that separates masks.
    // x.CPP.bak contains the extension but does not end in it, and notes.txt is first included and
    // then excluded.
    for (const char* name : {"main.cpp", "main.obj", "notes.txt", "sub;dir/x.cpp", "sub;dir/x.CPP.bak"})
        WriteFile(source_ / name, "x");
    ASSERT_TRUE(Run("*.cpp;*.txt", "notes.*"));
    EXPECT_EQ(RecordNames(archive_), (std::vector<std::string>{"main.cpp", "sub;dir\\x.cpp"}));
}

TEST_F(Backup, ExcludedFoldersAreNeverEnteredAndTheReportNamesThem) {
    for (const char* name :
         {"main.cpp", "node_modules/x/index.js", ".git/HEAD", "src/build/out.o", "src/main.c", "Build/y.txt", "build"})
        WriteFile(source_ / name, "x");
    // Collects the announced files. A file inside an excluded folder would appear here if the
    // folder were entered.
    std::vector<std::string> announced;
    options_.OnProcessFileChange = [&](TBackupFile& sender) { announced.push_back(sender.ProcessFile()); };
    // In the exclude list an entry that ends in a slash of either kind means folders. The folder
    // entry in the include list makes no difference to what is stored here.
    ASSERT_TRUE(Run("*.*;lib\\", "node_modules\\;.git/;build\\"));
    EXPECT_EQ(RecordNames(archive_), (std::vector<std::string>{"build", "main.cpp", "src\\main.c"}))
        << "folders at any depth and in any letter case; a file named build stays";
    // One announcement for each of the three stored files and none from the four excluded folders.
    EXPECT_EQ(announced.size(), 3u);
    for (const char* line : {"\r\n.git [", "\r\nBuild [", "\r\nnode_modules [", "\r\nsrc\\build ["})
        EXPECT_NE(feedback_.Report.find(line), std::string::npos) << line;
    EXPECT_EQ(feedback_.Report.find("HEAD"), std::string::npos) << "nothing inside is listed";
    EXPECT_NE(feedback_.Report.find(SjisLiteral("除外したフォルダ： 4個")), std::string::npos);
}

TEST_F(Backup, ReportTextByteForByte) {
    WriteFile(source_ / "a.txt", "abc");
    // Seven digits, so the report has to group them with two commas: 1,234,567.
    WriteFile(source_ / "big.dat", std::string(1234567, 'x'));
    WriteFile(source_ / "d" / "empty.txt", "");
    ASSERT_TRUE(Run());
    std::string expected =
        Sjis(source_) + SjisLiteral("\r\n  ディレクトリのバックアップを開始しました。\r\n\r\n") + Sjis(archive_) +
        SjisLiteral("\r\n  ファイルへ、バックアップします。\r\n\r\n") + SjisLiteral("\r\na.txt \t(3)  [無圧縮]") +
        SjisLiteral("\r\nbig.dat \t(1,234,567)  [無圧縮]") + SjisLiteral("\r\nd\\empty.txt \t(0)  [無圧縮]") +
        SjisLiteral(
            "\r\n\r\n  バックアップを終了しました。\r\n\r\n  計： 3個のファイルを"
            "バックアップしました。\r\n  実行結果：： 正常終了");
    // Both sides are turned into UTF-8 so that a mismatch can be read in the test's output.
    EXPECT_EQ(Utf8(feedback_.Report), Utf8(expected));
    EXPECT_FALSE(feedback_.PanelVisible);
    EXPECT_EQ(feedback_.Progress, 100);
}

TEST_F(Backup, EmptyIncludeListStoresNothingAndSucceeds) {
    WriteFile(source_ / "a.txt", "abc");
    ASSERT_TRUE(Run(""));
    // Without records the archive is just the 0 byte that ends the list, followed by the trailer
    // for an empty list.
    EXPECT_EQ(ReadFile(archive_), std::string(1, '\0') + EncodeTrailer({}));
    EXPECT_NE(feedback_.Report.find(SjisLiteral("計： 0個のファイル")), std::string::npos);
}

TEST_F(Backup, ProcessFileChangeComesOncePerFileBeforeItIsStored) {
    WriteFile(source_ / "a.txt", "1");
    WriteFile(source_ / "d" / "b.txt", "2");
    std::vector<std::string> seen;
    options_.OnProcessFileChange = [&](TBackupFile& sender) {
        seen.push_back(sender.ProcessFile());
        // The name has already been added to seen while the file is not yet counted: at the first
        // call 1 - 1 = 0 files are stored, at the second one.
        EXPECT_EQ(sender.FileCount(), static_cast<int>(seen.size()) - 1);
    };
    ASSERT_TRUE(Run());
    EXPECT_EQ(seen, (std::vector<std::string>{Sjis(source_ / "a.txt"), Sjis(source_ / "d" / "b.txt")}));
}

TEST_F(Backup, ARunsCallbacksEndWithItEvenWhenOneThrows) {
    WriteFile(source_ / "a.txt", "1");
    options_.OnProcessFileChange = [](TBackupFile&) { throw std::runtime_error("stop"); };
    EXPECT_THROW(Run(), std::runtime_error);
    // Drops the throwing callback on the test's side, so that only one still held by file_ could
    // throw in the next run.
    options_ = TBackupOptions();

    ASSERT_TRUE(Run()) << "the thrown run's callback is not called again";
    std::vector<std::string> restored;
    TRestoreOptions restore;
    restore.OnProcessFileChange = [&](TBackupFile& sender) { restored.push_back(sender.ProcessFile()); };
    ASSERT_TRUE(file_.Restore(Sjis(archive_), Sjis(Root() / "back"), restore));
    EXPECT_EQ(restored, std::vector<std::string>{Sjis(Root() / "back" / "a.txt")});
    // No callback is given here. If file_ had kept the one of the restore, it would add to
    // restored, which the next line expects to hold one entry still.
    EXPECT_TRUE(file_.Verify(Sjis(archive_))) << "the restore's callback ended with the restore";
    EXPECT_EQ(restored.size(), 1u);
}

TEST_F(Backup, CancelLeavesNoArchiveAndNoClosingLines) {
    for (int i = 0; i < 5; ++i) WriteFile(source_ / ("f" + std::to_string(i) + ".txt"), "data");
    // Chosen to fall inside the run; the final check that fewer than five files are counted
    // confirms that it ended early.
    feedback_.CancelAtPoll = 6;
    EXPECT_FALSE(Run());
    EXPECT_TRUE(OutFolder().empty());
    EXPECT_EQ(feedback_.Report.find(SjisLiteral("バックアップを終了しました")), std::string::npos);
    EXPECT_LT(file_.FileCount(), 5);
}

TEST_F(Backup, UnopenableFileIsRetriedThenAsked) {
    WriteFile(source_ / "locked.txt", "x");
    // The file goes away between listing and opening, as a file held by another program would fail to open.
    options_.OnProcessFileChange = [&](TBackupFile&) { fs::remove(source_ / "locked.txt"); };
    int answers = 0;
    // The Yes starts another round of attempts and the No ends the run, so exactly two questions
    // are expected.
    feedback_.Answer = [&] { return ++answers == 1; };  // Yes once, then No

    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(Run());
    // With pauses of one millisecond the attempts take far less than this. A longer time would
    // mean that the retry settings had not been used.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    std::string question =
        "\"" + Sjis(source_ / "locked.txt") + SjisLiteral("\" を開けませんでした。\n再試行しますか？");
    ASSERT_EQ(feedback_.Questions.size(), 2u);
    EXPECT_EQ(feedback_.Questions[0], std::make_pair(std::string("SORVANE 5.0"), question));
    // The closing line says that the run ended abnormally. Unlike a cancelled run, a failed one
    // does close its report.
    EXPECT_TRUE(feedback_.Report.ends_with(SjisLiteral("実行結果：： 異常終了")));
    EXPECT_TRUE(OutFolder().empty());
}

TEST_F(Backup, RetryYesSucceedsOnceTheFileOpens) {
    WriteFile(source_ / "late.txt", "late");
    // Moves the file away after it was announced and before it is opened. The answer below moves
    // it back before it says Yes, so the next attempt finds it.
    options_.OnProcessFileChange = [&](TBackupFile&) { fs::rename(source_ / "late.txt", Root() / "aside"); };
    feedback_.Answer = [&] {
        fs::rename(Root() / "aside", source_ / "late.txt");
        return true;
    };
    ASSERT_TRUE(Run());
    EXPECT_EQ(feedback_.Questions.size(), 1u);
    std::vector<std::string> data;
    Records(archive_, &data);
    EXPECT_EQ(data, std::vector<std::string>{"late"});
}

TEST_F(Backup, UnrecordableFilesFailAtOnceNamingThem) {
    // Passing over files that are too large is on by default. It is switched off here so that
    // big.txt ends the run like the other cases.
    options_.Unreadable.SkipTooLarge = false;
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"back\\slash.txt", "\\"},
        {"smile\xF0\x9F\x98\x80.txt", "Shift-JIS"},
        {"sub\xE2\x82\xAC/in.txt", "Shift-JIS"},
        {"big.txt", "2GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(source_);
        fs::create_directories(source_);
        WriteFile(source_ / "ok.txt", "fine");
        WriteFile(source_ / c.name, "x");
        // 2^31 bytes is one more than the largest signed 32-bit number. Growing the file by a
        // resize avoids writing all that data.
        if (std::string(c.name) == "big.txt") fs::resize_file(source_ / c.name, (int64_t{1} << 31));
        feedback_ = TFakeRunFeedback();

        EXPECT_FALSE(Run());
        ASSERT_EQ(feedback_.Failures.size(), 1u);
        std::string text = Utf8(feedback_.Failures[0].second);
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        // Messages show names in their display form, with a code point in place of a character
        // Shift-JIS lacks. For in.txt the folder is what cannot be recorded, so the folder is part
        // of the expected text.
        std::string shown = fs::path(c.name).filename();
        if (shown == "in.txt") shown = "sub<U+20AC>/in.txt";
        if (shown.starts_with("smile")) shown = "smile<U+1F600>.txt";
        EXPECT_NE(text.find(shown), std::string::npos) << text;
        EXPECT_TRUE(feedback_.Questions.empty());
        EXPECT_TRUE(OutFolder().empty());

        // Not selected, the same file is no obstacle.
        feedback_ = TFakeRunFeedback();
        // The masks leave out ok.txt along with the others, so this run succeeds although it
        // stores nothing.
        EXPECT_TRUE(Run("*.*", "*.txt;big.*")) << Utf8(feedback_.Report);
        fs::remove(archive_);
    }
}

// A file no archive of the format can hold is named in the report and passed
// over as the window's runs do it, and the archive holds every other file.
TEST_F(Backup, AFileTooLargeForAnyArchiveIsPassedOverAndNamed) {
    WriteFile(source_ / "ok.txt", "fine");
    WriteFile(source_ / "big.bin", "x");
    fs::resize_file(source_ / "big.bin", int64_t{1} << 31);
    // The length of the file itself decides, whatever the type: its zeros would pack into very
    // little, and it is passed over all the same.
    for (const int type : {0, 3}) {
        SCOPED_TRACE(type);
        feedback_ = TFakeRunFeedback();
        ASSERT_TRUE(Run("*.*", "", type)) << Utf8(feedback_.Report);
        EXPECT_EQ(RecordNames(archive_), std::vector<std::string>{"ok.txt"});
        EXPECT_EQ(file_.PassedOver(), 1);
        EXPECT_NE(Utf8(feedback_.Report).find("big.bin [2GB"), std::string::npos) << Utf8(feedback_.Report);
        // The run returns true, yet the report calls its end incomplete, so a file passed over is
        // not presented as a full success.
        EXPECT_NE(Utf8(feedback_.Report).find("不完全終了"), std::string::npos);
    }
}

TEST_F(Backup, FileChangingSizeWhileStoredKeepsTheRecordWellFormed) {
    const std::string original(300000, 'a');
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::string expected;
    };
    // The record keeps the size noted at opening, 300,000. A file that shrinks to 10 bytes is
    // filled up with 299,990 zeros, and whatever a growing file gains after that point is left
    // out. Without this the data would not match the size in the record.
    const Case cases[] = {
        {"shrinks", [](const fs::path& p) { fs::resize_file(p, 10); },
         std::string(10, 'a') + std::string(299990, '\0')},
        {"grows", [](const fs::path& p) { std::ofstream(p, std::ios::app) << "more"; }, original},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(source_ / "moving.dat", original);
        feedback_ = TFakeRunFeedback();
        // The colour is set once the file is open and its size recorded.
        feedback_.OnColor = [&](GaugeColor) { c.change(source_ / "moving.dat"); };
        ASSERT_TRUE(Run());
        std::vector<std::string> data;
        auto records = Records(archive_, &data);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].Size, 300000);
        // Compared as a plain truth value, so that a failure does not print 300,000 characters.
        EXPECT_TRUE(data[0] == c.expected);
        // The line gives the recorded size and adds a note that the size changed while the file
        // was being saved.
        EXPECT_NE(
            feedback_.Report.find("moving.dat \t(300,000)  " + SjisLiteral("[無圧縮]  ※保存中にサイズが変わった")),
            std::string::npos)
            << Utf8(feedback_.Report);
    }
}

TEST_F(Backup, OnlyRegularFilesAndNoDirectoryLoops) {
    WriteFile(source_ / "real.txt", "real");
    WriteFile(Root() / "elsewhere" / "target.txt", "linked");
    WriteFile(Root() / "elsewhere" / "inner" / "deep.txt", "deep");
    fs::create_symlink(Root() / "elsewhere" / "target.txt", source_ / "link.txt");
    fs::create_symlink(Root() / "elsewhere" / "inner", source_ / "linkdir");
    fs::create_symlink(source_, source_ / "linkdir2");  // back to the root
    fs::create_directories(source_ / "sub");
    fs::create_symlink("..", source_ / "sub" / "up");  // back to the root from below
    fs::create_symlink(Root() / "missing", source_ / "dangling.txt");
    // Opening a pipe for reading can block until something writes to it, so a run that tried would
    // hang here. It has to be recognised without being opened.
    ASSERT_EQ(mkfifo((source_ / "pipe.txt").c_str(), 0600), 0);

    ASSERT_TRUE(Run());
    std::vector<std::string> data;
    auto records = Records(archive_, &data);
    std::vector<std::string> names;
    for (const auto& record : records) names.push_back(record.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"real.txt"}));
    EXPECT_EQ(data, (std::vector<std::string>{"real"}));
    // What is left out still gets a line of its own in the report, pipe and links alike, with the
    // name relative to the source.
    for (const char* skipped : {"dangling.txt", "link.txt", "linkdir", "pipe.txt", "linkdir2", "sub\\up"})
        EXPECT_NE(feedback_.Report.find(std::string("\r\n") + skipped + " ["), std::string::npos) << skipped;
}

TEST_F(Backup, ShiftJisNamesWithBackslashTrailBytes) {
    // 表 and ソ end in the byte of '\' in Shift-JIS.
    WriteFile(source_ / "表" / "ソース.cpp", "code");
    ASSERT_TRUE(Run());
    EXPECT_EQ(RecordNames(archive_), std::vector<std::string>{SjisLiteral("表\\ソース.cpp")});
    // Spells out the bytes to show the trap: after 95 comes 5C twice, first as the second half of
    // 表 and then as the real separator, and 83 5C is ソ.
    EXPECT_EQ(SjisLiteral("表\\ソース.cpp"), std::string("\x95\x5C\x5C\x83\x5C\x81\x5B\x83\x58.cpp"));
}

TEST_F(Backup, UnknownCompressionTypeWritesNothing) {
    // One value on each side of the accepted types. The folder must stay empty, without even a
    // hidden file.
    for (int type : {-1, 5}) {
        EXPECT_FALSE(file_.Backup(Sjis(archive_), Sjis(source_), "*.*", "", type, options_));
        EXPECT_TRUE(OutFolder().empty());
    }
}

TEST_F(Backup, ArchiveWriteFailureNamesTheHiddenFileAndLeavesNoFile) {
    struct Case {
        const char* what;
        std::size_t budget;
        std::size_t fileSize;
        int storedFiles;
    };
    // The writer hands its buffer over in blocks: a small archive meets the
    // failure when it is closed, a large one while a file is stored.
    const Case cases[] = {
        {"on closing", 0, 100, 2},
        {"while storing", 100000, 3 << 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(source_);
        WriteFile(source_ / "a.dat", std::string(c.fileSize, 'a'));
        WriteFile(source_ / "b.dat", "b");
        // Local objects are used, because the fixture's file_ writes through the real sink and its
        // feedback_ belongs to that one.
        TFakeRunFeedback feedback;
        TFailingBackupFile file(feedback);
        file.SinkBudget = c.budget;

        EXPECT_FALSE(file.Backup(Sjis(archive_), Sjis(source_), "*.*", "", 0));
        ASSERT_EQ(feedback.Failures.size(), 1u);
        // The archive's own name may belong to another run's good archive.
        ASSERT_FALSE(file.TemporaryText().empty());
        // Only the beginning is compared: a dot and the archive's name. What follows is chosen
        // when the file is created.
        EXPECT_TRUE(
            file.TemporaryText().starts_with(Sjis(archive_.parent_path() / ("." + archive_.filename().string()))));
        const std::string named = "\"" + file.TemporaryText() + "\"";
        const std::string reason = SjisLiteral("アーカイブを書き込めませんでした。");
        // The message box puts the name and the reason on two lines, while FailureReason joins
        // them with a space to fit on one.
        EXPECT_EQ(Utf8(feedback.Failures[0].second), Utf8(named + "\n" + reason));
        EXPECT_EQ(Utf8(file.FailureReason()), Utf8(named + " " + reason));
        EXPECT_TRUE(feedback.Report.ends_with(SjisLiteral("実行結果：： 異常終了")));
        // With a budget of 0, the 100 bytes and the 1 byte both wait in the writer's buffer, so
        // two files count as stored before the flush fails. With 100,000, the 3,145,728 bytes of
        // a.dat run out of budget while they are written, so none is counted.
        EXPECT_EQ(file.FileCount(), c.storedFiles);
        EXPECT_TRUE(OutFolder().empty());
    }
}

TEST_F(Backup, ArchiveThatCannotBeCreatedFailsWithTheReportUntouched) {
    // Stands for the text of an earlier run. It has to survive, since this run fails before it has
    // an archive to report on.
    feedback_.Report = "previous";
    EXPECT_FALSE(file_.Backup(Sjis(Root() / "missing" / "x.bck"), Sjis(source_), "*.*", "", 0, options_));
    EXPECT_EQ(feedback_.Report, "previous");
}

TEST_F(Backup, FoldersBelowThePathLimitAreStoredNotDropped) {
    const std::string folder(250, 'd');
    // Twenty folders of 250 bytes, each with its separator, make 20 × 251 = 5,020 bytes before the
    // file's name. That is above PATH_MAX, which is 4,096 on Linux, so the file cannot be reached
    // by handing its whole path to one call.
    TDeepTree tree(source_, 20, folder, "deep.txt", "bottom");
    ASSERT_GT(tree.FilePath().size(), static_cast<std::size_t>(PATH_MAX));
    WriteFile(source_ / "top.txt", "top");
    ASSERT_TRUE(Run()) << Utf8(feedback_.Report);
    std::string deepName = tree.FilePath();
    // The folder names are plain letters, so exchanging the slashes is all it takes to get the
    // record's name.
    std::replace(deepName.begin(), deepName.end(), '/', '\\');
    std::vector<std::string> data;
    auto records = Records(archive_, &data);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Name, "top.txt");
    EXPECT_EQ(records[1].Name, deepName);
    EXPECT_EQ(data[1], "bottom");
    EXPECT_EQ(file_.PassedOver(), 0);
}

TEST_F(Backup, ANameTooLongForTheReaderIsNeverRecorded) {
    // 140 folders of 250 bytes: longer than any name the reader accepts.
    TDeepTree tree(source_, 140, std::string(250, 'd'), "deep.txt", "bottom");
    WriteFile(source_ / "top.txt", "top");
    // At 140 × 251 = 35,140 bytes the folders alone are too long. By default such a name ends the
    // run with a message and leaves no archive, instead of producing one that could not be read
    // back.
    EXPECT_FALSE(Run());
    ASSERT_EQ(feedback_.Failures.size(), 1u);
    EXPECT_NE(feedback_.Failures[0].second.find(SjisLiteral("名前が長すぎる")), std::string::npos);
    EXPECT_TRUE(OutFolder().empty());

    // The same tree no longer ends the run: the deep file is counted as passed over and top.txt is
    // stored.
    options_.Unreadable.SkipUnreadable = true;
    ASSERT_TRUE(Run());
    EXPECT_EQ(RecordNames(archive_), std::vector<std::string>{"top.txt"}) << "the archive stays readable";
    EXPECT_EQ(file_.PassedOver(), 1);
}

TEST_F(Backup, WhatCannotBeReadIsReportedAndCountedNeverDroppedSilently) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& source)> make;
        std::vector<std::string> stored;
        std::vector<std::string> reportLines;
    };
    const Case cases[] = {
        {"a folder without rights",
         [](const fs::path& source) {
             WriteFile(source / "closed" / "secret.txt", "x");
             // Without rights the folder cannot be listed at all, so it gets one line for itself
             // and nothing is said of the file inside.
             chmod((source / "closed").c_str(), 0);
         },
         {"a.txt", "z\\z.txt"},
         {"\r\nclosed " + SjisLiteral("[読み取れないため、たどりません]")}},
        {"a folder whose entries cannot be looked up",
         [](const fs::path& source) {
             WriteFile(source / "half" / "f.txt", "x");
             fs::create_symlink("f.txt", source / "half" / "l.txt");
             // Read without search permission: the names can be listed, but no entry can be
             // reached. The plain file gets as far as the failed opening, while the link already
             // fails when it is looked up, hence the two different lines.
             chmod((source / "half").c_str(), 0444);
         },
         {"a.txt", "z\\z.txt"},
         {"\r\nhalf\\f.txt " + SjisLiteral("[開けないため、保存しません]"),
          "\r\nhalf\\l.txt " + SjisLiteral("[調べられないため、保存しません]")}},
        {"the source folder itself", [](const fs::path& source) { chmod(source.c_str(), 0); }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::permissions(source_, fs::perms::owner_all);
        fs::remove_all(source_);
        WriteFile(source_ / "a.txt", "a");
        WriteFile(source_ / "z" / "z.txt", "z");
        c.make(source_);
        // Permission bits do not hold back root, so the cases run as an ordinary user. Where there
        // is none to run as, the test is skipped, because its results would mean nothing.
        bool ran = RunAsOrdinaryUser(Root(), [&] {
            options_.Unreadable.SkipUnreadable = true;
            ASSERT_TRUE(Run()) << Utf8(feedback_.Report);
            EXPECT_EQ(RecordNames(archive_), c.stored);
            std::vector<std::string> lines = c.reportLines;
            // An empty list stands for the source folder itself. Its line starts with the full
            // path and not with a relative name, so it is put together here.
            if (lines.empty())
                lines.push_back("\r\n" + Sjis(source_) + " " + SjisLiteral("[読み取れないため、たどりません]"));
            for (const std::string& line : lines)
                EXPECT_NE(feedback_.Report.find(line), std::string::npos) << Utf8(line) << "\n"
                                                                          << Utf8(feedback_.Report);
            // Each reported line is one thing passed over, so the counter and the closing line of
            // the report must both agree with the number of lines: 1, 2 and 1 for the three cases.
            EXPECT_EQ(file_.PassedOver(), static_cast<int>(lines.size()));
            EXPECT_NE(feedback_.Report.find(SjisLiteral("読み取れずに飛ばしたもの： ") + std::to_string(lines.size())),
                      std::string::npos);
        });
        if (!ran) GTEST_SKIP() << "no ordinary user to run as";
    }
}

TEST_F(Backup, SkipUnreadablePassesOverWhatWouldEndTheRun) {
    struct Case {
        const char* name;
        const char* reportLine;
    };
    const Case cases[] = {
        {"back\\slash.txt", "back\\slash.txt [名前に \\ を含む"},
        {"smile\xF0\x9F\x98\x80.txt", "smile<U+1F600>.txt [Shift-JIS で表せない"},
        {"vanishing.txt", "vanishing.txt [開けないため、保存しません]"},
    };
    options_.Unreadable.SkipUnreadable = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(source_);
        WriteFile(source_ / "ok.txt", "fine");
        WriteFile(source_ / c.name, "x");
        feedback_ = TFakeRunFeedback();
        // Used for all cases, as fs::remove does nothing when the file is not there. In the last
        // case it removes vanishing.txt as soon as ok.txt is announced, so the file was listed but
        // is gone when its turn comes.
        options_.OnProcessFileChange = [&](TBackupFile&) { fs::remove(source_ / "vanishing.txt"); };

        ASSERT_TRUE(Run()) << Utf8(feedback_.Report);
        EXPECT_EQ(RecordNames(archive_), std::vector<std::string>{"ok.txt"});
        EXPECT_EQ(file_.PassedOver(), 1);
        EXPECT_EQ(file_.FileCount(), 1);
        EXPECT_NE(feedback_.Report.find("\r\n" + SjisLiteral(c.reportLine)), std::string::npos)
            << Utf8(feedback_.Report);
        // Passing over has to be silent: neither a question nor a failure message, only the line
        // in the report.
        EXPECT_TRUE(feedback_.Questions.empty());
        EXPECT_TRUE(feedback_.Failures.empty());
    }
}

TEST_F(Backup, TheArchivesFolderInsideTheSourceIsNeverStored) {
    struct Case {
        const char* what;
        fs::path archive;
        std::vector<std::string> stored;
    };
    // Below the source, the whole folder of the archive is left out, with the earlier archive in
    // it; its parent backups is still entered. When the archive goes into the source itself that
    // folder cannot be left out, so the earlier archive is stored like any other file.
    const Case cases[] = {
        {"below the source", source_ / "backups" / "Sample" / "040502 125426.bck", {"a.txt", "backups\\other.txt"}},
        {"the source itself", source_ / "040502 125426.bck", {"040502 125425.bck", "a.txt", "backups\\other.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(source_);
        WriteFile(source_ / "a.txt", "a");
        WriteFile(source_ / "backups" / "other.txt", "o");
        WriteFile(c.archive.parent_path() / "040502 125425.bck", "an earlier archive");
        // Run works on this path. Its folder already exists, because writing the earlier archive
        // has just created it.
        archive_ = c.archive;

        ASSERT_TRUE(Run()) << Utf8(feedback_.Report);
        EXPECT_EQ(RecordNames(archive_), c.stored) << "no earlier archive below, and never its own hidden file";
        if (c.archive.parent_path() != source_) {
            EXPECT_NE(feedback_.Report.find("\r\nbackups\\Sample " + SjisLiteral("[アーカイブの格納先のため")),
                      std::string::npos);
        }
        // Leaving out the archive's own folder is intended and does not count as something that
        // could not be read.
        EXPECT_EQ(file_.PassedOver(), 0);
    }
}

TEST_F(Backup, ArchiveIsPrivateAndNeverReplacesAnother) {
    WriteFile(source_ / "key", "private");
    const std::string older = "the archive another run wrote this second";
    const fs::path next = archive_.parent_path() / "040502 125427.bck";
    const fs::path free = archive_.parent_path() / "040502 125428.bck";
    WriteFile(archive_, older);
    // Calls Backup directly, since Run would first delete the very file that must survive.
    auto backup = [&] { return file_.Backup(Sjis(archive_), Sjis(source_), "*.*", "", 0, options_); };

    EXPECT_FALSE(backup()) << "no other name offered";
    EXPECT_EQ(ReadFile(archive_), older);
    // Just the older file is there, so the failed run has also removed its own hidden file.
    EXPECT_EQ(OutFolder(), std::vector<std::string>{archive_.filename()});
    ASSERT_EQ(feedback_.Failures.size(), 1u);
    EXPECT_NE(feedback_.Failures[0].second.find(SjisLiteral("同じ名前のファイルが既にある")), std::string::npos);

    WriteFile(next, older);
    std::vector<std::string> offered;
    // Asked each time the wanted name is taken. The first answer is a name that is taken as well,
    // the second a free one, so the run has to go on asking and must not replace next.
    options_.OnArchivePathTaken = [&](const std::string& taken) {
        offered.push_back(taken);
        return Sjis(offered.size() == 1 ? next : free);
    };
    feedback_ = TFakeRunFeedback();
    ASSERT_TRUE(backup());
    EXPECT_EQ(offered, (std::vector<std::string>{Sjis(archive_), Sjis(next)}));
    EXPECT_EQ(ReadFile(archive_), older);
    EXPECT_EQ(ReadFile(next), older);
    EXPECT_EQ(RecordNames(free), std::vector<std::string>{"key"});
    EXPECT_EQ(fs::status(free).permissions(), fs::perms::owner_read | fs::perms::owner_write)
        << "an archive holds copies of private files";
    // The archive got another name than the one asked for, so the report has to say which.
    EXPECT_NE(feedback_.Report.find("\"" + Sjis(free) + SjisLiteral("\" として保存しました")), std::string::npos)
        << Utf8(feedback_.Report);
}

// Two links in every folder to the folder below: followed, each level
// doubled the files below it. No link to a folder is entered, each file is
// stored once, and the links are the user's layout: named, counted, no
// failure, nothing passed over, no question.
TEST_F(Backup, ADoublingTreeOfFolderLinksStoresEachFileOnce) {
    constexpr int kLevels = 6;
    fs::path folder = source_;
    std::vector<std::string> expected;
    std::string relative;
    // Levels 0 to 6 give seven folders with an f.txt each. The upper six also get a subfolder d
    // and two links to it, one relative and one absolute, which makes the 6 × 2 = 12 links of the
    // report. The names are collected in the expected order, a folder's file before its subfolder.
    for (int level = 0; level <= kLevels; ++level) {
        WriteFile(folder / "f.txt", std::to_string(level));
        expected.push_back(relative + "f.txt");
        if (level == kLevels) break;
        fs::create_directories(folder / "d");
        fs::create_symlink("d", folder / "l1");
        fs::create_symlink(folder / "d", folder / "l2");
        folder /= "d";
        relative += "d\\";
    }
    ASSERT_TRUE(Run()) << Utf8(feedback_.Report);
    EXPECT_EQ(RecordNames(archive_), expected);
    EXPECT_NE(feedback_.Report.find("\r\nd\\l1 " + SjisLiteral("[フォルダへのリンクのため、たどりません]")),
              std::string::npos)
        << Utf8(feedback_.Report);
    EXPECT_NE(feedback_.Report.find(SjisLiteral("\r\n  たどらなかったリンク： 12個")), std::string::npos);
    EXPECT_EQ(file_.PassedOver(), 0);
    EXPECT_TRUE(feedback_.Questions.empty());
    EXPECT_TRUE(feedback_.Failures.empty());
}

// A link is stored as its file only when the file, wherever the way there
// went, lies inside the source; the source itself may be named through a
// link. Every other link gets a line saying why and is counted, without
// failing the run or counting as passed over.
TEST_F(Backup, OnlyLinksToFilesInsideTheSourceAreStored) {
    const fs::path outside = Root() / "outside";
    WriteFile(outside / "shadow", "secret");
    WriteFile(source_ / "sub" / "real.txt", "real");
    // A link to a folder outside, placed inside the source. It must not be entered itself, and one
    // of the links below uses it as a way out.
    fs::create_symlink(outside, source_ / "sub" / "etc");
    const std::string folderLink = SjisLiteral("[フォルダへのリンクのため、たどりません]");
    const std::string outsideLink = SjisLiteral("[リンク先がバックアップ元の外にあるため、保存しません]");
    const std::string danglingLink = SjisLiteral("[リンク先が見つからないため、保存しません]");
    // The text is what the link contains, and a relative one counts from the folder of the link.
    // The case through sub/etc looks like a path inside the source but ends outside, so the place
    // where the file really lies has to decide and not the text.
    const struct {
        const char* name;
        fs::path text;
        std::string line;  // empty: stored as "real"
    } links[] = {
        {"a-inside.txt", "sub/real.txt", ""},
        {"b-absolute.txt", source_ / "sub" / "real.txt", ""},
        {"c-shadow", outside / "shadow", outsideLink},
        {"d-relative", "../outside/shadow", outsideLink},
        {"e-through-etc", "sub/etc/shadow", outsideLink},
        {"f-etc", outside, folderLink},
        {"g-dangling", "missing", danglingLink},
    };
    for (const auto& link : links) fs::create_symlink(link.text, source_ / link.name);
    fs::create_symlink(source_, Root() / "project-link");

    // The second round names the source through a link. Were the files' real places compared with
    // that name and not with the folder behind it, the links inside would seem to lead outside.
    for (const fs::path& named : {source_, Root() / "project-link"}) {
        SCOPED_TRACE(named.native());
        feedback_ = TFakeRunFeedback();
        fs::remove(archive_);
        // Called directly because the source differs from the one Run uses; for the same reason
        // the old archive is removed by hand above.
        ASSERT_TRUE(file_.Backup(Sjis(archive_), Sjis(named), "*.*", "", 0, options_)) << Utf8(feedback_.Report);
        std::vector<std::string> data;
        std::vector<std::string> names;
        for (const auto& record : Records(archive_, &data)) names.push_back(record.Name);
        // The three names hold the same content: a stored link becomes an ordinary record with the
        // data of its file.
        EXPECT_EQ(names, (std::vector<std::string>{"a-inside.txt", "b-absolute.txt", "sub\\real.txt"}));
        EXPECT_EQ(data, (std::vector<std::string>{"real", "real", "real"}));
        for (const auto& link : links) {
            if (link.line.empty()) continue;
            EXPECT_NE(feedback_.Report.find(std::string("\r\n") + link.name + " " + link.line), std::string::npos)
                << link.name << "\n"
                << Utf8(feedback_.Report);
        }
        EXPECT_NE(feedback_.Report.find("\r\nsub\\etc " + folderLink), std::string::npos);
        // Five links of the table have a line, and sub\etc is the sixth.
        EXPECT_NE(feedback_.Report.find(SjisLiteral("\r\n  たどらなかったリンク： 6個")), std::string::npos)
            << Utf8(feedback_.Report);
        EXPECT_EQ(feedback_.Report.find("secret"), std::string::npos);
        EXPECT_EQ(file_.PassedOver(), 0);
        EXPECT_TRUE(feedback_.Questions.empty());
    }
}

// Work files of other runs, a live pending archive's and a killed restore's,
// are never stored; a user's hidden files are, even those of the same shape
// without the mark.
TEST_F(Backup, WorkFilesOfOtherRunsAreNotStored) {
    WriteFile(source_ / "a.txt", "whole");
    WriteFile(source_ / ".a.txt.sorvane-L0IaIw", "in part, left by a killed restore");
    WriteFile(source_ / ".a.txt.L0IaIw", "the user's");
    WriteFile(source_ / ".notes.txt.backup", "the user's");
    WriteFile(source_ / ".hidden", "the user's");
    fs::create_directories(source_ / "sets");
    // Stays open until the test ends, so its hidden file lies in sets while the source is walked,
    // as it would with another run at work.
    TPendingFile pending;
    ASSERT_TRUE(pending.Create(source_ / "sets" / "040502 125400.bck", PendingTarget::Keep));
    ASSERT_TRUE(pending.Handle().WriteAll("growing", 7));

    ASSERT_TRUE(Run()) << Utf8(feedback_.Report);
    // Nothing from sets appears, and of the two names made from a.txt only the one without
    // sorvane- in it is stored.
    EXPECT_EQ(RecordNames(archive_),
              (std::vector<std::string>{".a.txt.L0IaIw", ".hidden", ".notes.txt.backup", "a.txt"}));
    EXPECT_EQ(file_.PassedOver(), 0);
}

TEST_F(Backup, AFolderMaskLeavesOutOnlyFoldersOfItsWholeName) {
    // mirror.git ends in one of the masks and node_modules.bak begins with the other, but neither
    // is a whole match. a/.GIT shows that depth and letter case make no difference.
    for (const char* name : {".git/HEAD", "mirror.git/HEAD", "node_modules/x.js", "node_modules.bak/x.js", "a/.GIT/x"})
        WriteFile(source_ / name, "x");
    ASSERT_TRUE(Run("*.*", ".git/;node_modules\\"));
    std::vector<std::string> names = RecordNames(archive_);
    // Sorted so that the check does not depend on the order of the records.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"mirror.git\\HEAD", "node_modules.bak\\x.js"}));
    // The three are .git, node_modules and a\.GIT.
    EXPECT_NE(feedback_.Report.find(SjisLiteral("除外したフォルダ： 3個")), std::string::npos)
        << Utf8(feedback_.Report);
}

}  // namespace
