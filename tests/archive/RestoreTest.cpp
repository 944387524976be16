/*
 * Checks how TBackupFile restores and verifies archives, from a plain round trip to damaged, cut,
 * cancelled and unreadable ones. Archive bytes are joined in memory from stored and packed records
 * plus an end byte, so a test can change one byte at a known offset before the bytes go to disk or
 * to a memory source. A run then unpacks them into a target folder, and the test compares the tree
 * on disk with the failures, colours and events the fake feedback collected. Runs in one test
 * share the feedback, the options and the target folder, so loops reset what the last round left.
 * The later tests repeat a restore with decode-ahead and expect the outcome of one thread.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <unordered_set>

#include "ArchiveTestSupport.h"
#include "FileSizeLimit.h"
#include "FileTimesSupport.h"
#include "archive/ArchiveStream.h"
#include "archive/BackupFile.h"
#include "archive/ReplacedFiles.h"

namespace {

// Fixture with a target folder and an archive path side by side below the test's root, so a file
// that escapes the target shows up in Tree(Root()). The archive itself is not made here: a test
// that runs without writing one is testing a missing archive.
class Restore : public TArchiveTest {
protected:
    void SetUp() override {
        TArchiveTest::SetUp();
        target_ = Root() / "target";
        fs::create_directories(target_);
        archive_ = Root() / "archive.bck";
    }

    void WriteArchive(const std::string& bytes) { WriteFile(archive_, bytes); }
    // Both paths are handed over in Shift-JIS, the form TBackupFile takes and reports, which is
    // why tests convert with Sjis before a call and with Utf8 before comparing with native names.
    bool Run() { return file_.Restore(Sjis(archive_), Sjis(target_), options_); }
    bool Check() { return file_.Verify(Sjis(archive_), options_); }

    // Every path below a directory, relative to it.
    static std::vector<std::string> Tree(const fs::path& directory) {
        // Folders are listed as well as files, so an expected list must name each level made on
        // the way: include/x.h brings include with it. Sorting is needed because directory
        // iteration has no fixed order.
        std::vector<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(directory))
            paths.push_back(entry.path().lexically_relative(directory));
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Every path below a directory with its content (empty for a directory) and last-write time.
    static std::map<std::string, std::pair<std::string, uint64_t>> Snapshot(const fs::path& directory) {
        // The map orders entries by relative path, so two snapshots can be compared with == and
        // their names read back in sorted order. Creation and last-access times are not kept, so a
        // difference there goes unnoticed.
        std::map<std::string, std::pair<std::string, uint64_t>> files;
        for (const auto& entry : fs::recursive_directory_iterator(directory)) {
            TFileTimes times;
            GetFileTimes(entry.path(), times);
            files[entry.path().lexically_relative(directory)] = {ReadFile(entry.path()), times.LastWrite};
        }
        return files;
    }

    // Files written beside their place and left there.
    static bool HasTemporaries(const fs::path& directory) {
        // Temporaries are known only by a leading dot in the name, so an archive whose own files
        // start with a dot would trip this check.
        for (const auto& entry : fs::recursive_directory_iterator(directory))
            if (entry.path().filename().native().starts_with(".")) return true;
        return false;
    }

    // The bytes of one packed record (type 1) of `content`, as a backup writes
    // it; name: native, '/' between its parts.
    std::string PackedRecord(const std::string& name, const std::string& content) {
        // The source is emptied first so the backup holds exactly one record; a file left from an
        // earlier call would add a second one and shift the offsets callers compute.
        const fs::path source = Root() / "packed-source";
        fs::remove_all(source);
        WriteFile(source / name, content);
        TFakeRunFeedback quiet;
        TBackupFile writer(quiet);
        const fs::path archive = Root() / "packed.bck";
        EXPECT_TRUE(writer.Backup(Sjis(archive), Sjis(source), "*.*", "", 1));
        std::string bytes = ReadFile(archive);
        fs::remove(archive);
        // The method byte sits five bytes before the data: one for itself and four for the data
        // length. For p/small.txt, 11 bytes long, that is 35 - 5 + 11 = 41. The sum counts the
        // native name, so it holds only for names as long in Shift-JIS as they are here, such as
        // ASCII ones.
        const std::size_t method = kRecordOverhead - 5 + name.size();
        EXPECT_TRUE(bytes.size() > method && bytes[method] == 1) << "packed, not stored";
        // Only the records are returned, without the end byte, so results can be joined with
        // others; the caller appends the end byte once at the very end.
        return RecordsOf(bytes);
    }

    fs::path target_;
    fs::path archive_;
    // Declared before file_, which is built on a reference to it. Tests reset it by assignment,
    // never by replacing the object, so file_ goes on reporting to the same one.
    TFakeRunFeedback feedback_;
    TBackupFile file_{feedback_};
    TRestoreOptions options_;
};

// Two moments far apart: one marks files that were in the target beforehand, the other is written
// into records. A last-write time therefore tells whether a file was left alone or replaced.
const uint64_t kOldTime = FileTimeFromUnix(1000000000, 0);
const uint64_t kRecordedTime = FileTimeFromUnix(1300000000, 0);

// Text that packs well, different for each seed.
std::string Text(std::size_t size, int seed = 0) {
    std::string text;
    // The line number and the seed both go into each line, so texts of different seeds differ from
    // the first line on. The final resize cuts the last line to reach the exact size.
    for (int line = 0; text.size() < size; ++line)
        text += "line " + std::to_string(line * 7 + seed) + " of the text " + std::to_string(seed) + "\n";
    text.resize(size);
    return text;
}

// A stored record whose method byte says something else.
std::string WithMethod(std::string record, std::size_t nameLength, char method) {
    // Before the method byte come the marker (1), the name, its terminator (1), the size (4) and
    // the times (24), hence nameLength + 30. For unknown.txt, 11 bytes long, the byte is at 41. A
    // wrong nameLength would change some other field instead.
    record[nameLength + 30] = method;
    return record;
}

TEST_F(Restore, BackupAndRestoreRoundTrip) {
    fs::path source = Root() / "source";
    // In Shift-JIS the second byte of both 表 and ソ is 0x5C, the backslash that separates folders
    // in an archive, so a bytewise split of the names would break them. The list also covers an
    // empty file, nested folders and 3 MiB of that same byte as content.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"表.txt", "hyou"}, {"ソ/ソース.cpp", "int main() {}\n"},      {"a/b/c/deep.txt", "three levels"},
        {"empty.txt", ""},  {"big.bin", std::string(3 << 20, '\x5C')},
    };
    for (const auto& [name, content] : files) WriteFile(source / name, content);
    // The fractions are whole multiples of 100 ns, the step of a file time, so they can come back
    // exactly and be compared without tolerance.
    TFileTimes times{0, FileTimeFromUnix(1000000000, 123456700), FileTimeFromUnix(1083502466, 999999900)};
    for (const auto& [name, content] : files) ASSERT_TRUE(SetFileTimes(source / name, times));
    ASSERT_TRUE(file_.Backup(Sjis(archive_), Sjis(source), "*.*", "", 0));

    std::vector<std::string> restored;
    options_.OnProcessFileChange = [&](TBackupFile& sender) { restored.push_back(Utf8(sender.ProcessFile())); };
    ASSERT_TRUE(Run());
    ASSERT_TRUE(feedback_.Failures.empty());
    // The equal count together with the lookup of each name in the loop below shows that each file
    // is announced exactly once, under its full target path.
    EXPECT_EQ(restored.size(), files.size());
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        // Times first: reading the content moves the last-access time.
        TFileTimes back;
        ASSERT_TRUE(GetFileTimes(target_ / name, back));
        EXPECT_EQ(back.LastWrite, times.LastWrite);
        EXPECT_EQ(back.LastAccess, times.LastAccess);
        EXPECT_TRUE(ReadFile(target_ / name) == content);
        EXPECT_NE(std::find(restored.begin(), restored.end(), (target_ / name).native()), restored.end());
    }
    EXPECT_TRUE(Check());
    EXPECT_FALSE(feedback_.PanelVisible);
}

TEST_F(Restore, CreatesMissingLevelsAndOverwritesExistingFiles) {
    // The old content is longer than the new on purpose: if it were overwritten in place without
    // being cut, its tail would remain and the comparison would fail.
    WriteFile(target_ / "keep" / "x.txt", "old content that is longer");
    // The end byte is added as a char. A string literal "\0" would append nothing, since it ends
    // at its first NUL, and the archive would then count as damaged.
    WriteArchive(StoredRecord("one\\two\\three\\f.txt", "new") + StoredRecord("keep\\x.txt", "new") + '\0');
    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFile(target_ / "one" / "two" / "three" / "f.txt"), "new");
    EXPECT_EQ(ReadFile(target_ / "keep" / "x.txt"), "new");
}

TEST_F(Restore, ArchiveOfTheEndByteAloneRestoresNothing) {
    WriteArchive(std::string(1, '\0'));
    EXPECT_TRUE(Run());
    EXPECT_TRUE(Tree(target_).empty());
    EXPECT_TRUE(feedback_.Failures.empty());
}

TEST_F(Restore, OnlyRecordsWhoseLeafMatchesTheMasksAreRestored) {
    WriteArchive(StoredRecord("src\\main.cpp", "m") + StoredRecord("src\\notes.txt", "n") +
                 StoredRecord("include\\x.h", "x") + '\0');
    // Masks are matched against the last part of the name, so *.cpp takes src\main.cpp whatever
    // its folder. A record passed over makes neither a file nor an event.
    options_.Choice.Masks = "*.cpp;*.h";
    std::vector<std::string> seen;
    options_.OnProcessFileChange = [&](TBackupFile& sender) { seen.push_back(sender.ProcessFile()); };
    ASSERT_TRUE(Run());
    EXPECT_EQ(Tree(target_), (std::vector<std::string>{"include", "include/x.h", "src", "src/main.cpp"}));
    EXPECT_EQ(seen.size(), 2u) << "passed-over records are not announced";
}

TEST_F(Restore, ArchiveOfTheEndByteAloneIntoAMissingDirectoryMakesNothing) {
    WriteArchive(std::string(1, '\0'));
    // The target folder is created on the way to the first file, not at the start of the run: with
    // no records it stays missing, and with one record the same call makes it.
    EXPECT_TRUE(file_.Restore(Sjis(archive_), Sjis(Root() / "missing"), options_));
    EXPECT_FALSE(fs::exists(Root() / "missing"));
    WriteArchive(StoredRecord("f.txt", "f") + '\0');
    EXPECT_TRUE(file_.Restore(Sjis(archive_), Sjis(Root() / "missing"), options_));
    EXPECT_EQ(ReadFile(Root() / "missing" / "f.txt"), "f");
}

TEST_F(Restore, MissingArchiveFails) {
    // Nothing has written archive_ at this point, so opening it is what fails; the target must
    // stay empty.
    EXPECT_FALSE(Run());
    EXPECT_TRUE(Tree(target_).empty());
}

TEST_F(Restore, NamesThatWouldLeaveTheTargetAreRefused) {
    // Names that climb out, start at a root, have an empty or a dot part, or end in a separator,
    // with both kinds of slash. The last two are not valid Shift-JIS text: a double-byte code with
    // no character assigned, and a lead byte with nothing after it.
    const std::string names[] = {
        "..\\escape.txt",
        "a\\..\\..\\escape.txt",
        ".\\x.txt",
        "\\escape.txt",
        "dir\\",
        "a\\\\b.txt",
        "..",
        "a/../../escape.txt",
        "/etc/escape.txt",
        std::string("\x85\x40.txt"),
        std::string("x\x95"),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // A good record comes first to show that the run restores what precedes the bad name and
        // refuses only from there.
        WriteArchive(StoredRecord("fine.txt", "ok") + StoredRecord(name, "bad") + '\0');
        feedback_ = TFakeRunFeedback();
        EXPECT_FALSE(Run());
        ASSERT_EQ(feedback_.Failures.size(), 1u);
        EXPECT_EQ(feedback_.Failures[0].first, SjisLiteral("リストア失敗"));
        EXPECT_NE(feedback_.Failures[0].second.find(name), std::string::npos);
        // Looks at the whole root rather than the target, so a file written one level up would
        // appear in the list and fail the test.
        EXPECT_EQ(Tree(Root()), (std::vector<std::string>{"archive.bck", "target", "target/fine.txt"}));
        EXPECT_FALSE(Check());
    }
}

TEST_F(Restore, LinksInTheTargetAreNeverFollowed) {
    fs::path outside = Root() / "outside";
    // The victim lies outside the target and is reached through a linked folder and through a
    // linked file. The three names cover overwriting through the folder link, creating a new file
    // through it, and writing to the link itself.
    WriteFile(outside / "victim.txt", "untouched");
    fs::create_symlink(outside, target_ / "dir");
    fs::create_symlink(outside / "victim.txt", target_ / "file.txt");
    for (const char* name : {"dir\\victim.txt", "dir\\new.txt", "file.txt"}) {
        SCOPED_TRACE(name);
        WriteArchive(StoredRecord(name, "overwritten") + '\0');
        feedback_ = TFakeRunFeedback();
        EXPECT_FALSE(Run());
        ASSERT_EQ(feedback_.Failures.size(), 1u);
        EXPECT_NE(Utf8(feedback_.Failures[0].second).find("このファイルの作成に失敗しました"), std::string::npos);
        EXPECT_EQ(ReadFile(outside / "victim.txt"), "untouched");
        EXPECT_FALSE(fs::exists(outside / "new.txt"));
    }
}

// Chosen by their exact names, as the contents dialog chooses them: names with
// ';' and ',' in them too, and only those the masks take as well.
TEST_F(Restore, ChosenNamesRestoreJustThoseFiles) {
    WriteArchive(StoredRecord("a\\x.txt", "1") + StoredRecord("a\\y.txt", "2") + StoredRecord("b;c,d.txt", "3") +
                 std::string(1, '\0'));
    // The set holds names as the archive spells them, with backslashes. It is compared whole, so
    // the ; and , in b;c,d.txt do not split it as they might in a list of masks.
    options_.Choice.Names = std::make_shared<const std::unordered_set<std::string>>(
        std::unordered_set<std::string>{"a\\x.txt", "b;c,d.txt"});
    ASSERT_TRUE(Run());
    EXPECT_EQ(Tree(target_), (std::vector<std::string>{"a", "a/x.txt", "b;c,d.txt"}));
    fs::remove_all(target_);
    // Names and masks both have to accept a record. x.* still takes a\x.txt but drops b;c,d.txt,
    // although that name remains in the set.
    options_.Choice.Masks = "x.*";
    ASSERT_TRUE(Run());
    EXPECT_EQ(Tree(target_), (std::vector<std::string>{"a", "a/x.txt"}));
}

// A name longer than the format allows is damage there, which names the
// record by the longest name allowed, wherever the name lies in the reader's
// buffer; one of just that length reads.
TEST(ArchiveReader, ANameTooLongIsDamageNamedByItsFirstBytes) {
    // The padding moves the long name close to the 256 KiB mark. With 262144 - 140 bytes of data,
    // the record "pad" takes 38 more and the next marker 1, so the name starts at offset 262043,
    // 101 bytes before the mark, and runs across it.
    for (const std::size_t padding :
         {std::size_t{0}, std::size_t{(256 << 10) - 140}, std::size_t{(256 << 10) - 20000}}) {
        for (const std::size_t length : {kLongestName, kLongestName + 1, kLongestName + 5000}) {
            SCOPED_TRACE(std::to_string(padding) + " " + std::to_string(length));
            const std::string bytes = (padding ? StoredRecord("pad", std::string(padding, 'p')) : "") +
                                      StoredRecord(std::string(length, 'n'), "x") + std::string(1, '\0');
            TMemorySource source({bytes.data(), bytes.size()});
            TArchiveReader reader;
            ASSERT_TRUE(reader.Open(source));
            TArchiveRecord record;
            // The pad record must be read and its data skipped before the next call to Next can
            // reach the record under test.
            if (padding) {
                ASSERT_TRUE(reader.Next(record) == ReadStatus::Record && reader.SkipData());
            }
            const ReadStatus status = reader.Next(record);
            if (length == kLongestName) {
                EXPECT_EQ(status, ReadStatus::Record);
                continue;
            }
            ASSERT_EQ(status, ReadStatus::Damaged);
            EXPECT_NE(reader.Damage().find(SjisLiteral("名前が長すぎます")), std::string::npos);
            // The quotes on both sides pin the length: a name cut one byte earlier or later would
            // not match.
            EXPECT_NE(reader.Damage().find("\"" + std::string(kLongestName, 'n') + "\""), std::string::npos);
        }
    }
}

// The look for files a restore would replace passes over the files below a
// folder the target lacks, and only those: a file beside that folder, or
// after it in a folder of a name that begins alike, is still looked at.
TEST_F(Restore, TheReplaceCheckSeesPastAFolderTheTargetLacks) {
    // The order matters. a\w.txt follows a\sub\y.txt, so skipping the missing a\sub must end in
    // time to see it, and ab\c.txt follows the files of a, so a bare prefix test on "a" would
    // wrongly skip it.
    WriteArchive(StoredRecord("a\\x.txt", "1") + StoredRecord("a\\sub\\y.txt", "2") + StoredRecord("a\\w.txt", "3") +
                 StoredRecord("ab\\c.txt", "4") + StoredRecord("b\\z.txt", "5") + std::string(1, '\0'));
    // Runs the look afresh on the target as it stands and returns the names sorted, with '/'
    // between their parts. value() throws if the look itself failed, so a failure cannot pass for
    // an empty list.
    auto replaced = [&] {
        std::vector<std::string> names;
        const auto found = FindReplacedFiles(archive_, target_, {});
        for (const TReplacedFile& file : found.value()) names.push_back(file.Name);
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_TRUE(replaced().empty()) << "an empty target";
    WriteFile(target_ / "a" / "w.txt", "other");
    WriteFile(target_ / "ab" / "c.txt", "other");
    EXPECT_EQ(replaced(), (std::vector<std::string>{"a/w.txt", "ab/c.txt"}));
    fs::remove_all(target_ / "a");
    EXPECT_EQ(replaced(), (std::vector<std::string>{"ab/c.txt"}));
}

TEST_F(Restore, HardLinkedFileIsReplacedNotWrittenThrough) {
    WriteFile(Root() / "outside.txt", "untouched");
    // Both names share one file on disk. Opening shared.txt and writing into it would change
    // outside.txt too; only putting a new file under the name leaves the other intact.
    fs::create_hard_link(Root() / "outside.txt", target_ / "shared.txt");
    WriteArchive(StoredRecord("shared.txt", "restored") + '\0');
    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFile(target_ / "shared.txt"), "restored");
    EXPECT_EQ(ReadFile(Root() / "outside.txt"), "untouched");
}

TEST_F(Restore, DamagedArchivesStopWithAFailureNamingTheRecord) {
    // One whole record comes before each fault, so the messages must speak of the second record
    // and first.txt must still be restored. This holds even for the missing end byte, which is
    // noticed where a second record would start.
    const std::string first = StoredRecord("first.txt", "12345");
    auto withSecond = [&](const std::string& second) { return first + second; };
    struct Case {
        const char* what;
        std::string bytes;
        const char* detail;
    };
    // Offsets for second.txt, 10 bytes long: the size is at 12, the times from 16, the data from
    // 45. Cutting at 20 ends inside the times, and cutting at 48 leaves three of the six data
    // bytes. Strings with a NUL inside are given an explicit length, or they would end there.
    const Case cases[] = {
        {"no end byte", withSecond(""), "終端バイトの前で"},
        {"bad marker", withSecond("\x02"), "先頭バイトが不正"},
        {"bytes after the end byte", withSecond(std::string("\0\x01x", 3)), "終端バイトの後"},
        {"name without terminator", withSecond("\x01second.txt"), "名前の途中"},
        {"empty name", withSecond(std::string("\x01\0", 2)), "名前が空"},
        {"cut inside the fields", withSecond(StoredRecord("second.txt", "abc").substr(0, 20)), "レコードの途中"},
        {"negative data length", withSecond([] {
             std::string r = StoredRecord("second.txt", "abc");
             // The data length of second.txt starts at 1 + 10 + 1 + 4 + 24 + 1 = 41. Four bytes of
             // FF read as -1, and a reader that trusted it could not find the next record, so this
             // ends the run.
             r.replace(41, 4, "\xFF\xFF\xFF\xFF");
             return r + '\0';
         }()),
         "データ長が負"},
        {"data past the end", withSecond(StoredRecord("second.txt", "abcdef").substr(0, 48)),
         "ファイルの終わりを越えて"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteArchive(c.bytes);
        feedback_ = TFakeRunFeedback();
        EXPECT_FALSE(Check());
        ASSERT_EQ(feedback_.Failures.size(), 1u);
        std::string text = Utf8(feedback_.Failures[0].second);
        EXPECT_NE(text.find("アーカイブが壊れています"), std::string::npos) << text;
        EXPECT_NE(text.find(c.detail), std::string::npos) << text;
        EXPECT_NE(text.find("2番目のレコード"), std::string::npos) << text;

        feedback_ = TFakeRunFeedback();
        EXPECT_FALSE(Run());
        EXPECT_EQ(ReadFile(target_ / "first.txt"), "12345");
        EXPECT_FALSE(fs::exists(target_ / "second.txt"));
    }
}

TEST_F(Restore, EveryTruncationOfAnArchiveIsCaught) {
    // The records take 47 and 40 bytes, 88 with the end byte, so the loop tries lengths 0 to 87.
    // Length 47 cuts cleanly between records and 87 lacks just the end byte; both still have to
    // fail, which only the end byte makes possible.
    std::string whole = StoredRecord("a\\x.txt", "hello") + StoredRecord("y.txt", "") + '\0';
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        WriteArchive(whole.substr(0, length));
        feedback_ = TFakeRunFeedback();
        EXPECT_FALSE(Check());
        EXPECT_EQ(feedback_.Failures.size(), 1u);
    }
    WriteArchive(whole);
    EXPECT_TRUE(Check());
}

TEST_F(Restore, UnwritableOutputReportsTheFile) {
    // A folder of the file's own name stands in the way, which makes the file impossible to create
    // whatever rights the test runs with.
    fs::create_directories(target_ / "taken.txt");
    WriteArchive(StoredRecord("taken.txt", "x") + '\0');
    EXPECT_FALSE(Run());
    ASSERT_EQ(feedback_.Failures.size(), 1u);
    std::string expected = "\"" + Sjis(target_ / "taken.txt") +
                           SjisLiteral(
                               "\"\n  ↑このファイルの作成に失敗しました。\n\n復元先のファイルが読み取り専用であるか、"
                               "ディレクトリが存在しないものと思われます。");
    EXPECT_EQ(feedback_.Failures[0], std::make_pair(SjisLiteral("リストア失敗"), expected));
}

// Each fault below runs on the caller's thread and with decode-ahead.
class RestoreFault : public Restore, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        Restore::SetUp();
        options_.DecodeAhead = GetParam();
    }

    // A file the restore must leave as it was.
    void WriteOld(const std::string& name) {
        WriteFile(target_ / name, "old " + name);
        ASSERT_TRUE(SetFileTimes(target_ / name, {0, kOldTime, kOldTime}));
    }
    void ExpectOld(const std::string& name) {
        SCOPED_TRACE(name);
        TFileTimes times;
        ASSERT_TRUE(GetFileTimes(target_ / name, times));
        // The time is checked as well as the content, so a file rewritten with the same bytes
        // would still be noticed.
        EXPECT_EQ(times.LastWrite, kOldTime);
        EXPECT_EQ(ReadFile(target_ / name), "old " + name);
    }
};

INSTANTIATE_TEST_SUITE_P(Threads, RestoreFault, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "DecodeAhead" : "OneThread"; });

TEST_P(RestoreFault, DamagedRecordsCostOnlyTheirFilesAndAreNamed) {
    // Four kinds of damage that leave the data length intact, so the reader can step to the next
    // record. Each costs its own file and the run goes on, unlike a fault in the record structure,
    // which ends it.
    std::string broken = PackedRecord("broken.txt", Text(20000));
    const std::size_t dataStart = kRecordOverhead + std::string("broken.txt").size();
    // Only the packed data is overwritten, from 35 + 10 = 45 on. The head stays valid, so the
    // fault appears only once the data is expanded.
    for (std::size_t i = dataStart; i < broken.size(); ++i) broken[i] = '\xFF';
    std::string negative = StoredRecord("negative.txt", "abc");
    // The size field follows the marker, 12 name bytes and the terminator, so it starts at 14. Its
    // highest byte, little-endian, is at 17, and 0x80 there sets the sign bit.
    negative[12 + 2 + 3] = '\x80';
    std::string mismatch = StoredRecord("mismatch.txt", "abc");
    // Lowers the size from 3 to 2 while three data bytes remain. In a stored record the two must
    // agree.
    mismatch[14] = 2;
    WriteArchive(StoredRecord("first.txt", "1", kRecordedTime) + broken +
                 WithMethod(StoredRecord("unknown.txt", "abc"), 11, 9) + negative + mismatch +
                 PackedRecord("last.txt", Text(30000)) + '\0');
    for (const char* name : {"broken.txt", "unknown.txt", "negative.txt", "mismatch.txt"}) WriteOld(name);

    EXPECT_FALSE(Run());
    EXPECT_EQ(ReadFile(target_ / "first.txt"), "1");
    EXPECT_EQ(ReadFile(target_ / "last.txt"), Text(30000)) << "the files after the damage are restored";
    for (const char* name : {"broken.txt", "unknown.txt", "negative.txt", "mismatch.txt"}) ExpectOld(name);
    EXPECT_FALSE(HasTemporaries(target_));
    // The damaged files are gathered into one message in archive order, shown once, rather than
    // one failure for each record.
    ASSERT_EQ(feedback_.Failures.size(), 1u);
    EXPECT_EQ(Utf8(feedback_.Failures[0].second),
              "データが壊れているため、次のファイルを展開できませんでした：\n"
              "  broken.txt（圧縮データが壊れています）\n"
              "  unknown.txt（不明な格納方式です (9)）\n"
              "  negative.txt（サイズが負の値です）\n"
              "  mismatch.txt（無圧縮データの長さがサイズと一致しません）");
    // The same text on a single line: each line break with its indent has become a space.
    EXPECT_EQ(file_.FailureReason(),
              Utf8ToSjis("データが壊れているため、次のファイルを展開できませんでした： "
                         "broken.txt（圧縮データが壊れています） unknown.txt（不明な格納方式です "
                         "(9)） negative.txt（サイズが負の値です） mismatch.txt（無圧縮データの"
                         "長さがサイズと一致しません）")
                  .value());

    const auto failure = feedback_.Failures[0].second;
    feedback_ = TFakeRunFeedback();
    EXPECT_FALSE(Check());
    ASSERT_EQ(feedback_.Failures.size(), 1u);
    EXPECT_EQ(feedback_.Failures[0].second, failure) << "verify names the same files";
}

TEST_P(RestoreFault, CancelLeavesTheFileAtWorkAsItWasAndNoTemporaries) {
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed);
        const std::string content = Text(300000);
        WriteArchive(StoredRecord("first.txt", "1") +
                     (packed ? PackedRecord("a.txt", content) : StoredRecord("a.txt", content)) +
                     StoredRecord("b.txt", "b") + '\0');
        // Clears the target for the second round, where first.txt would otherwise be left from the
        // first, then plants a.txt anew.
        fs::remove_all(target_);
        WriteOld("a.txt");
        // The reset has to come before the hook is set, since assigning a new feedback object
        // would drop the hook with the rest.
        feedback_ = TFakeRunFeedback();
        // Cancelled once the content of a.txt starts to be written.
        feedback_.OnColor = [&](GaugeColor) {
            if (file_.ProcessFile().ends_with("a.txt")) feedback_.Cancelled = true;
        };
        EXPECT_FALSE(Run());
        // Cancelling makes the run return false but is not a failure: no reason is kept and no
        // message is shown. first.txt, finished before the cancel, stays in place.
        EXPECT_TRUE(file_.FailureReason().empty());
        EXPECT_TRUE(feedback_.Failures.empty());
        EXPECT_EQ(ReadFile(target_ / "first.txt"), "1");
        ExpectOld("a.txt");
        EXPECT_FALSE(fs::exists(target_ / "b.txt"));
        EXPECT_FALSE(HasTemporaries(target_));
    }
}

TEST_P(RestoreFault, FullDiskNeverReplacesTheOldFile) {
    const std::string big = Text(200000, 1);
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed);
        WriteArchive(StoredRecord("small.txt", "s", kRecordedTime) +
                     (packed ? PackedRecord("big.txt", big) : StoredRecord("big.txt", big, kRecordedTime)) +
                     StoredRecord("after.txt", "a") + '\0');
        fs::remove_all(target_);
        WriteOld("big.txt");
        feedback_ = TFakeRunFeedback();
        {
            // The limit of 65536 bytes lets the one-byte small.txt through and stops the 200000
            // bytes of big.txt part way. It lasts only for this block, because the next round has
            // to write an archive larger than that.
            TFileSizeLimit limit(64 << 10);
            EXPECT_FALSE(Run());
        }
        ASSERT_EQ(feedback_.Failures.size(), 1u);
        EXPECT_EQ(feedback_.Failures[0].second,
                  "\"" + Sjis(target_ / "big.txt") + SjisLiteral("\"\n  ↑このファイルへの書き込みに失敗しました。"));
        EXPECT_EQ(ReadFile(target_ / "small.txt"), "s");
        ExpectOld("big.txt");
        // A failed write ends the run, so the record after it is not tried; damaged data, by
        // contrast, costs only its own file.
        EXPECT_FALSE(fs::exists(target_ / "after.txt"));
        EXPECT_FALSE(HasTemporaries(target_));
    }
}

// Decoding ahead on other threads, however many, changes nothing a user or a
// caller can see: the same files, times, events, gauge colours, report and
// failures as on one thread, whole, damaged, cut short or cancelled.
TEST_F(Restore, DecodeAheadRestoresWhatOneThreadRestores) {
    // More than the queue between the threads holds at once.
    const std::string large = PackedRecord("p/large.txt", std::string(5 << 20, 'z'));
    const std::string packed =
        PackedRecord("p/small.txt", Text(5000, 3)) + PackedRecord("p/same.bin", std::string(256 << 10, 'z'));
    std::string broken = PackedRecord("broken.txt", Text(70000, 4));
    // broken.txt has 10 characters, so the fill starts at the first data byte and leaves the head
    // readable.
    std::fill(broken.begin() + kRecordOverhead + 10, broken.end(), '\xFF');
    // Small packed records, expanded side by side.
    std::string many;
    // Sizes run from 3000 to 6900 bytes and each text has its own seed, so a result put under the
    // wrong name or out of order would show in the snapshot.
    for (int k = 0; k < 40; ++k) many += PackedRecord("m/" + std::to_string(k) + ".txt", Text(3000 + 100 * k, k));
    const std::string stored = StoredRecord("s\\a.txt", "a", kRecordedTime) + StoredRecord("s\\empty.txt", "") +
                               StoredRecord(Sjis("表\\ソ.txt"), Text(700000, 5), kRecordedTime);
    struct Case {
        const char* what;
        std::string archive;
        std::string masks;
        std::string cancelAt;  // a leaf name: the run is cancelled when its file comes up
        std::string inTheWay;  // a folder where a file is to go
    };
    // Covers whole archives, then each way a run can end early. The cut in "cut short" falls
    // inside the 700000 stored bytes of 表\ソ.txt, while "many" repeats its first records at the
    // end, so some names are written twice in one run. Of the files m/0.txt to m/39.txt, "20.txt"
    // matches only m/20.txt.
    const Case cases[] = {
        {"stored", stored + '\0', "", "", ""},
        {"packed", packed + large + stored + '\0', "", "", ""},
        {"masks", packed + stored + '\0', "*.bin;a.*", "", ""},
        {"damaged records", stored + broken + WithMethod(StoredRecord("unknown.txt", "x"), 11, 7) + packed + '\0', "",
         "", ""},
        {"cut short", packed + stored.substr(0, stored.size() - 1000), "", "", ""},
        {"many", many + stored + many.substr(0, many.size() / 2) + '\0', "", "", ""},
        {"cut inside packed data", many + packed.substr(0, packed.size() - 100), "", "", ""},
        {"cancel among many", many + stored + '\0', "", "20.txt", ""},
        {"bad name", stored + StoredRecord("..\\x.txt", "x") + packed + '\0', "", "", ""},
        {"cancel while large", large + packed + stored + '\0', "", "large.txt", ""},
        {"cancel while stored", stored + packed + '\0', "", Sjis("ソ.txt"), ""},
        {"unwritable place", stored + packed + '\0', "", "", "small.txt"},
    };
    // All that a caller can observe of one run. The feedback is copied, because the shared one is
    // reset for the next run.
    struct Seen {
        bool ok;
        std::string reason;
        std::vector<std::string> events;
        TFakeRunFeedback feedback;
        std::map<std::string, std::pair<std::string, uint64_t>> tree;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteArchive(c.archive);
        auto restore = [&](bool ahead, int cores) {
            fs::remove_all(target_);
            if (c.inTheWay.empty()) {
                WriteFile(target_ / "p" / "small.txt", "old");
                SetFileTimes(target_ / "p" / "small.txt", {0, kOldTime, kOldTime});
            } else {
                fs::create_directories(target_ / "p" / c.inTheWay / "x");
            }
            Seen seen;
            feedback_ = TFakeRunFeedback();
            options_.DecodeAhead = ahead;
            options_.Cores = cores;
            options_.Choice.Masks = c.masks;
            options_.OnProcessFileChange = [&](TBackupFile& sender) {
                seen.events.push_back(sender.ProcessFile());
                if (!c.cancelAt.empty() && sender.ProcessFile().ends_with(c.cancelAt)) feedback_.Cancelled = true;
            };
            seen.ok = Run();
            seen.reason = file_.FailureReason();
            seen.feedback = feedback_;
            seen.tree = Snapshot(target_);
            EXPECT_FALSE(HasTemporaries(target_));
            // The hook refers to seen, a local of this lambda, so it must not stay in options_
            // once the lambda returns.
            options_.OnProcessFileChange = nullptr;
            return seen;
        };
        const Seen plain = restore(false, 0);
        for (const int cores : {1, 2, 4}) {
            SCOPED_TRACE(cores);
            const Seen ahead = restore(true, cores);
            EXPECT_EQ(ahead.ok, plain.ok);
            EXPECT_EQ(ahead.reason, plain.reason);
            EXPECT_EQ(ahead.events, plain.events);
            EXPECT_EQ(ahead.feedback.Failures, plain.feedback.Failures);
            EXPECT_EQ(ahead.feedback.Report, plain.feedback.Report);
            EXPECT_EQ(ahead.feedback.Colors, plain.feedback.Colors);
            EXPECT_EQ(ahead.feedback.Cancelled, plain.feedback.Cancelled);
            EXPECT_FALSE(ahead.feedback.PanelVisible);
            EXPECT_TRUE(ahead.tree == plain.tree);
        }
        // Guards the comparisons above: a case in which no file came up at all would agree with
        // itself and prove nothing.
        EXPECT_FALSE(plain.events.empty());
    }
}

// An archive that can no longer be read part way through a packed record's
// data (a failing disk; a file cut short is caught at the record's head) ends
// the restore at that record the same way whichever thread expands it, also
// when the stream is corrupt before the failure.
TEST_F(Restore, AReadFailureInsidePackedDataEndsTheRunAsOnOneThread) {
    // A source whose reads fail from one byte on.
    class TFailingSource : public TMemorySource {
    public:
        TFailingSource(std::span<const char> bytes, int64_t failAt) : TMemorySource(bytes), failAt_(failAt) {}
        int64_t Read(char* buffer, std::size_t size) override {
            // A read that crosses the failing byte is shortened to end just before it, and only
            // the next one returns -1. With failAt_ 1000, position 900 and a size of 4096, the
            // first read gives 100 bytes.
            if (position_ >= failAt_) return -1;
            const int64_t count = TMemorySource::Read(buffer, std::min<std::size_t>(size, failAt_ - position_));
            // A negative count from the base class must not move the position backwards.
            position_ += std::max<int64_t>(count, 0);
            return count;
        }
        bool Seek(int64_t position) override {
            // The position is kept here as well as in the base class, so both have to follow a
            // seek or the failure would come at the wrong byte.
            position_ = position;
            return TMemorySource::Seek(position);
        }

    private:
        int64_t failAt_;
        int64_t position_ = 0;
    };
    std::string many;
    for (int k = 0; k < 10; ++k) many += PackedRecord("m/" + std::to_string(k) + ".txt", Text(3000, k));
    const std::string last = PackedRecord("last.txt", Text(40000, 3));
    std::string corrupt = last;
    corrupt[kRecordOverhead + 8] = '\0';  // a code-length width of 0, right at the data's start
    for (const std::string& tail : {last, corrupt}) {
        const std::string archive = many + tail + '\0';
        // The end byte and the last 199 bytes of the final record lie in the stretch that cannot
        // be read, so the failure falls inside the data of last.txt after the ten small files have
        // been read whole.
        const int64_t failAt = static_cast<int64_t>(archive.size()) - 200;
        struct Seen {
            bool ok;
            std::string reason;
            TFakeRunFeedback feedback;
            std::map<std::string, std::pair<std::string, uint64_t>> tree;
        };
        auto restore = [&](bool ahead, int cores) {
            fs::remove_all(target_);
            feedback_ = TFakeRunFeedback();
            options_.DecodeAhead = ahead;
            options_.Cores = cores;
            // A fresh source for each run, since it remembers its position. It is given a view of
            // archive, which stays alive for the whole round.
            TFailingSource source(archive, failAt);
            const bool ok = file_.Restore(source, Sjis(target_), options_);
            return Seen{ok, file_.FailureReason(), feedback_, Snapshot(target_)};
        };
        const Seen plain = restore(false, 0);
        EXPECT_FALSE(plain.ok);
        EXPECT_EQ(plain.tree.size(), 11u) << "the folder and the files before are restored";
        for (const int cores : {1, 2, 4}) {
            SCOPED_TRACE(cores);
            const Seen ahead = restore(true, cores);
            EXPECT_EQ(ahead.ok, plain.ok);
            EXPECT_EQ(ahead.reason, plain.reason);
            EXPECT_EQ(ahead.feedback.Report, plain.feedback.Report);
            EXPECT_EQ(ahead.feedback.Failures, plain.feedback.Failures);
            EXPECT_TRUE(ahead.tree == plain.tree);
        }
    }
}

// What verify and restore make of an archive with checksums, damaged in one
// place each, and of archives without them. A checksum covers each file's
// content as restored; a name or a time is not covered.
TEST_F(Restore, ChecksumsProveTheContentAndADamagedTrailerCostsOnlyTheProof) {
    using TChecksums = TBackupFile::TChecksums;
    const fs::path source = Root() / "sums";
    WriteFile(source / "plain.txt", "stored as it is");
    WriteFile(source / "packed.txt", Text(20000));
    TFakeRunFeedback quiet;
    TBackupFile writer(quiet);
    ASSERT_TRUE(writer.Backup(Sjis(archive_), Sjis(source), "*.*", "", 3));
    const std::string whole = ReadFile(archive_);
    const std::size_t records = RecordsOf(whole).size();  // the end byte is at records
    // Finding the text verbatim shows that plain.txt was stored rather than packed, so a flip
    // there changes the content without upsetting any decoder.
    const std::size_t plainData = whole.find("stored as it is");
    const std::size_t packedName = whole.find("packed.txt");
    ASSERT_NE(plainData, std::string::npos);
    // From the start of the name: 10 name bytes, the terminator, the size (4), the times (24), the
    // method (1) and the data length (4) lead to the data; 40 more land well inside the packed
    // stream.
    const std::size_t packedData = packedName + 10 + 1 + 4 + 24 + 1 + 4 + 40;
    auto flipped = [&](std::size_t at) {
        std::string bytes = whole;
        // Flips a single bit and leaves the length alone. On the p of packed.txt, 0x70 becomes
        // 0x74, a t, which is why that case expects tacked.txt.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x04);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool verified;    // Verify's result (the command line also fails a damaged trailer)
        TChecksums sums;  // after Verify
        std::vector<std::string> restored;
    };
    // Damaged content fails the run and keeps back its file. A damaged trailer only changes the
    // state of the checksums: the files are still restored and the result stays true. A changed
    // name or time goes unnoticed, and so does a missing trailer, which reads as an archive
    // without checksums.
    const Case cases[] = {
        {"whole", whole, true, TChecksums::Matched, {"packed.txt", "plain.txt"}},
        {"a bit in stored data", flipped(plainData), false, TChecksums::Matched, {"packed.txt"}},
        {"a bit in packed data", flipped(packedData), false, TChecksums::Matched, {"plain.txt"}},
        {"a bit in a name", flipped(packedName), true, TChecksums::Matched, {"plain.txt", "tacked.txt"}},
        {"a bit in a time",
         flipped(packedName + 10 + 1 + 4 + 20),
         true,
         TChecksums::Matched,
         {"packed.txt", "plain.txt"}},
        {"a bit in the trailer's entries",
         flipped(records + 1 + 20 + 10),
         true,
         TChecksums::Damaged,
         {"packed.txt", "plain.txt"}},
        {"a bit in the trailer's own hash",
         flipped(whole.size() - 20),
         true,
         TChecksums::Damaged,
         {"packed.txt", "plain.txt"}},
        {"the trailer cut short",
         whole.substr(0, whole.size() - 1),
         true,
         TChecksums::Damaged,
         {"packed.txt", "plain.txt"}},
        {"no trailer", whole.substr(0, records + 1), true, TChecksums::None, {"packed.txt", "plain.txt"}},
        {"records written by hand", StoredRecord("hand.txt", "h") + '\0', true, TChecksums::None, {"hand.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteArchive(c.bytes);
        feedback_ = TFakeRunFeedback();
        EXPECT_EQ(Check(), c.verified) << Utf8(file_.FailureReason());
        EXPECT_EQ(file_.Checksums(), c.sums);
        if (!c.verified) {
            // Named with why: the content differs, or a packed stream no longer expands to its size.
            const bool stored = c.restored == std::vector<std::string>{"packed.txt"};
            EXPECT_NE(file_.FailureReason().find(stored ? SjisLiteral("plain.txt（内容がチェックサムと一致しません）")
                                                        : std::string("packed.txt")),
                      std::string::npos)
                << Utf8(file_.FailureReason());
        }
        // Starts each case with no target at all, so the names found afterwards come from this run
        // alone.
        fs::remove_all(target_);
        EXPECT_EQ(Run(), c.verified);
        std::vector<std::string> restored;
        for (const auto& [name, content] : Snapshot(target_)) restored.push_back(name);
        EXPECT_EQ(restored, c.restored) << "a file that does not match never takes its place";
        EXPECT_FALSE(fs::exists(target_) && HasTemporaries(target_));
    }
}

}  // namespace
