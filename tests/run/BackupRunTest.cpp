/*
 * Runs whole backups of a small sample tree through TBackupRun and checks what they leave behind:
 * archives on disk, the run's counts, the statistics in the settings and the texts handed to the
 * host. The fixture supplies request, settings, host, file and run, which a test changes before it
 * calls Run. Tests that need another host or independent runs build their own host first, then the
 * backup file on it, then the run on both. Where archive names must be predictable, run.Clock is
 * replaced by a constant, since a name is made from the clock's local time.
 */
#include "run/BackupRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <set>

#include "FileSizeLimit.h"
#include "RunTestSupport.h"
#include "archive/BackupFile.h"
#include "platform/DirectoryListing.h"
#include "platform/PendingFile.h"
#include "run/SetFolder.h"

namespace {

// Backups of the sample tree; the restore runs are in RestoreRunTest.cpp.
class RunLayerBackup : public TSampleTreeTest {};

// A moment for the run's clock: 2027-01-15, 08:00 UTC.
constexpr std::time_t kMoment = 1'800'000'000;

// Both old archives are written at the same real moment, so only their names can tell their ages
// apart. The names come from MakeArchiveName and LocalTime, as the run's own do, which keeps the
// test right in any time zone. Against a limit of 2 days, 3 days back is too old and half a day
// back is not.
TEST_F(RunLayerBackup, TheRunsClockNamesTheArchiveAndAgesTheOldOnes) {
    const fs::path folder = Root() / "dest" / "Sample";
    const int day = 24 * 60 * 60;
    const std::string old = MakeArchiveName(LocalTime(kMoment - 3 * day)) + ".bck";
    const std::string recent = MakeArchiveName(LocalTime(kMoment - day / 2)) + ".bck";
    for (const std::string& name : {old, recent}) WriteFile(folder / name, "an earlier archive");
    run.Clock = [] { return kMoment; };
    request.AgeLimit = {"2", 2};

    ASSERT_TRUE(run.Run(request, settings)) << Utf8(host.Feedback.Report);
    EXPECT_EQ(fs::path(Sjis(run.ArchivePath())), folder / (MakeArchiveName(LocalTime(kMoment)) + ".bck"));
    EXPECT_FALSE(fs::exists(folder / old)) << "three days before the run's clock";
    EXPECT_TRUE(fs::exists(folder / recent));
}

TEST_F(RunLayerBackup, CountsWhatTheWriterReadsAndAddsTheRunToTheStatistics) {
    settings.DoLineCount = true;
    // The blanks and the tab around the masks are there to be trimmed. The run trims them in the
    // caller's own settings and request, which is why both are compared again after the loop.
    settings.LineCountMask = " *.cpp;*.h\t";
    // Starts above what 32 bits can hold, so a total kept or added in a narrower type would show.
    settings.Statistics.TotalBackupByteCount = 5'000'000'000;
    request.IncludeMasks = "  *.*  ";
    // Stored and packed runs must give the same counts, because bytes and lines are counted as
    // read from the source and not as written to the archive.
    for (TCompressType type : {TCompressType::Stored, TCompressType::Depth256}) {
        request.Compress = type;
        ASSERT_TRUE(run.Run(request, settings)) << Utf8(host.Feedback.Report);
        EXPECT_EQ(run.Counts().Files, 3);
        // 32 bytes a run whatever the compression, so the two runs add 64 to the total of
        // 5,000,000,000 checked below. The 4 lines a run make 8 in the same way.
        EXPECT_EQ(run.Counts().Bytes, 15 + 4 + 13);
        EXPECT_EQ(run.Counts().Lines, 3 + 1) << "only files matching the trimmed mask";
    }
    EXPECT_EQ(request.IncludeMasks, "*.*");
    EXPECT_EQ(settings.LineCountMask, "*.cpp;*.h");
    const TStatistics& statistics = settings.Statistics;
    EXPECT_EQ(statistics.TotalBackupCount, 2);
    EXPECT_EQ(statistics.TotalBackupByteCount, 5'000'000'064);
    EXPECT_EQ(statistics.TotalBackupLineCount, 8);
    EXPECT_EQ(statistics.LastBackupHistory, "set");
    // Unlike the totals, this figure is the size of the last archive on disk, so it is compared
    // with the file and not with the 32 bytes read.
    EXPECT_EQ(statistics.LastBackupHistoryByteCount, static_cast<int64_t>(fs::file_size(Sjis(run.ArchivePath()))));
    EXPECT_EQ(host.Statuses.back(), "3" + SjisLiteral("個のファイルをバックアップしました。"));
    EXPECT_EQ(host.Statuses.front(), SjisLiteral("バックアップ中...： main.cpp"));
}

// A run of several volumes counts once, with the bytes of all its volumes,
// and its report says which volumes it wrote.
TEST_F(RunLayerBackup, ARunOfVolumesCountsOnceWithTheBytesOfAllItsVolumes) {
    // Four times 3000 random bytes make 12,000 that packing cannot shrink. Two volumes of 5000
    // cannot hold them, hence the three or more expected below.
    for (int i = 0; i < 4; ++i) WriteFile(Root() / "Sample" / ("r" + std::to_string(i) + ".bin"), RandomBytes(3000, i));
    request.VolumeLimit = 5000;
    run.Clock = [] { return kMoment; };
    ASSERT_TRUE(run.Run(request, settings)) << Utf8(host.Feedback.Report);
    const fs::path folder = Root() / "dest" / "Sample";
    int64_t bytes = 0;
    int volumes = 0;
    // The set folder did not exist before this run, so each entry in it is one of the run's
    // volumes and the sum of their sizes is what the statistics must show.
    for (const auto& entry : fs::directory_iterator(folder)) {
        bytes += static_cast<int64_t>(entry.file_size());
        ++volumes;
    }
    ASSERT_GE(volumes, 3);
    EXPECT_EQ(settings.Statistics.TotalBackupCount, 1);
    EXPECT_EQ(settings.Statistics.LastBackupHistoryByteCount, bytes);
    EXPECT_EQ(settings.Statistics.LastBackupFileCount, 7) << "the sample's three files and the four";
    const std::string base = MakeArchiveName(LocalTime(kMoment));
    // The first volume has the plain name and the last one carries its number: with three volumes
    // the report goes from base.bck to base_3.bck.
    EXPECT_NE(
        host.Feedback.Report.find(SjisLiteral("ボリューム： ") + std::to_string(volumes) + SjisLiteral("個（") + base +
                                  ".bck" + SjisLiteral(" から ") + base + "_" + std::to_string(volumes) + ".bck"),
        std::string::npos)
        << Utf8(host.Feedback.Report);
}

// A separator at the end of the source leaves out the folder named after it, so the archive lies
// directly in dest and not in dest/Sample. The separator added to the destination must make no
// difference.
TEST_F(RunLayerBackup, SourceEndingWithTheSeparatorPutsArchivesIntoTheDestination) {
    request.Source += "/";
    request.Dest += "/";
    // A run that fails after the input checks leaves InputErrors empty, so the message tests for
    // that before it takes the first element.
    ASSERT_TRUE(run.Run(request, settings)) << (host.InputErrors.empty() ? "" : Utf8(host.InputErrors[0]));
    EXPECT_EQ(ArchivesIn(Root() / "dest").size(), 1u);
    EXPECT_EQ(run.Counts().Files, 3);
}

// One faulty request: change is applied to a copy of the fixture's good request, and message is
// the single input error the host must then have received.
struct InputCase {
    const char* name;
    std::function<void(TBackupRequest&, const fs::path& root)> change;
    const char* message;
};

TEST_F(RunLayerBackup, InputErrorsStopTheRunBeforeAnythingIsMade) {
    const InputCase cases[] = {
        {"no source", [](TBackupRequest& r, const fs::path&) { r.Source.clear(); }, "項目を適切に入力してください。"},
        {"no age text", [](TBackupRequest& r, const fs::path&) { r.AgeLimit.Text.clear(); },
         "項目を適切に入力してください。"},
        {"missing source before missing destination",
         [](TBackupRequest& r, const fs::path&) {
             // Both paths are broken to show the order of the checks: the missing source is
             // reported alone, and the destination's error does not join it.
             r.Source += "x";
             r.Dest += "x";
         },
         "バックアップ元ディレクトリが存在しません！！"},
        {"missing destination", [](TBackupRequest& r, const fs::path&) { r.Dest += "x"; },
         "バックアップ先格納親ディレクトリが存在しません！！"},
    };
    for (const InputCase& c : cases) {
        // Each case gets its own host and run, so neither the errors nor Started() of one case can
        // carry over into the next.
        TFakeRunHost caseHost;
        TBackupRun caseRun(file, caseHost);
        TBackupRequest changed = request;
        c.change(changed, Root());
        EXPECT_FALSE(caseRun.Run(changed, settings)) << c.name;
        EXPECT_FALSE(caseRun.Started()) << c.name;
        EXPECT_EQ(caseHost.InputErrors, std::vector<std::string>{SjisLiteral(c.message)}) << c.name;
    }
    // Checked once after all cases, which share the destination and the settings: none of them may
    // have made the set folder or counted a run.
    EXPECT_FALSE(fs::exists(Root() / "dest" / "Sample"));
    EXPECT_EQ(settings.Statistics.TotalBackupCount, 0);
}

// The failure names the path that is in the way and the system's reason.
TEST_F(RunLayerBackup, TheRootIsASourceThatExists) {
    EXPECT_TRUE(IsRunDirectory("/"));
    request.Source = "/";
    // The destination is missing on purpose. It stops the run at the input checks, before it could
    // begin to store the whole file system, and as the source is checked first, the destination's
    // error shows that "/" was accepted.
    request.Dest = Sjis(Root() / "missing");
    EXPECT_FALSE(run.Run(request, settings));
    EXPECT_EQ(host.InputErrors,
              std::vector<std::string>{SjisLiteral("バックアップ先格納親ディレクトリが存在しません！！")})
        << "the source passed its check";
}

TEST_F(RunLayerBackup, ASetFolderThatCannotBeWrittenIsNamedWithTheSystemsReasonAndChangesNoStatistic) {
    // A plain file takes the name the set folder needs. Source and destination themselves exist,
    // so the input checks pass and the error arrives in RunFailures instead of InputErrors.
    WriteFile(Root() / "dest" / "Sample", "a file where the set folder should be");
    EXPECT_FALSE(run.Run(request, settings));
    ASSERT_EQ(host.RunFailures.size(), 1u);
    EXPECT_EQ(host.RunFailures[0].first, TRunKind::Backup);
    EXPECT_EQ(host.RunFailures[0].second, SjisLiteral("バックアップに失敗しました。\n'") +
                                              Sjis(Root() / "dest" / "Sample") + "'\n" +
                                              std::make_error_code(std::errc::not_a_directory).message());
    EXPECT_EQ(host.Statuses.back(), SjisLiteral("バックアップ失敗"));
    EXPECT_EQ(settings.Statistics.TotalBackupCount, 0);
}

TEST_F(RunLayerBackup, ADestinationWithoutWritePermissionIsNamedWithTheSystemsReason) {
    // Permission bits do not hold root back, so the run would succeed and the expectations below
    // would fail.
    if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder; run the tests as a user to see this case";
    fs::permissions(Root() / "dest", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_FALSE(run.Run(request, settings));
    // Given back before the first assertion, because ASSERT_EQ leaves the test at once and dest
    // would otherwise stay without write permission.
    fs::permissions(Root() / "dest", fs::perms::owner_write, fs::perm_options::add);
    ASSERT_EQ(host.RunFailures.size(), 1u);
    // The path named is dest, where the set folder could not be made, and not the set folder, as
    // it is when a file stands in its place.
    EXPECT_EQ(host.RunFailures[0].second, SjisLiteral("バックアップに失敗しました。\n'") + Sjis(Root() / "dest") +
                                              "'\n" + std::make_error_code(std::errc::permission_denied).message());
}

// Writes the archive with one byte of a file's content changed on its way,
// as a failing disk or cable would.
class TCorruptingBackupFile : public TBackupFile {
public:
    using TBackupFile::TBackupFile;

protected:
    // Puts its own sink around the one the base class makes, so the run writes as usual and only
    // the passing bytes are altered. The checksum still describes the true content, which leaves
    // the damage to be found by reading the archive back.
    std::unique_ptr<TByteSink> MakeArchiveSink(TFileHandle& archive) override {
        class TSink : public TByteSink {
        public:
            explicit TSink(std::unique_ptr<TByteSink> file) : file_(std::move(file)) {}

        private:
            bool WriteBytes(const char* data, std::size_t size) override {
                std::string bytes(data, size);
                // Finds the text only when it passes unpacked and whole within one call. One
                // character is replaced by another, so the length stays the same and the archive
                // keeps its structure; only the content check can fail.
                const std::size_t at = bytes.find("#pragma once");
                if (at != std::string::npos) bytes[at] = '$';
                // The wrapped sink's result is handed on, so a real write failure still reaches
                // the writer.
                return file_->Write(bytes.data(), bytes.size());
            }
            std::unique_ptr<TByteSink> file_;
        };
        return std::make_unique<TSink>(TBackupFile::MakeArchiveSink(archive));
    }
};

TEST_F(RunLayerBackup, VerifyAfterReadsTheArchiveBackAndAMismatchFailsTheRunAndDeletesNothing) {
    const fs::path old = Root() / "dest" / "Sample" / "010101 000000.bck";
    WriteFile(old, "an old archive");
    // With a limit of 0 days the old archive is due for deletion after any run that may delete, so
    // its survival below can only come from the failed verification.
    request.AgeLimit = {"0", 0};
    request.VerifyAfter = true;
    {
        // This run shares request and settings with the good one after it. The count still at 0
        // shows that a run whose verification fails is not entered in the statistics.
        TFakeRunHost badHost;
        TCorruptingBackupFile badFile(badHost);
        TBackupRun badRun(badFile, badHost);
        EXPECT_FALSE(badRun.Run(request, settings));
        ASSERT_EQ(badHost.RunFailures.size(), 1u);
        EXPECT_NE(badHost.RunFailures[0].second.find(SjisLiteral("util.h（内容がチェックサムと一致しません）")),
                  std::string::npos)
            << Utf8(badHost.RunFailures[0].second);
        EXPECT_TRUE(fs::exists(old)) << "no old archive goes after a run whose archive does not prove itself";
        EXPECT_EQ(settings.Statistics.TotalBackupCount, 0);
    }
    // The same request with the fixture's ordinary backup file succeeds and deletes the old
    // archive, which shows that the mismatch alone had kept it.
    ASSERT_TRUE(run.Run(request, settings));
    EXPECT_NE(host.Feedback.Report.find(SjisLiteral("検証： 3個のファイルがチェックサムと一致しました。")),
              std::string::npos);
    EXPECT_FALSE(fs::exists(old));

    request.VerifyAfter = false;
    ASSERT_TRUE(run.Run(request, settings));
    EXPECT_NE(host.Feedback.Report.find(SjisLiteral("検証： していません")), std::string::npos)
        << "the last backup's report says whether it was verified";
}

// Each case ends in a successful run with an age limit of 0 days, so the old archive would go
// every time. What keeps it is one of the reasons listed here, which the run must also give in its
// report.
TEST_F(RunLayerBackup, OldArchivesStayAfterARunThatMayLackFiles) {
    struct Case {
        const char* what;
        std::function<void(TBackupRequest&, TFakeRunHost&)> change;
        const char* why;  // empty: the old archive goes
    };
    // The colour is set once a file is open and its size recorded.
    auto shrinkMain = [&](TFakeRunHost& h) {
        // Cuts main.cpp from 15 to 3 bytes in the middle of the run, after 15 was recorded as its
        // size. A further call does no harm, since the file then has 3 bytes already.
        h.Feedback.OnColor = [&](GaugeColor) { fs::resize_file(Root() / "Sample" / "main.cpp", 3); };
    };
    const Case cases[] = {
        {"no file stored", [](TBackupRequest& r, TFakeRunHost&) { r.IncludeMasks = "*.none"; },
         "ファイルを1つも保存しなかったため、古いアーカイブは削除しませんでした。"},
        {"a file passed over",
         [&](TBackupRequest& r, TFakeRunHost&) {
             // With this set, the run leaves out what it cannot store and goes on, and PassedOver
             // becomes 1.
             r.Unreadable.SkipUnreadable = true;
             WriteFile(Root() / "Sample" / "back\\slash.txt", "a name the archive cannot hold");
         },
         "読み取れずに飛ばしたものがあるため、古いアーカイブは削除しませんでした。"},
        {"a file shrank while it was stored", [&](TBackupRequest&, TFakeRunHost& h) { shrinkMain(h); },
         "保存中にサイズが変わったファイルがあるため、古いアーカイブは削除しませんでした。"},
        {"a file shrank while it was packed",
         [&](TBackupRequest& r, TFakeRunHost& h) {
             // A file that ends early must be noticed on the packing path as well as when it is
             // stored as it is.
             r.Compress = TCompressType::Depth256;
             shrinkMain(h);
         },
         "保存中にサイズが変わったファイルがあるため、古いアーカイブは削除しませんでした。"},
        {"every file stored", [](TBackupRequest&, TFakeRunHost&) {}, ""},
    };
    const fs::path old = Root() / "dest" / "Sample" / "010101 000000.bck";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one sample tree, so the traces of the one before are cleared first: the
        // extra file goes, main.cpp gets its 15 bytes back and the old archive is written anew.
        // Removing a file that is not there is no error.
        fs::remove(Root() / "Sample" / "back\\slash.txt");
        WriteFile(Root() / "Sample" / "main.cpp", "int main()\n{\n}\n");
        WriteFile(old, "the only good archive");
        TFakeRunHost caseHost;
        TBackupFile caseFile(caseHost);
        TBackupRun caseRun(caseFile, caseHost);
        TBackupRequest changed = request;
        changed.AgeLimit = {"0", 0};
        c.change(changed, caseHost);

        ASSERT_TRUE(caseRun.Run(changed, settings)) << Utf8(caseHost.Feedback.Report);
        const std::string why = c.why;
        EXPECT_EQ(fs::exists(old), !why.empty());
        // Searches for the words common to all the reasons, so the complete run is shown to give
        // none of them, not merely a different one.
        EXPECT_EQ(caseHost.Feedback.Report.find(SjisLiteral("古いアーカイブは削除しませんでした")) != std::string::npos,
                  !why.empty());
        if (!why.empty()) {
            // The reason must be the very end of the report, set off by an empty line and indented
            // by two spaces.
            EXPECT_TRUE(caseHost.Feedback.Report.ends_with("\r\n\r\n  " + SjisLiteral(c.why)));
        }
        // Only the case that sets SkipUnreadable has a file to pass over; a file that shrank is
        // not counted here.
        EXPECT_EQ(caseRun.Counts().PassedOver, changed.Unreadable.SkipUnreadable ? 1 : 0);
    }
}

// A file that changes its length does not fail the run: Run returns true and the archive is kept.
// That the backup is incomplete is told by SizeChanged, the list of names, the last status and the
// result line of the report.
TEST_F(RunLayerBackup, AFileThatChangedLengthMakesTheRunIncompleteAndIsNamed) {
    host.Feedback.OnColor = [&](GaugeColor) { fs::resize_file(Root() / "Sample" / "main.cpp", 1); };
    ASSERT_TRUE(run.Run(request, settings));
    EXPECT_EQ(run.Counts().SizeChanged, 1);
    EXPECT_EQ(file.SizeChangedFiles(), std::vector<std::string>{"main.cpp"});
    EXPECT_EQ(host.Statuses.back(),
              SjisLiteral("3個のファイルをバックアップしました（1個は保存中にサイズが変わり、不完全です）。"));
    const std::string& report = host.Feedback.Report;
    EXPECT_NE(report.find(SjisLiteral("保存中にサイズが変わったファイル： 1個")), std::string::npos) << Utf8(report);
    EXPECT_NE(report.find(SjisLiteral("実行結果：： 不完全終了")), std::string::npos);

    // Without the callback main.cpp keeps the 1 byte left to it and is stored whole. The same run
    // and file objects are used again, so counts and names from the first run must be gone.
    host.Feedback.OnColor = nullptr;
    ASSERT_TRUE(run.Run(request, settings));
    EXPECT_TRUE(file.SizeChangedFiles().empty()) << "each run counts its own";
    EXPECT_EQ(host.Statuses.back(), SjisLiteral("3個のファイルをバックアップしました。"));
    EXPECT_NE(host.Feedback.Report.find(SjisLiteral("実行結果：： 正常終了")), std::string::npos);
}

// Cancels as soon as the run's archive has its name, as a signal that comes just then.
class TCancelOnceWritten : public TFakeRunHost {
public:
    explicit TCancelOnceWritten(fs::path folder) : folder_(std::move(folder)) {}
    // Answers true once an archive other than the old one stands in the folder. The temporary
    // being written has a hidden name that is no archive name, so the cancel cannot come before
    // the archive is finished. The folder must exist before the first call, as directory_iterator
    // throws on a missing one.
    bool PumpAndCheckCancel() override {
        for (const auto& entry : fs::directory_iterator(folder_))
            if (IsRunArchiveName(entry.path().filename().native()) && entry.path().filename() != "010101 000000.bck")
                return true;
        return TFakeRunHost::PumpAndCheckCancel();
    }

private:
    fs::path folder_;
};

TEST_F(RunLayerBackup, ACancelOnceTheArchiveIsCompleteOnlyKeepsTheOldArchives) {
    const fs::path old = Root() / "dest" / "Sample" / "010101 000000.bck";
    WriteFile(old, "an old archive");
    // The old archive written above has already made the folder that this host looks through at
    // every check.
    TCancelOnceWritten lateHost(old.parent_path());
    TBackupFile lateFile(lateHost);
    TBackupRun lateRun(lateFile, lateHost);
    // At 0 days the old archive would be deleted, so it is the cancel alone that keeps it.
    request.AgeLimit = {"0", 0};
    EXPECT_TRUE(lateRun.Run(request, settings)) << "the archive is there: the run succeeded";
    EXPECT_TRUE(fs::exists(lateRun.ArchivePath()));
    EXPECT_TRUE(fs::exists(old)) << "the deletion had not started";
    EXPECT_TRUE(lateHost.Feedback.Report.ends_with(
        SjisLiteral("中止の指示があったため、古いアーカイブは削除しませんでした。")));
    EXPECT_TRUE(lateHost.RunFailures.empty());
}

TEST_F(RunLayerBackup, AWriteFailureNamesTheHiddenFileAndTheSystemsReasonNeverAGoodArchive) {
    // Random bytes do not pack, so these 300,000 run into the limit of 100,000 set below and the
    // write breaks off partway.
    WriteFile(Root() / "Sample" / "big.bin", RandomBytes(300000, 7));
    // Every name the run could take in the next seconds is another run's good archive.
    const fs::path folder = Root() / "dest" / "Sample";
    run.Clock = [] { return kMoment; };
    std::vector<fs::path> good;
    for (int later = 0; later < 5; ++later) {
        good.push_back(folder / (MakeArchiveName(LocalTime(kMoment + later)) + ".bck"));
        WriteFile(good.back(), "good");
    }
    {
        // The limit is meant for the run alone, so it has a block of its own that ends before the
        // results are looked at.
        TFileSizeLimit limit(100000);
        EXPECT_FALSE(run.Run(request, settings));
    }
    ASSERT_EQ(host.RunFailures.size(), 1u);
    const std::string& text = host.RunFailures[0].second;
    // The named file is in the set folder and its name begins with a dot, which is the mark of a
    // temporary and never of a finished archive.
    EXPECT_TRUE(text.starts_with(SjisLiteral("バックアップに失敗しました。\n失敗ファイル＝'") + Sjis(folder) + "/."))
        << Utf8(text);
    for (const fs::path& path : good) {
        // Both searches give the same place if the name is missing altogether, or if its first
        // occurrence goes on with ".bck." as a temporary's does. A good archive's name ends at
        // ".bck", so naming one would make the results differ.
        EXPECT_EQ(text.find(Sjis(path.stem())), text.find(Sjis(path.stem()) + ".bck.")) << "names only a hidden file";
        EXPECT_EQ(ReadFile(path), "good");
    }
    EXPECT_NE(text.find(std::make_error_code(std::errc::file_too_large).message()), std::string::npos) << Utf8(text);
}

TEST_F(RunLayerBackup, AnArchiveOfTheSameSecondIsKeptAndTheNextFreeSecondUsed) {
    // Every name the run could take from now to half a minute on is taken.
    const fs::path folder = Root() / "dest" / "Sample";
    run.Clock = [] { return kMoment; };
    std::set<std::string> taken;
    // Counts from 0 to 30 inclusive, so 31 names are taken. As the clock stands still, waiting
    // would not help: the run has to move the name on by itself.
    for (int later = 0; later <= 30; ++later) {
        const std::string name = MakeArchiveName(LocalTime(kMoment + later)) + ".bck";
        taken.insert(name);
        WriteFile(folder / name, "another run's archive");
    }
    ASSERT_TRUE(run.Run(request, settings)) << Utf8(host.Feedback.Report);
    const std::string published = fs::path(Sjis(run.ArchivePath())).filename();
    // The test does not demand a certain second, only a name that is none of the 31.
    EXPECT_EQ(taken.count(published), 0u) << published;
    // Three records, one for each sample file, show that the archive under the moved name is
    // complete.
    EXPECT_EQ(RecordNames(folder / published).size(), 3u);
    for (const std::string& name : taken) EXPECT_EQ(ReadFile(folder / name), "another run's archive") << name;
    // 32 archives in all: none was replaced and the run published just one.
    EXPECT_EQ(ArchivesIn(folder).size(), taken.size() + 1);
    EXPECT_NE(host.Feedback.Report.find(Sjis(run.ArchivePath()) + SjisLiteral("\" として保存しました")),
              std::string::npos);
}

TEST_F(RunLayerBackup, ASecondRunOnTheSameSetFolderWaitsThenFailsNamingIt) {
    const fs::path folder = Root() / "dest" / "Sample";
    fs::create_directories(folder);
    // This lock plays the other run. The run under test opens the folder for itself and must find
    // it taken, although both are in one process.
    TDirectoryHandle otherRun = TDirectoryHandle::Open(folder);
    ASSERT_EQ(otherRun.TryLock(), LockResult::Locked);
    // Shortens the wait for the folder, so the failing run gives up after 50 ms.
    run.FolderWait = std::chrono::milliseconds(50);

    EXPECT_FALSE(run.Run(request, settings));
    ASSERT_EQ(host.RunFailures.size(), 1u);
    const std::string& text = host.RunFailures[0].second;
    EXPECT_NE(text.find("\"" + Sjis(folder) + SjisLiteral("\" 別のバックアップがこのフォルダに書き込み中")),
              std::string::npos)
        << Utf8(text);
    EXPECT_TRUE(text.starts_with(SjisLiteral("バックアップに失敗しました。\nアーカイブは作成していません。")))
        << "no file of the folder is named as the failed one";
    // The lock comes before any writing, so a run that did not get it leaves neither an archive
    // nor a temporary.
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(settings.Statistics.TotalBackupCount, 0);

    // Assigning an empty handle closes the one held and gives up its lock. The same run object
    // must then succeed, so the failure has left nothing behind in it.
    otherRun = TDirectoryHandle();
    EXPECT_TRUE(run.Run(request, settings));
}

TEST_F(RunLayerBackup, AbandonedTemporariesOfTheSetFolderGoLiveOnesStay) {
    const fs::path folder = Root() / "dest" / "Sample";
    // A temporary is named with a dot, the archive's name and a suffix. It is cleared away only if
    // the name between them is one that a run gives, with or without a volume number, and nobody
    // is still writing it.
    WriteFile(folder / ".261215 120000.bck.Ab12Cd", std::string(1000, 'x'));    // a killed run's
    WriteFile(folder / ".261215 120000_2.bck.Ab12Cd", std::string(1000, 'x'));  // its second volume
    WriteFile(folder / ".notes.bck.Ab12Cd", "not a name a run gives");
    WriteFile(folder / ".notes_2.bck.Ab12Cd", "nor is this");
    // Stands for a run still at work and must live until the last check. Its name is one a run
    // gives, so being in use is all that saves it from removal.
    TPendingFile live;
    ASSERT_TRUE(live.Create(folder / "261215 120001.bck", PendingTarget::Keep));

    ASSERT_TRUE(run.Run(request, settings));
    EXPECT_FALSE(fs::exists(folder / ".261215 120000.bck.Ab12Cd"));
    EXPECT_FALSE(fs::exists(folder / ".261215 120000_2.bck.Ab12Cd"));
    EXPECT_TRUE(fs::exists(folder / ".notes.bck.Ab12Cd"));
    EXPECT_TRUE(fs::exists(folder / ".notes_2.bck.Ab12Cd"));
    EXPECT_TRUE(fs::exists(live.TemporaryPath()));
}

TEST_F(RunLayerBackup, SetFolderAndArchiveAreReadableByTheirOwnerOnly) {
    // Gives dest reading and entering rights for everyone, whatever the umask was, so a run that
    // narrowed it to the owner-only rights of the set folder would be noticed.
    fs::permissions(Root() / "dest", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    const fs::perms before = fs::status(Root() / "dest").permissions();
    ASSERT_TRUE(run.Run(request, settings));
    EXPECT_EQ(fs::status(Root() / "dest" / "Sample").permissions(), fs::perms::owner_all);
    // Compared exactly: read and write for the owner, with no right for group or others, even
    // though dest is open to them.
    EXPECT_EQ(fs::status(Sjis(run.ArchivePath())).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(Root() / "dest").permissions(), before) << "an existing folder keeps its permissions";
}

TEST_F(RunLayerBackup, DotSourcesKeepTheirArchivesBelowTheDestination) {
    struct Case {
        const char* suffix;
        fs::path setFolder;
        int files;
    };
    // The set folder is named after the directory the source leads to, not after its last part:
    // "/." gives Sample and "/.." gives the scratch root's name.
    const Case cases[] = {
        {"/.", Root() / "dest" / "Sample", 3},
        // The parent holds the destination: its set folder is never stored,
        // the archive of the run before, in another set folder, is.
        {"/..", Root() / "dest" / Root().filename(), 4},
    };
    // The order of the cases matters: the second stores the three sample files and the archive
    // made by the first, which makes 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        TBackupRequest changed = request;
        changed.Source += c.suffix;
        ASSERT_TRUE(run.Run(changed, settings)) << Utf8(host.Feedback.Report);
        EXPECT_EQ(fs::path(Sjis(run.ArchivePath())).parent_path(), c.setFolder);
        EXPECT_EQ(run.Counts().Files, c.files);
        std::set<std::string> beside;
        // A set folder taken literally as dest/.. would be Root itself, and the archive would turn
        // up here as a third entry.
        for (const auto& entry : fs::directory_iterator(Root())) beside.insert(entry.path().filename());
        EXPECT_EQ(beside, (std::set<std::string>{"Sample", "dest"})) << "nothing written beside the destination";
    }
}

}  // namespace
