/*
 * Restores sample archives into scratch folders and compares the files on disk, the restore
 * counter and what the fake host recorded. The fixture tests share one host, archive file and
 * settings between the backup and the restore, so a backup must succeed first wherever a test
 * needs an archive to read. The host's lists grow over a whole test, which is why later checks
 * expect running totals. The host answers No until a test sets its flags. The last two tests need
 * no fixture: they check the text of the replace question and the dated file names directly.
 */
#include "run/RestoreRun.h"

#include <gtest/gtest.h>

#include "FileTimesSupport.h"
#include "RunTestSupport.h"
#include "archive/ReplacedFiles.h"

namespace {

// Restores of what a backup run of the sample tree wrote.
class RunLayerRestore : public TSampleTreeTest {};

TEST_F(RunLayerRestore, RestoreRunRecreatesTheFilesAndCountsTheRestore) {
    ASSERT_TRUE(run.Run(request, settings));
    TRestoreRun restore(file, host);
    // Neither folder exists yet, so the restore has to create both levels as well as "sub" below
    // them.
    const std::string target = Sjis(Root() / "back" / "here");
    ASSERT_TRUE(restore.Run(run.ArchivePath(), target, target, settings.Statistics));
    EXPECT_EQ(ReadFile(Root() / "back" / "here" / "sub" / "util.h"), "#pragma once\n");
    EXPECT_EQ(restore.Counts().Files, 3);
    EXPECT_EQ(settings.Statistics.TotalRestoreCount, 1);
    EXPECT_EQ(host.Statuses.back(), "3" + SjisLiteral("個のファイルをリストアしました。"));

    // A path with no archive behind it: the failure reaches the host once, marked as a restore,
    // and the counter stays at 1.
    EXPECT_FALSE(restore.Run(run.ArchivePath() + "x", target, target, settings.Statistics));
    ASSERT_EQ(host.RunFailures.size(), 1u);
    EXPECT_EQ(host.RunFailures[0].first, TRunKind::Restore);
    EXPECT_EQ(settings.Statistics.TotalRestoreCount, 1);
}

TEST_F(RunLayerRestore, RestoreChecksTheDestinationFirstAndLetsTheUserPassAMissingSource) {
    TRestoreRun restore(file, host);
    // Both paths are wrong here, yet only the destination is reported; the single warning counted
    // after the second call shows that this one raised none.
    TRestoreRequest input{request.Dest + "x", request.Source + "x", " *.obj ", "3"};
    EXPECT_FALSE(restore.CheckInput(input));
    EXPECT_EQ(host.InputErrors,
              std::vector<std::string>{SjisLiteral("バックアップ先(リストア元)格納親ディレクトリが存在しません！！")});

    input.Dest = request.Dest;
    EXPECT_FALSE(restore.CheckInput(input)) << "No ends the run";
    ASSERT_EQ(host.Warnings.size(), 1u);
    host.GoOnAfterWarning = true;
    // The result joins the destination and the last part of the source path, and the masks are
    // trimmed in the caller's own request.
    EXPECT_EQ(restore.CheckInput(input), request.Dest + "/Samplex");
    EXPECT_EQ(input.ExcludeMasks, "*.obj");
}

TEST_F(RunLayerRestore, RestoreAsksBeforeReplacingDifferentFilesNewestFirstAndNoRestoresNothing) {
    ASSERT_TRUE(run.Run(request, settings));
    TRestoreRun restore(file, host);
    const fs::path target = Root() / "Sample";  // the chooser proposes the source itself
    ASSERT_TRUE(restore.Run(run.ArchivePath(), Sjis(target), "", settings.Statistics));
    EXPECT_TRUE(host.ReplaceQuestions.empty()) << "the same files, sizes and times replace nothing";

    TFileTimes times;
    ASSERT_TRUE(GetFileTimes(target / "notes.txt", times));
    // File times count in units of 100 ns, so 36,000,000,000 of them make 3,600 seconds.
    const uint64_t hour = 36'000'000'000;
    WriteFile(target / "main.cpp", "int main() { return 1; }\n");  // edited after the backup
    ASSERT_TRUE(SetFileTimes(target / "main.cpp", {times.Creation, times.LastAccess, times.LastWrite + 2 * hour}));
    ASSERT_TRUE(SetFileTimes(target / "sub" / "util.h", {times.Creation, times.LastAccess, times.LastWrite - hour}));
    // A missing file has nothing to replace, so it must stay out of the question, and a No must
    // not bring it back either.
    fs::remove(target / "notes.txt");

    EXPECT_FALSE(restore.Run(run.ArchivePath(), Sjis(target), "", settings.Statistics));
    ASSERT_EQ(host.ReplaceQuestions.size(), 1u);
    std::vector<std::string> asked;
    for (const TReplacedFile& replaced : host.ReplaceQuestions[0]) asked.push_back(replaced.Name);
    EXPECT_EQ(asked, (std::vector<std::string>{"main.cpp", "sub/util.h"})) << "newest first, named as in the target";
    EXPECT_TRUE(host.ReplaceQuestions[0][0].Newer());
    EXPECT_FALSE(host.ReplaceQuestions[0][1].Newer()) << "only its time differs";
    EXPECT_EQ(ReadFile(target / "main.cpp"), "int main() { return 1; }\n");
    EXPECT_FALSE(fs::exists(target / "notes.txt")) << "No restores nothing at all";
    // Declining makes the run return false but is no failure; the count of 1 comes from the first
    // restore.
    EXPECT_TRUE(host.RunFailures.empty());
    EXPECT_EQ(settings.Statistics.TotalRestoreCount, 1);

    restore.Choice.Masks = "*.txt";  // the files the masks leave out are not replaced, so not asked about
    EXPECT_TRUE(restore.Run(run.ArchivePath(), Sjis(target), "", settings.Statistics));
    EXPECT_EQ(host.ReplaceQuestions.size(), 1u);
    // The masks stay set between runs; left at "*.txt" they would keep main.cpp out of the next
    // restore, and no second question would come.
    restore.Choice.Masks.clear();

    host.ReplaceAnswer = true;
    EXPECT_TRUE(restore.Run(run.ArchivePath(), Sjis(target), "", settings.Statistics));
    EXPECT_EQ(host.ReplaceQuestions.size(), 2u);
    EXPECT_EQ(ReadFile(target / "main.cpp"), "int main()\n{\n}\n");
}

TEST(RestoreRun, TheReplaceQuestionCountsEveryFileAndNamesTheFirstFive) {
    std::vector<TReplacedFile> files;
    // Seven files make f0 to f4 named and 7 - 5 = 2 left to the closing count.
    for (int i = 0; i < 7; ++i) files.push_back({"dir/f" + std::to_string(i) + ".cpp", 1, 0, 2, 0});
    const std::string question = ReplaceQuestion(files);
    EXPECT_NE(question.find(SjisLiteral("リストア先の 7 個のファイル")), std::string::npos) << Utf8(question);
    EXPECT_NE(question.find("dir/f4.cpp"), std::string::npos);
    EXPECT_EQ(question.find("dir/f5.cpp"), std::string::npos);
    EXPECT_NE(question.find(SjisLiteral("ほか 2 個")), std::string::npos);
    EXPECT_NE(question.find(SjisLiteral("何もリストアしません")), std::string::npos);
}

// The dated name goes before the extension of the file's own name, never
// into a folder's name, and steps over the second bytes of Shift-JIS
// characters, which may be '\'.
TEST(RestoreRun, ADatedNamePutsTheArchivesDateBeforeTheExtension) {
    // The last dot of the file's own name starts the extension, unless it is the name's first
    // character. In Shift-JIS 表 ends in the byte 0x5C, the same as '\': taken for a separator, it
    // would leave ".txt" as the whole name, and the date would land behind it.
    const struct {
        const char* name;
        std::string dated;
    } cases[] = {
        {"src\\main.cpp", "src\\main (261217 101010).cpp"},
        {"archive.tar.gz", "archive.tar (261217 101010).gz"},
        {"Makefile", "Makefile (261217 101010)"},
        {".gitignore", ".gitignore (261217 101010)"},
        {"conf\\.env.local", "conf\\.env (261217 101010).local"},
        {"my.dir\\README", "my.dir\\README (261217 101010)"},
        {"docs\\表.txt", SjisLiteral("docs\\表 (261217 101010).txt")},
        {"表\\ソース.h", SjisLiteral("表\\ソース (261217 101010).h")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8(DatedArchiveName(SjisLiteral(c.name), "261217 101010")), Utf8(c.dated));
    }
}

}  // namespace
