#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "FileTimesSupport.h"
#include "archive/BackupFile.h"

namespace {

class Restore : public TArchiveTest {
protected:
    void SetUp() override {
        TArchiveTest::SetUp();
        target_ = Root() / "target";
        fs::create_directories(target_);
        archive_ = Root() / "archive.bck";
    }

    void WriteArchive(const std::string& bytes) { WriteFile(archive_, bytes); }
    bool Run() { return file_.Restore(Sjis(archive_), Sjis(target_)); }
    bool Check() { return file_.Verify(Sjis(archive_)); }

    // Every path below a directory, relative to it.
    static std::vector<std::string> Tree(const fs::path& directory) {
        std::vector<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(directory))
            paths.push_back(entry.path().lexically_relative(directory));
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    fs::path target_;
    fs::path archive_;
    TFakeRunFeedback feedback_;
    TBackupFile file_{feedback_};
};

TEST_F(Restore, BackupAndRestoreRoundTrip) {
    fs::path source = Root() / "source";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"表.txt", "hyou"}, {"ソ/ソース.cpp", "int main() {}\n"},      {"a/b/c/deep.txt", "three levels"},
        {"empty.txt", ""},  {"big.bin", std::string(3 << 20, '\x5C')},
    };
    for (const auto& [name, content] : files) WriteFile(source / name, content);
    TFileTimes times{0, FileTimeFromUnix(1000000000, 123456700), FileTimeFromUnix(1083502466, 999999900)};
    for (const auto& [name, content] : files) ASSERT_TRUE(SetFileTimes(source / name, times));
    ASSERT_TRUE(file_.Backup(Sjis(archive_), Sjis(source), "*.*", "", 0));

    std::vector<std::string> restored;
    file_.OnProcessFileChange = [&](TBackupFile& sender) { restored.push_back(Utf8(sender.ProcessFile())); };
    ASSERT_TRUE(Run());
    ASSERT_TRUE(feedback_.Failures.empty());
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
    WriteFile(target_ / "keep" / "x.txt", "old content that is longer");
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
    file_.RestoreMasks = "*.cpp;*.h";
    std::vector<std::string> seen;
    file_.OnProcessFileChange = [&](TBackupFile& sender) { seen.push_back(sender.ProcessFile()); };
    ASSERT_TRUE(Run());
    EXPECT_EQ(Tree(target_), (std::vector<std::string>{"include", "include/x.h", "src", "src/main.cpp"}));
    EXPECT_EQ(seen.size(), 2u) << "passed-over records are not announced";
}

TEST_F(Restore, ArchiveOfTheEndByteAloneIntoAMissingDirectoryMakesNothing) {
    WriteArchive(std::string(1, '\0'));
    EXPECT_TRUE(file_.Restore(Sjis(archive_), Sjis(Root() / "missing")));
    EXPECT_FALSE(fs::exists(Root() / "missing"));
    WriteArchive(StoredRecord("f.txt", "f") + '\0');
    EXPECT_TRUE(file_.Restore(Sjis(archive_), Sjis(Root() / "missing")));
    EXPECT_EQ(ReadFile(Root() / "missing" / "f.txt"), "f");
}

TEST_F(Restore, MissingArchiveFails) {
    EXPECT_FALSE(Run());
    EXPECT_TRUE(Tree(target_).empty());
}

TEST_F(Restore, NamesThatWouldLeaveTheTargetAreRefused) {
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
        WriteArchive(StoredRecord("fine.txt", "ok") + StoredRecord(name, "bad") + '\0');
        feedback_ = TFakeRunFeedback();
        EXPECT_FALSE(Run());
        ASSERT_EQ(feedback_.Failures.size(), 1u);
        EXPECT_EQ(feedback_.Failures[0].first, SjisLiteral("リストア失敗"));
        EXPECT_NE(feedback_.Failures[0].second.find(name), std::string::npos);
        EXPECT_EQ(Tree(Root()), (std::vector<std::string>{"archive.bck", "target", "target/fine.txt"}));
        EXPECT_FALSE(Check());
    }
}

TEST_F(Restore, LinksInTheTargetAreNeverFollowed) {
    fs::path outside = Root() / "outside";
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

TEST_F(Restore, HardLinkedFileIsReplacedNotWrittenThrough) {
    WriteFile(Root() / "outside.txt", "untouched");
    fs::create_hard_link(Root() / "outside.txt", target_ / "shared.txt");
    WriteArchive(StoredRecord("shared.txt", "restored") + '\0');
    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFile(target_ / "shared.txt"), "restored");
    EXPECT_EQ(ReadFile(Root() / "outside.txt"), "untouched");
}

TEST_F(Restore, DamagedArchivesStopWithAFailureNamingTheRecord) {
    const std::string first = StoredRecord("first.txt", "12345");
    auto withSecond = [&](const std::string& second) { return first + second; };
    std::string negativeSize = StoredRecord("second.txt", "abc");
    negativeSize[12] = '\xFF';
    negativeSize[15] = '\xFF';
    struct Case {
        const char* what;
        std::string bytes;
        const char* detail;
    };
    const Case cases[] = {
        {"no end byte", withSecond(""), "終端バイトの前で"},
        {"bad marker", withSecond("\x02"), "先頭バイトが不正"},
        {"bytes after the end byte", withSecond(std::string("\0\x01x", 3)), "終端バイトの後"},
        {"name without terminator", withSecond("\x01second.txt"), "名前の途中"},
        {"empty name", withSecond(std::string("\x01\0", 2)), "名前が空"},
        {"cut inside the fields", withSecond(StoredRecord("second.txt", "abc").substr(0, 20)), "レコードの途中"},
        {"data past the end", withSecond(StoredRecord("second.txt", "abcdef").substr(0, 48)),
         "ファイルの終わりを越えて"},
        {"negative size", withSecond(negativeSize + '\0'), "サイズが負"},
        {"unknown method", withSecond([] {
             std::string r = StoredRecord("second.txt", "abc");
             r[12 + 28] = 9;
             return r + '\0';
         }()),
         "不明な格納方式です (9)"},
        {"stored length differs from size", withSecond([] {
             std::string r = StoredRecord("second.txt", "abc");
             r[12] = 2;
             return r + '\0';
         }()),
         "長さがサイズと一致しません"},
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

TEST_F(Restore, CancelKeepsTheCurrentFileAtItsRecordedLength) {
    WriteArchive(StoredRecord("a.txt", std::string(5000, 'a')) + StoredRecord("b.txt", "b") + '\0');
    // Cancel once the first file's data starts to be copied.
    feedback_.OnColor = [&](GaugeColor color) {
        if (color == GaugeColor::Red) feedback_.Cancelled = true;
    };
    EXPECT_FALSE(Run());
    EXPECT_EQ(fs::file_size(target_ / "a.txt"), 5000u);
    EXPECT_FALSE(fs::exists(target_ / "b.txt"));
    EXPECT_TRUE(feedback_.Failures.empty());
}

TEST_F(Restore, UnwritableOutputReportsTheFile) {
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

}  // namespace
