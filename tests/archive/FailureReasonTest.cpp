// Every failed run leaves a one-line reason for callers without a window;
// where a failure box was shown, the reason is that box's text.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "ArchiveTestSupport.h"
#include "archive/BackupFile.h"
#include "archive/ByteStream.h"

namespace {

// A text without its line breaks, blanks and pointing arrows.
std::string Squeezed(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // The arrow is three bytes in UTF-8: the branch skips two of them and the loop's own step
        // the third. "A\n ↑ B" and "A B" thus both come out as "AB". A carriage return is not
        // dropped and would still count as a difference.
        if (utf8.compare(i, 3, "↑") == 0)
            i += 2;
        else if (utf8[i] != ' ' && utf8[i] != '\n')
            out += utf8[i];
    }
    return out;
}

// Fixture with one small file to back up and a ready archive to restore or verify, so that a run
// fails only through what its case changes.
class FailureReason : public TArchiveTest {
protected:
    void SetUp() override {
        TArchiveTest::SetUp();
        source_ = Root() / "source";
        target_ = Root() / "target";
        // Only the path is set here; the archive itself is left for a backup to create.
        archive_ = Root() / "out.bck";
        stored_ = Root() / "stored.bck";
        WriteFile(source_ / "a.txt", "a");
        // One record built by hand, then a zero byte where the next record would start, which ends
        // the archive.
        WriteFile(stored_, StoredRecord("x.txt", "x") + '\0');
        fs::create_directories(target_);
    }

    // A Shift-JIS path below the scratch directory that names no file on this system.
    std::string Unconvertible() const { return Sjis(Root()) + "/\x85\x40"; }

    fs::path source_;
    fs::path target_;
    fs::path archive_;
    fs::path stored_;
};

// The cases share one scratch directory and run in the listed order, so what one removes or
// creates is still so for those after it: a.txt is gone once the retry case has run.
TEST_F(FailureReason, EachFailureSaysWhyOnOneLine) {
    const std::string damaged = "\x02";
    struct Case {
        const char* what;
        std::function<bool(TBackupFile&, TFakeRunFeedback&)> run;
        std::string expected;  // a part of the reason
        // True where the run also reports the failure through the feedback; the reason must then
        // carry that text.
        bool box;
    };
    const Case cases[] = {
        {"compress type out of range",
         [&](TBackupFile& f, TFakeRunFeedback&) { return f.Backup(Sjis(archive_), Sjis(source_), "*.*", "", 5); },
         SjisLiteral("圧縮の種類 5 は指定できません。"), false},
        {"archive path not convertible",
         [&](TBackupFile& f, TFakeRunFeedback&) { return f.Backup(Unconvertible(), Sjis(source_), "*.*", "", 0); },
         SjisLiteral("このパスはファイル名に変換できません。"), false},
        {"source not convertible",
         [&](TBackupFile& f, TFakeRunFeedback&) { return f.Backup(Sjis(archive_), Unconvertible(), "*.*", "", 0); },
         SjisLiteral("このパスはファイル名に変換できません。"), false},
        {"archive cannot be created",
         [&](TBackupFile& f, TFakeRunFeedback&) {
             return f.Backup(Sjis(Root() / "missing" / "x.bck"), Sjis(source_), "*.*", "", 0);
         },
         Sjis(Root() / "missing" / "x.bck") + SjisLiteral("\" アーカイブを作成できませんでした。"), false},
        {"file not opened, retry declined",
         [&](TBackupFile& f, TFakeRunFeedback&) {
             TBackupOptions options;
             options.Unreadable = {.RetryAttempts = 1, .RetryPause = std::chrono::milliseconds(1)};
             // The walk has already found the file when this hook runs, so removing it here makes
             // the opening fail. One retry after a millisecond keeps the test short.
             options.OnProcessFileChange = [&](TBackupFile&) { fs::remove(source_ / "a.txt"); };
             return f.Backup(Sjis(archive_), Sjis(source_), "*.*", "", 0, options);
         },
         Sjis(source_ / "a.txt") + SjisLiteral("\" を開けませんでした。"), false},
        {"file the archive cannot record",
         [&](TBackupFile& f, TFakeRunFeedback&) {
             // A backslash is an ordinary character in a file name here, but in a record's name it
             // separates folders.
             WriteFile(Root() / "odd" / "back\\slash.txt", "x");
             return f.Backup(Sjis(archive_), Sjis(Root() / "odd"), "*.*", "", 0);
         },
         SjisLiteral("名前に \\ を含むファイルはアーカイブに記録できません。"), true},
        {"archive to restore cannot be opened",
         [&](TBackupFile& f, TFakeRunFeedback&) { return f.Restore(Sjis(Root() / "none.bck"), Sjis(target_)); },
         SjisLiteral("none.bck\" アーカイブを開けませんでした。"), false},
        {"target not convertible",
         [&](TBackupFile& f, TFakeRunFeedback&) { return f.Restore(Sjis(stored_), Unconvertible()); },
         SjisLiteral("このパスはファイル名に変換できません。"), false},
        {"restored file cannot be created",
         [&](TBackupFile& f, TFakeRunFeedback&) {
             // A folder already holding the name of the recorded file keeps the file from being
             // created.
             fs::create_directories(target_ / "x.txt");
             return f.Restore(Sjis(stored_), Sjis(target_));
         },
         SjisLiteral("x.txt\" このファイルの作成に失敗しました。"), true},
        {"damaged archive",
         [&](TBackupFile& f, TFakeRunFeedback&) {
             TMemorySource source(damaged);
             return f.Verify(source);
         },
         SjisLiteral("アーカイブが壊れています： レコードの先頭バイトが不正です (2)"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFakeRunFeedback feedback;
        // A new object for each case, so no reason can be left over from the case before.
        TBackupFile file(feedback);

        EXPECT_FALSE(c.run(file, feedback));
        const std::string& reason = file.FailureReason();
        EXPECT_NE(reason.find(c.expected), std::string::npos) << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
        if (c.box) {
            ASSERT_EQ(feedback.Failures.size(), 1u);
            // The box breaks its text over lines and the reason may not, so the two are compared
            // without their layout.
            EXPECT_EQ(Squeezed(Utf8(reason)), Squeezed(Utf8(feedback.Failures[0].second)));
        } else {
            EXPECT_TRUE(feedback.Failures.empty());
        }
    }
}

TEST_F(FailureReason, SuccessAndCancelLeaveItEmpty) {
    TFakeRunFeedback feedback;
    TBackupFile file(feedback);
    // Type 9 is out of range, so this call fails and leaves a reason on the same object; an empty
    // reason later shows that the run cleared it.
    auto failed = [&] { return !file.Backup(Sjis(archive_), Sjis(source_), "*.*", "", 9); };
    const std::pair<const char*, std::function<bool()>> runs[] = {
        {"backup", [&] { return file.Backup(Sjis(archive_), Sjis(source_), "*.*", "", 0); }},
        {"restore", [&] { return file.Restore(Sjis(stored_), Sjis(target_)); }},
        {"verify", [&] { return file.Verify(Sjis(stored_)); }},
    };
    for (const auto& [what, run] : runs) {
        SCOPED_TRACE(what);
        // The pass before ended with the cancel flag set.
        feedback.Cancelled = false;
        ASSERT_TRUE(failed());
        ASSERT_FALSE(file.FailureReason().empty());
        EXPECT_TRUE(run());
        EXPECT_EQ(file.FailureReason(), "");

        // The successful run emptied the reason, so it is filled again before the cancelled one.
        ASSERT_TRUE(failed());
        feedback.Cancelled = true;
        // A cancelled run returns false just as a failed one does; the empty reason is what tells
        // them apart.
        EXPECT_FALSE(run());
        EXPECT_EQ(file.FailureReason(), "");
    }
}

}  // namespace
