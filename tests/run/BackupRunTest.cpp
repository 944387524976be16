#include "run/BackupRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <set>

#include "RunTestSupport.h"
#include "archive/BackupFile.h"
#include "platform/DirectoryListing.h"
#include "platform/PendingFile.h"
#include "run/RestoreRun.h"
#include "run/SetFolder.h"

namespace {

// A source tree "Sample" (three files, one below a folder) and a destination.
class BackupRunTest : public TArchiveTest {
protected:
    void SetUp() override {
        WriteFile(Root() / "Sample" / "main.cpp", "int main()\n{\n}\n");
        WriteFile(Root() / "Sample" / "notes.txt", "a\nb\n");
        WriteFile(Root() / "Sample" / "sub" / "util.h", "#pragma once\n");
        fs::create_directories(Root() / "dest");
        request.Dest = Sjis(Root() / "dest");
        request.Source = Sjis(Root() / "Sample");
        request.IncludeMasks = "*.*";
        request.AgeLimit = {"-1", -1};
        request.History = "set";
    }

    std::vector<fs::path> ArchivesIn(const fs::path& folder) const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".bck") found.push_back(entry.path());
        return found;
    }

    TFakeRunHost host;
    TBackupFile file{host};
    TBackupRun run{file, host};
    TBackupRequest request;
    TSettings settings = TSettings::Defaults("/home");
};

TEST_F(BackupRunTest, CountsWhatTheWriterReadsAndAddsTheRunToTheStatistics) {
    settings.DoLineCount = true;
    settings.LineCountMask = " *.cpp;*.h\t";
    settings.Statistics.TotalBackupByteCount = 5'000'000'000;
    request.IncludeMasks = "  *.*  ";
    for (TCompressType type : {TCompressType::Stored, TCompressType::Depth256}) {
        request.Compress = type;
        ASSERT_TRUE(run.Run(request, settings)) << Utf8(host.Feedback.Report);
        EXPECT_EQ(run.Counts().Files, 3);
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
    EXPECT_EQ(statistics.LastBackupHistoryByteCount, static_cast<int64_t>(fs::file_size(Sjis(run.ArchivePath()))));
    EXPECT_EQ(host.Statuses.back(), "3" + SjisLiteral("個のファイルをバックアップしました。"));
    EXPECT_EQ(host.Statuses.front(), SjisLiteral("バックアップ中...： main.cpp"));
}

TEST_F(BackupRunTest, SourceEndingWithTheSeparatorPutsArchivesIntoTheDestination) {
    request.Source += "/";
    request.Dest += "/";
    ASSERT_TRUE(run.Run(request, settings)) << (host.InputErrors.empty() ? "" : Utf8(host.InputErrors[0]));
    EXPECT_EQ(ArchivesIn(Root() / "dest").size(), 1u);
    EXPECT_EQ(run.Counts().Files, 3);
}

struct InputCase {
    const char* name;
    std::function<void(TBackupRequest&, const fs::path& root)> change;
    const char* message;
};

TEST_F(BackupRunTest, InputErrorsStopTheRunBeforeAnythingIsMade) {
    const InputCase cases[] = {
        {"no source", [](TBackupRequest& r, const fs::path&) { r.Source.clear(); }, "項目を適切に入力してください。"},
        {"no age text", [](TBackupRequest& r, const fs::path&) { r.AgeLimit.Text.clear(); },
         "項目を適切に入力してください。"},
        {"missing source before missing destination",
         [](TBackupRequest& r, const fs::path&) {
             r.Source += "x";
             r.Dest += "x";
         },
         "バックアップ元ディレクトリが存在しません！！"},
        {"missing destination", [](TBackupRequest& r, const fs::path&) { r.Dest += "x"; },
         "バックアップ先格納親ディレクトリが存在しません！！"},
    };
    for (const InputCase& c : cases) {
        TFakeRunHost caseHost;
        TBackupRun caseRun(file, caseHost);
        TBackupRequest changed = request;
        c.change(changed, Root());
        EXPECT_FALSE(caseRun.Run(changed, settings)) << c.name;
        EXPECT_FALSE(caseRun.Started()) << c.name;
        EXPECT_EQ(caseHost.InputErrors, std::vector<std::string>{SjisLiteral(c.message)}) << c.name;
    }
    EXPECT_FALSE(fs::exists(Root() / "dest" / "Sample"));
    EXPECT_EQ(settings.Statistics.TotalBackupCount, 0);
}

// The failure names the path that is in the way and the system's reason.
TEST_F(BackupRunTest, ASetFolderThatCannotBeWrittenIsNamedWithTheSystemsReasonAndChangesNoStatistic) {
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

TEST_F(BackupRunTest, ADestinationWithoutWritePermissionIsNamedWithTheSystemsReason) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder; run the tests as a user to see this case";
    fs::permissions(Root() / "dest", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_FALSE(run.Run(request, settings));
    fs::permissions(Root() / "dest", fs::perms::owner_write, fs::perm_options::add);
    ASSERT_EQ(host.RunFailures.size(), 1u);
    EXPECT_EQ(host.RunFailures[0].second, SjisLiteral("バックアップに失敗しました。\n'") + Sjis(Root() / "dest") +
                                              "'\n" + std::make_error_code(std::errc::permission_denied).message());
}

TEST_F(BackupRunTest, RestoreRunRecreatesTheFilesAndCountsTheRestore) {
    ASSERT_TRUE(run.Run(request, settings));
    TRestoreRun restore(file, host);
    const std::string target = Sjis(Root() / "back" / "here");
    ASSERT_TRUE(restore.Run(run.ArchivePath(), target, target, settings.Statistics));
    EXPECT_EQ(ReadFile(Root() / "back" / "here" / "sub" / "util.h"), "#pragma once\n");
    EXPECT_EQ(restore.Counts().Files, 3);
    EXPECT_EQ(settings.Statistics.TotalRestoreCount, 1);
    EXPECT_EQ(host.Statuses.back(), "3" + SjisLiteral("個のファイルをリストアしました。"));

    EXPECT_FALSE(restore.Run(run.ArchivePath() + "x", target, target, settings.Statistics));
    ASSERT_EQ(host.RunFailures.size(), 1u);
    EXPECT_EQ(host.RunFailures[0].first, TRunKind::Restore);
    EXPECT_EQ(settings.Statistics.TotalRestoreCount, 1);
}

TEST_F(BackupRunTest, RestoreChecksTheDestinationFirstAndLetsTheUserPassAMissingSource) {
    TRestoreRun restore(file, host);
    TRestoreRequest input{request.Dest + "x", request.Source + "x", " *.obj ", "3"};
    EXPECT_FALSE(restore.CheckInput(input));
    EXPECT_EQ(host.InputErrors,
              std::vector<std::string>{SjisLiteral("バックアップ先(リストア元)格納親ディレクトリが存在しません！！")});

    input.Dest = request.Dest;
    EXPECT_FALSE(restore.CheckInput(input)) << "No ends the run";
    ASSERT_EQ(host.Warnings.size(), 1u);
    host.GoOnAfterWarning = true;
    EXPECT_EQ(restore.CheckInput(input), request.Dest + "/Samplex");
    EXPECT_EQ(input.ExcludeMasks, "*.obj");
}

TEST_F(BackupRunTest, OldArchivesStayAfterARunThatMayLackFiles) {
    struct Case {
        const char* what;
        std::function<void(TBackupRequest&, TBackupFile&)> change;
        const char* why;  // empty: the old archive goes
    };
    const Case cases[] = {
        {"no file stored", [](TBackupRequest& r, TBackupFile&) { r.IncludeMasks = "*.none"; },
         "ファイルを1つも保存しなかったため、古いアーカイブは削除しませんでした。"},
        {"a file passed over",
         [&](TBackupRequest&, TBackupFile& f) {
             f.SkipUnreadable = true;
             WriteFile(Root() / "Sample" / "back\\slash.txt", "a name the archive cannot hold");
         },
         "読み取れずに飛ばしたものがあるため、古いアーカイブは削除しませんでした。"},
        {"every file stored", [](TBackupRequest&, TBackupFile&) {}, ""},
    };
    const fs::path old = Root() / "dest" / "Sample" / "010101 000000.bck";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Root() / "Sample" / "back\\slash.txt");
        WriteFile(old, "the only good archive");
        TFakeRunHost caseHost;
        TBackupFile caseFile(caseHost);
        TBackupRun caseRun(caseFile, caseHost);
        TBackupRequest changed = request;
        changed.AgeLimit = {"0", 0};
        c.change(changed, caseFile);

        ASSERT_TRUE(caseRun.Run(changed, settings)) << Utf8(caseHost.Feedback.Report);
        const std::string why = c.why;
        EXPECT_EQ(fs::exists(old), !why.empty());
        EXPECT_EQ(caseHost.Feedback.Report.find(SjisLiteral("古いアーカイブは削除しませんでした")) != std::string::npos,
                  !why.empty());
        if (!why.empty()) {
            EXPECT_TRUE(caseHost.Feedback.Report.ends_with("\r\n\r\n  " + SjisLiteral(c.why)));
        }
        EXPECT_EQ(caseRun.Counts().PassedOver, caseFile.SkipUnreadable ? 1 : 0);
    }
}

TEST_F(BackupRunTest, AnArchiveOfTheSameSecondIsKeptAndTheNextFreeSecondUsed) {
    // Every name the run could take from now to half a minute on is taken.
    const fs::path folder = Root() / "dest" / "Sample";
    const std::time_t start = std::time(nullptr);
    std::set<std::string> taken;
    for (int later = 0; later <= 30; ++later) {
        const std::time_t clock = start + later;
        std::tm time{};
        localtime_r(&clock, &time);
        taken.insert(MakeArchiveName(time) + ".bck");
        WriteFile(folder / (MakeArchiveName(time) + ".bck"), "another run's archive");
    }
    ASSERT_TRUE(run.Run(request, settings)) << Utf8(host.Feedback.Report);
    const std::string published = fs::path(Sjis(run.ArchivePath())).filename();
    EXPECT_EQ(taken.count(published), 0u) << published;
    EXPECT_EQ(RecordNames(folder / published).size(), 3u);
    for (const std::string& name : taken) EXPECT_EQ(ReadFile(folder / name), "another run's archive") << name;
    EXPECT_EQ(ArchivesIn(folder).size(), taken.size() + 1);
    EXPECT_NE(host.Feedback.Report.find(Sjis(run.ArchivePath()) + SjisLiteral("\" として保存しました")),
              std::string::npos);
}

TEST_F(BackupRunTest, ASecondRunOnTheSameSetFolderWaitsThenFailsNamingIt) {
    const fs::path folder = Root() / "dest" / "Sample";
    fs::create_directories(folder);
    TDirectoryHandle otherRun = TDirectoryHandle::Open(folder);
    ASSERT_EQ(otherRun.TryLock(), LockResult::Locked);
    run.FolderWait = std::chrono::milliseconds(50);

    EXPECT_FALSE(run.Run(request, settings));
    ASSERT_EQ(host.RunFailures.size(), 1u);
    const std::string& text = host.RunFailures[0].second;
    EXPECT_NE(text.find("\"" + Sjis(folder) + SjisLiteral("\" 別のバックアップがこのフォルダに書き込み中")),
              std::string::npos)
        << Utf8(text);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(settings.Statistics.TotalBackupCount, 0);

    otherRun = TDirectoryHandle();
    EXPECT_TRUE(run.Run(request, settings));
}

TEST_F(BackupRunTest, AbandonedTemporariesOfTheSetFolderGoLiveOnesStay) {
    const fs::path folder = Root() / "dest" / "Sample";
    WriteFile(folder / ".261215 120000.bck.Ab12Cd", std::string(1000, 'x'));  // a killed run's
    WriteFile(folder / ".notes.bck.Ab12Cd", "not a name a run gives");
    TPendingFile live;
    ASSERT_TRUE(live.Create(folder / "261215 120001.bck", PendingTarget::Keep));

    ASSERT_TRUE(run.Run(request, settings));
    EXPECT_FALSE(fs::exists(folder / ".261215 120000.bck.Ab12Cd"));
    EXPECT_TRUE(fs::exists(folder / ".notes.bck.Ab12Cd"));
    EXPECT_TRUE(fs::exists(live.TemporaryPath()));
}

TEST_F(BackupRunTest, SetFolderAndArchiveAreReadableByTheirOwnerOnly) {
    fs::permissions(Root() / "dest", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    const fs::perms before = fs::status(Root() / "dest").permissions();
    ASSERT_TRUE(run.Run(request, settings));
    EXPECT_EQ(fs::status(Root() / "dest" / "Sample").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(Sjis(run.ArchivePath())).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(Root() / "dest").permissions(), before) << "an existing folder keeps its permissions";
}

TEST_F(BackupRunTest, DotSourcesKeepTheirArchivesBelowTheDestination) {
    struct Case {
        const char* suffix;
        fs::path setFolder;
        int files;
    };
    const Case cases[] = {
        {"/.", Root() / "dest" / "Sample", 3},
        // The parent holds the destination: its set folder is never stored,
        // the archive of the run before, in another set folder, is.
        {"/..", Root() / "dest" / Root().filename(), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        TBackupRequest changed = request;
        changed.Source += c.suffix;
        ASSERT_TRUE(run.Run(changed, settings)) << Utf8(host.Feedback.Report);
        EXPECT_EQ(fs::path(Sjis(run.ArchivePath())).parent_path(), c.setFolder);
        EXPECT_EQ(run.Counts().Files, c.files);
        std::set<std::string> beside;
        for (const auto& entry : fs::directory_iterator(Root())) beside.insert(entry.path().filename());
        EXPECT_EQ(beside, (std::set<std::string>{"Sample", "dest"})) << "nothing written beside the destination";
    }
}

}  // namespace
