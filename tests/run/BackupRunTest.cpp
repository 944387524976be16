#include "run/BackupRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "RunTestSupport.h"
#include "archive/BackupFile.h"
#include "run/RestoreRun.h"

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

}  // namespace
