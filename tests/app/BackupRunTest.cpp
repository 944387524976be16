/*
 * Drives backup runs through the main form's controls and checks what they leave behind: archives
 * in the set folder, message boxes, captions, counts, statistics and recent lists. The shared
 * fixture puts the files and box texts in place; a typical test then alters what it needs, clicks
 * the backup button and inspects the result at once, because the click returns after the run has
 * ended. Tests that must act in the middle of a run queue a zero-delay timer first, and the run's
 * own event processing fires it. Input errors and age limits are table-driven on the same fixture,
 * with boxes and beeps read back from harness.Services.
 */
#include "ui/Colors.h"
#include "ui/ComboBox.h"
#include "ui/ShadowLabel.h"
#include "ui/SpeedButton.h"

#include "AppTestSupport.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <regex>
#include <set>

namespace {

namespace fs = std::filesystem;

// A source tree "Sample" (three files, one in a subdirectory) and a
// destination parent, with the window's boxes pointing at them.
class BackupRunTest : public testing::Test {
protected:
    // The contents are 15, 4 and 13 bytes long, 32 together, and tests rely on these sizes and on
    // the line counts. The set folder is left uncreated, so a test can tell whether a run made
    // anything. The age "-1" turns off deletion of old archives.
    void SetUp() override {
        WriteFile(Source() / "main.cpp", "int main()\n{\n}\n");
        WriteFile(Source() / "notes.txt", "a\nb\n");
        WriteFile(Source() / "sub" / "util.h", "#pragma once\n");
        fs::create_directories(Dest());
        Fill(harness.Scratch.Sjis("dest"), harness.Scratch.Sjis("Sample"), "*.*", "", "-1");
    }

    fs::path Source() const { return harness.Scratch.Path() / "Sample"; }
    fs::path Dest() const { return harness.Scratch.Path() / "dest"; }
    // A run names this folder after the last part of the source path and places it under the
    // destination parent.
    fs::path SetFolder() const { return Dest() / "Sample"; }
    TMainForm& Form() { return *harness.Form; }
    TMainFormControls& Controls() { return Form().Controls(); }

    // Destination comes before source, and both are plain strings, so the compiler will not notice
    // if a caller swaps them.
    void Fill(const std::string& dest, const std::string& source, const std::string& include,
              const std::string& exclude, const char* days) {
        Controls().DestComboBox->SetText(dest);
        Controls().SourceComboBox->SetText(source);
        Controls().IMaskComboBox->SetText(include);
        Controls().EMaskComboBox->SetText(exclude);
        Controls().TimeEd->setText(days);
    }

    // Gives an empty list both when the folder is missing and when it holds nothing. The names are
    // sorted because directory_iterator promises no order, and callers compare whole vectors.
    std::vector<std::string> SetFolderFiles() const {
        std::vector<std::string> names;
        if (!fs::exists(SetFolder())) return names;
        for (const auto& entry : fs::directory_iterator(SetFolder())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Used as the message of assertions that expect no box, so it has to cope with an empty list
    // instead of indexing into it.
    std::string FirstBoxText() const { return harness.Services.Boxes.empty() ? "" : harness.Services.Boxes[0].Text; }

    // GoogleTest builds a new fixture object for each test, so tests can expect absolute values
    // such as one box, one beep or a total of 1.
    TFormHarness harness;
};

TEST_F(BackupRunTest, WritesTheDatedArchiveIntoTheSetFolderAndCounts) {
    Form().Settings().DoLineCount = true;
    Form().Settings().LineCountMask = "  *.cpp;*.h \t";
    // Starts above 4,294,967,295, the largest unsigned 32-bit value, so the expected sum of
    // 5,000,000,032 can come out right only if the total is kept in a wider type.
    Form().Settings().Statistics.TotalBackupByteCount = 5'000'000'000;
    // The archive is named for a second somewhere within the run. Reading the clock on both sides
    // bounds it, and the loop below accepts a name for any second from before to after, so a run
    // that crosses a second boundary still passes.
    const std::time_t before = std::time(nullptr);
    Controls().BackupBtn->click();
    const std::time_t after = std::time(nullptr);

    ASSERT_TRUE(harness.Services.Boxes.empty()) << FirstBoxText();
    const auto files = SetFolderFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0], std::regex(R"(\d{6} \d{6}\.bck)"))) << files[0];
    std::set<std::string> possible;
    for (std::time_t t = before; t <= after; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        char name[32];
        std::strftime(name, sizeof name, "%y%m%d %H%M%S.bck", &local);
        possible.insert(name);
    }
    EXPECT_TRUE(possible.count(files[0])) << files[0];

    EXPECT_EQ(Controls().ProgLabel->Caption(), "3" + Sjis("個のファイルをバックアップしました。"));
    EXPECT_EQ(Form().Session().Counts().Files, 3);
    // The sizes of main.cpp, notes.txt and sub/util.h in that order, which shows that the
    // subdirectory is included.
    EXPECT_EQ(Form().Session().Counts().Bytes, 15 + 4 + 13);
    // main.cpp gives 3 lines and util.h gives 1. The 2 lines of notes.txt stay out because the
    // mask does not match it, although the file itself is backed up.
    EXPECT_EQ(Form().Session().Counts().Lines, 3 + 1) << "only files matching the trimmed mask are counted";
    EXPECT_EQ(Form().Settings().LineCountMask, "*.cpp;*.h");
    EXPECT_EQ(Form().Settings().Statistics.LastBackupHistory, Sjis("(不明)"));
    // This figure is the size of the archive on disk, whereas LastBackupByteCount below is the 32
    // bytes of source data.
    EXPECT_EQ(Form().Settings().Statistics.LastBackupHistoryByteCount,
              static_cast<int64_t>(fs::file_size(SetFolder() / files[0])));
    EXPECT_EQ(Form().Settings().Statistics.LastBackupFileCount, 3);
    EXPECT_EQ(Form().Settings().Statistics.LastBackupByteCount, 32);
    EXPECT_EQ(Form().Settings().Statistics.LastBackupLineCount, 4);
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupCount, 1);
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupFileCount, 3);
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupByteCount, 5'000'000'032);
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupLineCount, 4);
    EXPECT_NE(Form().Settings().Statistics.LastBackupReport.find(Sjis("正常終了")), std::string::npos);
    EXPECT_EQ(harness.Services.Beeps, 1);
    EXPECT_EQ(harness.Application.Title(), "") << "the title before the run is restored";
    EXPECT_TRUE(Controls().BackupBtn->isEnabled());
    EXPECT_FALSE(Form().Session().Running());
}

TEST_F(BackupRunTest, TimerStartedRunsMakeNoSound) {
    // Marks the coming run as started by the timer. The run is still counted in the statistics,
    // but the closing beep is left out.
    Form().AutoBackup().BeginRun();
    Controls().BackupBtn->click();
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupCount, 1);
    EXPECT_EQ(harness.Services.Beeps, 0);
}

// A "$" in dest or source stands for the scratch directory, whose path is not known when the table
// of cases is built. The message is written as UTF-8 and converted to Shift_JIS when compared.
struct InputCase {
    const char* dest;
    const char* source;
    const char* days;
    const char* message;
};

// Deriving from both bases gives each case the fixture's files and box texts as well as
// GetParam().
class BackupInputTest : public BackupRunTest, public testing::WithParamInterface<InputCase> {};

TEST_P(BackupInputTest, ShowsOneInputErrorAndDoesNothingElse) {
    // Replaces the first "$" only, so "$/dest" becomes the scratch path followed by "/dest". A
    // text without "$" comes back unchanged, which keeps the empty-field cases empty.
    const auto expand = [this](const char* text) {
        std::string value = text;
        const auto at = value.find("$");
        return at == std::string::npos ? value : value.replace(at, 1, harness.Scratch.Sjis());
    };
    Fill(expand(GetParam().dest), expand(GetParam().source), "*.*", "", GetParam().days);
    Controls().BackupBtn->click();
    // Has to be an ASSERT: it ends the test before Boxes[0] is read from an empty list.
    ASSERT_EQ(harness.Services.Boxes.size(), 1u);
    EXPECT_EQ(harness.Services.Boxes[0].Text, Sjis(GetParam().message));
    EXPECT_EQ(harness.Services.Boxes[0].Caption, Sjis("項目入力エラー"));
    EXPECT_EQ(harness.Services.Boxes[0].Style, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(SetFolderFiles().empty());
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupCount, 0);
    EXPECT_EQ(harness.Services.Beeps, 0);
    EXPECT_TRUE(Controls().BackupBtn->isEnabled());
}

// The rows also fix the order of the checks. An empty field is reported before a missing
// directory, as "$/nowhere" with an empty source shows, and when both directories are missing the
// source is the one named.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackupInputTest,
    testing::Values(InputCase{"$/dest", "", "0", "項目を適切に入力してください。"},
                    InputCase{"", "$/Sample", "0", "項目を適切に入力してください。"},
                    InputCase{"$/dest", "$/Sample", "", "項目を適切に入力してください。"},
                    InputCase{"$/nowhere", "", "0", "項目を適切に入力してください。"},
                    InputCase{"$/dest", "$/missing", "0", "バックアップ元ディレクトリが存在しません！！"},
                    InputCase{"$/missing", "$/missing", "0", "バックアップ元ディレクトリが存在しません！！"},
                    InputCase{"$/missing", "$/Sample", "0", "バックアップ先格納親ディレクトリが存在しません！！"}),
    [](const testing::TestParamInfo<InputCase>& info) {
        // An empty field is spelled "none", so the case name still says which field was blank.
        // GoogleTest needs these names to be unique within the suite.
        const auto part = [](const char* name, const char* text) { return name + std::string(*text ? text : "none"); };
        return TestName(part("dest ", info.param.dest) + part(" source ", info.param.source) +
                        part(" days ", info.param.days));
    });

TEST_F(BackupRunTest, TextShiftJisCannotHoldNamesTheBoxAndTheCharacter) {
    // Goes through Qt's setEditText with a QString because U+00A5 has to reach the box as Unicode;
    // the Shift_JIS strings used with SetText elsewhere could not carry it.
    Controls().SourceComboBox->setEditText(QString::fromUtf8("/tmp/\u00A5"));
    Controls().BackupBtn->click();
    ASSERT_EQ(harness.Services.Boxes.size(), 1u);
    EXPECT_NE(harness.Services.Boxes[0].Text.find(Sjis("バックアップ元ディレクトリ")), std::string::npos);
    EXPECT_NE(harness.Services.Boxes[0].Text.find("U+00A5"), std::string::npos);
    EXPECT_EQ(harness.Services.Boxes[0].Caption, Sjis("項目入力エラー"));
    EXPECT_TRUE(SetFolderFiles().empty());
}

TEST_F(BackupRunTest, FailureShowsTheBoxAndChangesNothing) {
    // A regular file occupies the set folder's path, so the run cannot use it as a directory and
    // fails with not_a_directory. SetFolderFiles is not called in this test, since iterating over
    // a regular file would throw.
    WriteFile(SetFolder(), "a file where the set folder should be");
    // Taken before the run, because a successful run moves the used text to the top of this list
    // and a failed one must leave the order alone.
    const auto destItems = Controls().DestComboBox->Items();
    Controls().BackupBtn->click();

    ASSERT_EQ(harness.Services.Boxes.size(), 1u);
    const TShownBox& box = harness.Services.Boxes[0];
    EXPECT_EQ(box.Caption, Sjis("ソルヴァネ - SORVANE V5.0"));
    EXPECT_EQ(box.Style, MB_OKCANCEL);
    // The path in the way and the system's reason.
    EXPECT_EQ(box.Text, Sjis("バックアップに失敗しました。\n'") + harness.Scratch.Sjis("dest/Sample") + "'\n" +
                            std::make_error_code(std::errc::not_a_directory).message());
    EXPECT_EQ(Controls().ProgLabel->Caption(), Sjis("バックアップ失敗"));
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupCount, 0);
    EXPECT_EQ(Form().Settings().Statistics.LastBackupFileCount, 0);
    EXPECT_EQ(Controls().DestComboBox->Items(), destItems);
    EXPECT_EQ(harness.Services.Beeps, 0);
}

TEST_F(BackupRunTest, CancelShowsTheNoticeThenTheFailureAndLeavesNoArchive) {
    // Must be queued before the click below, which does not return until the run is over. The
    // timer fires when the run processes events, so the cancel arrives while the run is in
    // progress.
    QTimer::singleShot(0, Controls().GaugeCancelBtn, [this] { Controls().GaugeCancelBtn->click(); });
    Controls().BackupBtn->click();

    ASSERT_EQ(harness.Services.Boxes.size(), 2u);
    EXPECT_EQ(harness.Services.Boxes[0].Caption, Sjis("処理中断"));
    EXPECT_EQ(harness.Services.Boxes[0].Text, Sjis("ユーザーにより、処理が中断されました。"));
    EXPECT_EQ(harness.Services.Boxes[0].Style, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(harness.Services.Boxes[1].Style, MB_OKCANCEL);
    EXPECT_EQ(Controls().ProgLabel->Caption(), Sjis("バックアップ失敗"));
    EXPECT_TRUE(SetFolderFiles().empty());
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupCount, 0);
}

TEST_F(BackupRunTest, FailedRunKeepsAnEarlierArchiveOfTheSameSecond) {
    // Complete archives named for the next few seconds stand in for a run a
    // moment earlier; the cancelled run would have taken one of their names.
    std::vector<std::string> earlier;
    const std::time_t start = std::time(nullptr);
    for (std::time_t t = start; t <= start + 5; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        char name[32];
        std::strftime(name, sizeof name, "%y%m%d %H%M%S.bck", &local);
        WriteFile(SetFolder() / name, "earlier archive");
        earlier.push_back(name);
    }
    // SetFolderFiles returns sorted names and the vectors are compared element by element, so both
    // sides need the same order.
    std::sort(earlier.begin(), earlier.end());
    QTimer::singleShot(0, Controls().GaugeCancelBtn, [this] { Controls().GaugeCancelBtn->click(); });
    Controls().BackupBtn->click();
    // Two boxes, the notice and the failure, prove that the run really was cancelled; without that
    // the checks below would say nothing about a failed run.
    ASSERT_EQ(harness.Services.Boxes.size(), 2u);
    EXPECT_EQ(SetFolderFiles(), earlier);
    // The names alone would not reveal an archive that had been overwritten or truncated in place,
    // so the contents are compared too.
    for (const auto& name : earlier) EXPECT_EQ(ReadFile(SetFolder() / name), "earlier archive");
}

TEST_F(BackupRunTest, CloseDuringARunCancelsItFirstThenCloses) {
    Form().show();
    QTimer::singleShot(0, &Form(), [this] { Form().close(); });
    Controls().BackupBtn->click();
    EXPECT_FALSE(Form().isVisible());
    EXPECT_TRUE(SetFolderFiles().empty());
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupCount, 0);
    // Closing cancels without the "interrupted by the user" notice that the cancel button brings
    // up. The one box left is the failure box, recognised by its MB_OKCANCEL style.
    ASSERT_EQ(harness.Services.Boxes.size(), 1u);
    EXPECT_EQ(harness.Services.Boxes[0].Style, MB_OKCANCEL);
}

TEST_F(BackupRunTest, HideButtonStillWorksDuringARun) {
    Form().show();
    // Starts as false, so the test also fails if the timer callback never runs. Capturing it by
    // reference is sound because the callback fires inside the click below, while this variable is
    // still alive.
    bool enabledDuringRun = false;
    QTimer::singleShot(0, Controls().HideBtn, [&] {
        enabledDuringRun = Controls().HideBtn->isEnabled() && !Controls().BackupBtn->isEnabled();
        Controls().HideBtn->click();
    });
    Controls().BackupBtn->click();
    EXPECT_TRUE(enabledDuringRun);
    EXPECT_TRUE(Controls().ClientPanel->isHidden());
    EXPECT_EQ(Form().height(), 350 - 242);
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupCount, 1);
}

TEST_F(BackupRunTest, NoNestedRunFromInsideTheMessagePump) {
    // Calls the handler directly because the button is disabled during a run, and click() on a
    // disabled button does nothing. The inner call must return without starting a run; otherwise
    // the totals would be 2 runs and 6 files.
    QTimer::singleShot(0, &Form(), [this] { Form().BackupBtnClick(); });
    Form().BackupBtnClick();
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupCount, 1);
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupFileCount, 3);
    EXPECT_EQ(harness.Services.Beeps, 1);
}

// The entry "recent" in kept is a placeholder for an archive name that the test computes from the
// current time.
struct AgeCase {
    const char* days;
    std::vector<std::string> kept;  // besides the run's own archive
};

class OldArchiveTest : public BackupRunTest, public testing::WithParamInterface<AgeCase> {};

TEST_P(OldArchiveTest, DeletesArchivesAtLeastTheAgeLimitOld) {
    // The first name is an old archive; the second has the wrong extension and the third no date,
    // so neither may be deleted. "991231" survives each limit in the table, even 0, so its year is
    // not taken as 1999.
    for (const char* name : {"040502 125426.bck", "040502 125427.txt", "notes.bck", "991231 235959.bck"}) {
        WriteFile(SetFolder() / name, "x");
    }
    // A day and a half ago, so a daylight-saving shift cannot move it across a whole day.
    const std::time_t yesterday = std::time(nullptr) - 36 * 3600;
    std::tm local{};
    localtime_r(&yesterday, &local);
    char recent[32];
    std::strftime(recent, sizeof recent, "%y%m%d %H%M%S.bck", &local);
    WriteFile(SetFolder() / recent, "x");

    Controls().TimeEd->setText(GetParam().days);  // a text that is no number counts as TimeUD's position, 3
    Controls().BackupBtn->click();
    ASSERT_TRUE(harness.Services.Boxes.empty()) << FirstBoxText();

    auto files = SetFolderFiles();
    // Finds the archive this run wrote by elimination: a dated name that is neither the planted
    // recent one nor one of those starting with 04 or 99. Its exact time is unknown, so it is
    // removed before the comparison.
    const auto own = std::find_if(files.begin(), files.end(), [&](const std::string& name) {
        return name != recent && std::regex_match(name, std::regex(R"(\d{6} \d{6}\.bck)")) &&
               name.substr(0, 2) != "04" && name.substr(0, 2) != "99";
    });
    ASSERT_NE(own, files.end()) << "the run's own archive is never deleted";
    files.erase(own);
    std::vector<std::string> kept = GetParam().kept;
    for (auto& name : kept) {
        if (name == "recent") name = recent;
    }
    // Sorting has to follow the substitution: "recent" sorts after "notes.bck", but the real name
    // starts with digits and belongs further up.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(files, kept);
}

// The recent archive is 36 hours old, which is one whole day. Limits 0 and 1 therefore delete it
// and limit 2 keeps it, while "-1" deletes nothing. "x" acts as 3, so the recent one stays and the
// 2004 one goes.
INSTANTIATE_TEST_SUITE_P(
    Cases, OldArchiveTest,
    testing::Values(AgeCase{"-1",
                            {"040502 125426.bck", "040502 125427.txt", "notes.bck", "991231 235959.bck", "recent"}},
                    AgeCase{"0", {"040502 125427.txt", "notes.bck", "991231 235959.bck"}},
                    AgeCase{"1", {"040502 125427.txt", "notes.bck", "991231 235959.bck"}},
                    AgeCase{"2", {"040502 125427.txt", "notes.bck", "991231 235959.bck", "recent"}},
                    AgeCase{"x", {"040502 125427.txt", "notes.bck", "991231 235959.bck", "recent"}}),
    [](const testing::TestParamInfo<AgeCase>& info) { return TestName(std::string("days ") + info.param.days); });

TEST_F(BackupRunTest, RunMovesUsedTextsToTheTopOfTheirLists) {
    const std::string dest = harness.Scratch.Sjis("dest");
    const std::string source = harness.Scratch.Sjis("Sample");
    // The destination already sits in the middle of its list, so it must move up without leaving a
    // duplicate, while the source is new to its list and must be inserted.
    Controls().DestComboBox->SetItems({"/x", dest, "/y"});
    Controls().SourceComboBox->SetItems({"/x"});
    Controls().EMaskComboBox->SetItems({"*.obj"});
    Controls().IMaskComboBox->SetItems({"*.h"});
    Fill(dest, source, "  *.*  ", "  *.tmp ", "-1");
    Controls().BackupBtn->click();
    ASSERT_TRUE(harness.Services.Boxes.empty()) << FirstBoxText();

    EXPECT_EQ(Controls().DestComboBox->Items(), (std::vector<std::string>{dest, "/x", "/y"}));
    EXPECT_EQ(Controls().SourceComboBox->Items(), (std::vector<std::string>{source, "/x"}));
    EXPECT_EQ(Controls().EMaskComboBox->Items(), (std::vector<std::string>{"*.tmp", "*.obj"}));
    EXPECT_EQ(Controls().IMaskComboBox->Items(), std::vector<std::string>{"*.h"}) << "a run leaves the include list";
    EXPECT_EQ(Controls().IMaskComboBox->Text(), "*.*") << "trimmed and written back";
    EXPECT_EQ(Controls().DestComboBox->Text(), dest);
    EXPECT_EQ(Controls().EMaskComboBox->Text(), "*.tmp");

    // The exclude text is nothing but spaces, so it is empty once trimmed and must not become a
    // list entry.
    Fill(dest, source, "*.*", "   ", "-1");
    Controls().BackupBtn->click();
    EXPECT_EQ(Controls().EMaskComboBox->Items(), (std::vector<std::string>{"*.tmp", "*.obj"}))
        << "an empty exclude text leaves the list";
}

TEST_F(BackupRunTest, PushRecentKeepsThirtyTwoEntries) {
    TComboBox* box = Controls().DestComboBox;
    std::vector<std::string> items;
    // Fills the list exactly to its limit with /d0 to /d31, so the next new text has to push one
    // out.
    for (int i = 0; i < 32; ++i) items.push_back("/d" + std::to_string(i));
    box->SetItems(items);

    // Moving /d5 from index 5 to the top shifts /d0 to /d4 down by one. Index 5 then holds /d4,
    // and the count stays at 32.
    box->SetText("/d5");
    Form().PushRecent(box);
    EXPECT_EQ(box->Item(0), "/d5");
    EXPECT_EQ(box->Item(5), "/d4");
    EXPECT_EQ(box->count(), 32);

    box->SetText("/new");
    Form().PushRecent(box);
    EXPECT_EQ(box->count(), 32);
    EXPECT_EQ(box->Item(0), "/new");
    EXPECT_EQ(box->Item(31), "/d30") << "the 33rd entry is pushed out";

    // Pushing the text that is already on top changes nothing: /d5 stays at index 1, with no
    // second "/new" there.
    box->SetText("/new");
    Form().PushRecent(box);
    EXPECT_EQ(box->Item(0), "/new");
    EXPECT_EQ(box->Item(1), "/d5");
}

TEST_F(BackupRunTest, LastBackupHistoryNamesTheSelectedSet) {
    Controls().HistoryComboBox->SetItems({Sjis("作業")});
    Controls().HistoryComboBox->SetItemIndex(0);
    Controls().HistoryComboBox->SetFontColor(ClWindowText());
    Controls().BackupBtn->click();
    EXPECT_EQ(Form().Settings().Statistics.LastBackupHistory, Sjis("作業"));

    // Calls the change handler directly, as if a box had been edited. The same set is still
    // selected, but the next run records it as a changed version of that set.
    Form().EditableComboBoxChange();
    Controls().BackupBtn->click();
    EXPECT_EQ(Form().Settings().Statistics.LastBackupHistory, Sjis("[作業]を変更した履歴"));
}

}  // namespace
