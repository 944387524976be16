// The restore run from the window: the checks, the chooser (scripted through
// the services), the restore itself and what the window does afterwards;
// and the two directory boxes' browse buttons and labels.
#include "AppTestSupport.h"
#include "ArchiveTestSupport.h"
#include "FileTimesSupport.h"

#include "dialogs/ArchiveContentsDlg.h"
#include "dialogs/BrowseFolderDlg.h"
#include "dialogs/FileVersionsDlg.h"
#include "dialogs/RestoreDlg.h"
#include "ui/Colors.h"
#include "ui/ComboBox.h"
#include "ui/ShadowLabel.h"
#include "ui/SpeedButton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

namespace fs = std::filesystem;

// A source tree "Sample" backed up once into "dest/Sample", the boxes
// pointing at both.
class RestoreRunTest : public testing::Test {
protected:
    // Makes the backup through the window itself, so the archive, the settings and the box lists
    // are in the state a user would have. Each test therefore starts with one archive in
    // dest/Sample and a backup count that already includes this run.
    void SetUp() override {
        WriteFile(Source() / "main.cpp", "int main()\n{\n}\n");
        WriteFile(Source() / "sub" / "util.h", "#pragma once\n");
        // A fixed last-write time, so a restored file can be compared exactly and not just with
        // "about now".
        ASSERT_TRUE(SetFileTimes(Source() / "main.cpp", {0, 130000000000000000ULL, 130000000000000000ULL}));
        fs::create_directories(harness.Scratch.Path() / "dest");
        Controls().DestComboBox->SetText(harness.Scratch.Sjis("dest"));
        Controls().SourceComboBox->SetText(harness.Scratch.Sjis("Sample"));
        Controls().IMaskComboBox->SetText("*.*");
        // The blanks are deliberate: a later check expects the masks trimmed to "*.obj" at the top
        // of the list.
        Controls().EMaskComboBox->SetText(" *.obj ");
        Controls().TimeEd->setText("-1");
        Controls().BackupBtn->click();
        ASSERT_TRUE(harness.Services.Boxes.empty()) << Utf8(harness.Services.Boxes[0].Text);
        // The backup has beeped too. Clearing the count lets the tests see only the beeps of their
        // own restore.
        harness.Services.Beeps = 0;
    }

    fs::path Source() const { return harness.Scratch.Path() / "Sample"; }
    fs::path Target() const { return harness.Scratch.Path() / "back"; }
    TMainForm& Form() { return *harness.Form; }
    TMainFormControls& Controls() { return Form().Controls(); }

    // The chooser names the target and opens the selected archive's contents,
    // where `act` runs once they are read.
    void ChooseInContents(const fs::path& target, std::function<void(TArchiveContentsDlg&)> act) {
        // Two scripts are queued because two dialogs open, the second from inside the first:
        // pressing ContentsBtn opens the contents view while this script is still running. Both
        // must therefore be queued before RestoreBtn is clicked, and in this order. Target and
        // action are captured by copy, since they are used after this method has returned.
        harness.Services.DialogScripts.push_back([target](QDialog& dialog) {
            auto& chooser = dynamic_cast<TRestoreDlg&>(dialog);
            chooser.RestoreDirEd->setText(QString::fromStdString(target.string()));
            chooser.ContentsBtn->click();
            // Read after the contents view has closed, so whatever that view did to the chooser is
            // what the window gets to see.
            return chooser.result();
        });
        harness.Services.DialogScripts.push_back([act](QDialog& dialog) {
            auto& contents = dynamic_cast<TArchiveContentsDlg&>(dialog);
            // The archive is read while the dialog is open, so the script keeps the event loop
            // going for up to ten seconds until the entries are there. EXPECT is used because an
            // ASSERT cannot leave a function that returns a value.
            EXPECT_TRUE(QTest::qWaitFor([&] { return contents.Loaded(); }, 10000));
            act(contents);
            return contents.result();
        });
    }

    // The chooser's part: pick the last archive, name the target, press the button.
    void ChooseInto(const std::string& directory) {
        // Besides choosing, the script notes which folder the chooser looked in and how many
        // archives it listed, for the test to check once the dialog is gone.
        harness.Services.DialogScripts.push_back([directory, this](QDialog& dialog) {
            auto& chooser = dynamic_cast<TRestoreDlg&>(dialog);
            chosenFrom = chooser.BackupFolder;
            entries = chooser.DateListBox->count();
            // The directory arrives in the encoding of the boxes and is turned into UTF-8 for Qt.
            chooser.RestoreDirEd->setText(QString::fromStdString(Utf8(directory)));
            chooser.ExecBtn->click();
            // Accepted is returned whatever the button did, so an empty directory also gets
            // through to the window's own handling.
            return QDialog::Accepted;
        });
    }

    TFormHarness harness;
    std::string chosenFrom;
    // -1 means that the script has not run, which is different from a chooser that lists 0
    // archives.
    int entries = -1;
};

TEST_F(RestoreRunTest, RestoresTheChosenArchiveWithTimesAndCountsIt) {
    ChooseInto(harness.Scratch.Sjis("back"));
    Controls().RestoreBtn->click();

    // The message is only evaluated when the assertion fails, so Boxes[0] is not read while the
    // list is empty.
    ASSERT_TRUE(harness.Services.Boxes.empty()) << Utf8(harness.Services.Boxes[0].Text);
    EXPECT_EQ(harness.Services.DialogTitles, std::vector<QString>{QString::fromUtf8("リストア - ")});
    EXPECT_EQ(chosenFrom, harness.Scratch.Sjis("dest/Sample"));
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(ReadFile(Target() / "main.cpp"), "int main()\n{\n}\n");
    EXPECT_EQ(ReadFile(Target() / "sub" / "util.h"), "#pragma once\n");
    TFileTimes times;
    ASSERT_TRUE(GetFileTimes(Target() / "main.cpp", times));
    EXPECT_EQ(times.LastWrite, 130000000000000000ULL);
    // Two files were backed up, main.cpp and sub/util.h, and both the label and the session must
    // count the same 2.
    EXPECT_EQ(Controls().ProgLabel->Caption(), "2" + Sjis("個のファイルをリストアしました。"));
    EXPECT_EQ(Form().Session().Counts().Files, 2);
    EXPECT_EQ(Form().Settings().Statistics.TotalRestoreCount, 1);
    EXPECT_EQ(Controls().EMaskComboBox->Item(0), "*.obj") << "the trimmed exclude masks go to the top";
    EXPECT_EQ(harness.Services.Beeps, 1);
    EXPECT_EQ(harness.Application.Title(), "");
    EXPECT_TRUE(Controls().RestoreBtn->isEnabled());
}

// Files chosen in the chooser's contents view are all the restore writes, and
// all it asks about.
TEST_F(RestoreRunTest, RestoresOnlyTheFilesChosenInTheArchivesContents) {
    // This file differs from the archived one and would raise a question in a full restore, so the
    // absence of a box shows that the choice also limits what is checked.
    WriteFile(Target() / "main.cpp", "int main() { return 2; }\n");  // newer work the restore leaves alone
    ChooseInContents(Target(), [](TArchiveContentsDlg& contents) {
        // The filter leaves only sub/util.h in view, and the button then restores what the filter
        // left. That gives a count of 1 where the archive holds two files.
        contents.FilterEd->setText("*.h");
        contents.RestoreBtn->click();
    });
    Controls().RestoreBtn->click();

    EXPECT_TRUE(harness.Services.Boxes.empty()) << "main.cpp is not restored, so not asked about";
    EXPECT_EQ(ReadFile(Target() / "sub" / "util.h"), "#pragma once\n");
    EXPECT_EQ(ReadFile(Target() / "main.cpp"), "int main() { return 2; }\n");
    EXPECT_EQ(Form().Session().Counts().Files, 1);
}

// A chosen file that would replace newer work is asked about, alone; No leaves
// it, Yes restores it, and a file not chosen is never touched.
TEST_F(RestoreRunTest, AChosenFileOverNewerWorkIsAskedAboutAndOnlyYesReplacesIt) {
    WriteFile(Target() / "main.cpp", "int main() { return 2; }\n");
    // No comes first because it leaves everything as it was, so Yes then meets the same situation.
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        // Written again in each pass, so there is newer work to ask about whatever the pass before
        // did.
        WriteFile(Target() / "sub" / "util.h", "// mine\n");
        // The shown boxes add up over the passes, and the checks below expect exactly one.
        harness.Services.Boxes.clear();
        harness.Services.Answers.push_back(answer);
        ChooseInContents(Target(), [](TArchiveContentsDlg& contents) {
            // Matches util.h alone. main.cpp in the target is newer as well, so the 1 in the
            // question proves that files not chosen are left out of the count.
            contents.FilterEd->setText("util.*");
            contents.RestoreBtn->click();
        });
        Controls().RestoreBtn->click();

        ASSERT_EQ(harness.Services.Boxes.size(), 1u);
        EXPECT_NE(harness.Services.Boxes[0].Text.find(Sjis("リストア先の 1 個のファイル")), std::string::npos);
        EXPECT_NE(harness.Services.Boxes[0].Text.find("sub/util.h"), std::string::npos);
        EXPECT_EQ(ReadFile(Target() / "sub" / "util.h"), answer == IDYES ? "#pragma once\n" : "// mine\n");
        EXPECT_EQ(ReadFile(Target() / "main.cpp"), "int main() { return 2; }\n");
    }
}

// A version restored under its dated name sits beside the user's file: that
// one file, with its content and time, asked about nothing; a dated name
// already taken is named in a box and nothing is restored.
TEST_F(RestoreRunTest, ADatedVersionIsRestoredBesideTheFileAndNeverOverAnother) {
    WriteFile(Source() / "main.cpp", "int main() { return 2; }\n");  // the user's work since
    WriteFile(Source() / "sub" / "util.h", "// mine\n");
    // SetUp made a single archive, so the first entry is the one. Its name without extension
    // becomes part of the restored file's name: an archive with stem S gives "main (S).cpp".
    const std::string archive = fs::directory_iterator(harness.Scratch.Path() / "dest" / "Sample")->path().stem();
    const fs::path dated = Source() / ("main (" + archive + ").cpp");
    // Three dialogs open inside one another: the chooser, its contents view and the versions of
    // the selected file. Their scripts are queued in that order before the click that starts it
    // all. The steps are kept in a lambda because they run twice, first with the dated name free
    // and then with it taken.
    auto restoreDated = [this] {
        ChooseInContents(Source(), [](TArchiveContentsDlg& contents) {
            // Exactly one row has to be current, since the versions view is about a single file.
            // main.cpp lies at the top level of the tree, where findItems looks without a
            // recursive flag.
            contents.ContentsTree->setCurrentItem(contents.ContentsTree->findItems("main.cpp", Qt::MatchExactly)[0]);
            contents.VersionsBtn->click();
        });
        harness.Services.DialogScripts.push_back([](QDialog& dialog) {
            auto& versions = dynamic_cast<TFileVersionsDlg&>(dialog);
            // The versions are searched for while the dialog is open, so the button is pressed
            // only after the search has ended.
            EXPECT_TRUE(QTest::qWaitFor([&] { return versions.Searched(); }, 10000));
            versions.DatedRestoreBtn->click();
            return versions.result();
        });
        Controls().RestoreBtn->click();
    };

    restoreDated();
    EXPECT_TRUE(harness.Services.Boxes.empty()) << "nothing replaced, so nothing asked";
    EXPECT_EQ(ReadFile(dated), "int main()\n{\n}\n");
    TFileTimes times;
    ASSERT_TRUE(GetFileTimes(dated, times));
    EXPECT_EQ(times.LastWrite, 130000000000000000ULL);
    // The files edited since the backup stay as they are, though the archive holds older copies of
    // both.
    EXPECT_EQ(ReadFile(Source() / "main.cpp"), "int main() { return 2; }\n");
    EXPECT_EQ(ReadFile(Source() / "sub" / "util.h"), "// mine\n");
    EXPECT_EQ(Controls().ProgLabel->Caption(), "1" + Sjis("個のファイルをリストアしました。"));
    EXPECT_EQ(Form().Settings().Statistics.TotalRestoreCount, 1);
    EXPECT_TRUE(Form().Settings().DialogSizes.Versions.Known()) << "the window's settings keep the sizes";

    // Different content under the dated name shows that the second run left the file alone, which
    // an identical file could not tell.
    WriteFile(dated, "edited since\n");
    restoreDated();
    ASSERT_EQ(harness.Services.Boxes.size(), 1u);
    EXPECT_EQ(harness.Services.Boxes[0].Style, MB_OK | MB_ICONERROR);
    EXPECT_NE(harness.Services.Boxes[0].Text.find(SjisPath(dated).value()), std::string::npos)
        << Utf8(harness.Services.Boxes[0].Text);
    EXPECT_EQ(ReadFile(dated), "edited since\n");
    EXPECT_EQ(Controls().ProgLabel->Caption(), Sjis("リストアを取りやめました"));
    // Still 1 from the first run: a restore that was called off is not counted.
    EXPECT_EQ(Form().Settings().Statistics.TotalRestoreCount, 1);
}

TEST_F(RestoreRunTest, RestoringOverNewerWorkAsksOnceAndNoLeavesEverything) {
    WriteFile(Source() / "main.cpp", "int main() { return 2; }\n");  // edited after the backup
    // With util.h gone, restoring it replaces nothing. Only main.cpp is newer work, so the
    // question speaks of 1 file although two would be written.
    fs::remove(Source() / "sub" / "util.h");
    // After No both files must be untouched, so the Yes pass starts from the same tree and again
    // finds one file to ask about.
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        harness.Services.Boxes.clear();
        harness.Services.Answers.push_back(answer);
        ChooseInto(harness.Scratch.Sjis("Sample"));
        Controls().RestoreBtn->click();

        ASSERT_EQ(harness.Services.Boxes.size(), 1u);
        const TShownBox& box = harness.Services.Boxes[0];
        EXPECT_EQ(box.Caption, Sjis("リストアの確認"));
        EXPECT_EQ(box.Style, MB_YESNO | MB_ICONWARNING);
        EXPECT_NE(box.Text.find(Sjis("リストア先の 1 個のファイル")), std::string::npos) << Utf8(box.Text);
        EXPECT_NE(box.Text.find("main.cpp"), std::string::npos);
        const bool replaced = answer == IDYES;
        EXPECT_EQ(ReadFile(Source() / "main.cpp"), replaced ? "int main()\n{\n}\n" : "int main() { return 2; }\n");
        // Without a conflict of its own, util.h still waits for the answer: No stops the whole
        // restore and not just the file asked about.
        EXPECT_EQ(fs::exists(Source() / "sub" / "util.h"), replaced);
        EXPECT_EQ(Form().Settings().Statistics.TotalRestoreCount, replaced ? 1 : 0);
    }
}

TEST_F(RestoreRunTest, ChecksTheDestinationFirstAndCreatesAMissingSourceWhenTheUserGoesOn) {
    // Both directories are wrong at once, so the single box and its text show which one is looked
    // at first and that the run ends there.
    Controls().DestComboBox->SetText(harness.Scratch.Sjis("nowhere"));
    Controls().SourceComboBox->SetText(harness.Scratch.Sjis("gone"));
    Controls().RestoreBtn->click();
    ASSERT_EQ(harness.Services.Boxes.size(), 1u);
    EXPECT_EQ(harness.Services.Boxes[0].Text, Sjis("バックアップ先(リストア元)格納親ディレクトリが存在しません！！"));
    EXPECT_EQ(harness.Services.Boxes[0].Style, MB_OK | MB_ICONERROR);

    harness.Services.Boxes.clear();
    Controls().DestComboBox->SetText(harness.Scratch.Sjis("dest"));
    // Only the source is missing now, and that is a question, not an error. Answers are used up in
    // the order they were queued.
    harness.Services.Answers.push_back(IDNO);
    Controls().RestoreBtn->click();
    ASSERT_EQ(harness.Services.Boxes.size(), 1u);
    EXPECT_EQ(harness.Services.Boxes[0].Style, MB_YESNO | MB_ICONWARNING);
    EXPECT_TRUE(harness.Services.DialogTitles.empty()) << "No ends the run before the chooser";

    // Yes: the chooser looks in the set folder of the source text "gone",
    // which holds no archive; the source directory is made all the same
    // only once an archive is restored, so copy one there first.
    fs::create_directories(harness.Scratch.Path() / "dest" / "gone");
    for (const auto& entry : fs::directory_iterator(harness.Scratch.Path() / "dest" / "Sample"))
        fs::copy_file(entry.path(), harness.Scratch.Path() / "dest" / "gone" / entry.path().filename());
    harness.Services.Boxes.clear();
    // No answer is queued for the question this time, and the run goes on as it would after Yes.
    ChooseInto(harness.Scratch.Sjis("back"));
    Controls().RestoreBtn->click();
    EXPECT_TRUE(fs::is_directory(harness.Scratch.Path() / "gone")) << "made although another directory was chosen";
    EXPECT_TRUE(fs::is_regular_file(Target() / "main.cpp"));
    EXPECT_EQ(Form().Settings().Statistics.TotalRestoreCount, 1);
}

TEST_F(RestoreRunTest, ClosedChooserDoesNothingAndAnEmptyTargetIsRefused) {
    // Closing the chooser is a choice and not a failure, so there is neither a box nor a beep.
    Controls().RestoreBtn->click();  // no script: the chooser is closed as by Esc
    EXPECT_TRUE(harness.Services.Boxes.empty());
    EXPECT_EQ(harness.Services.Beeps, 0);

    ChooseInto("");
    Controls().RestoreBtn->click();
    ASSERT_EQ(harness.Services.Boxes.size(), 1u);
    const TShownBox& box = harness.Services.Boxes[0];
    EXPECT_EQ(box.Style, MB_OK | MB_ICONERROR);
    // rfind with position 0 matches only at the start of the text and returns 0 then. The message
    // goes on after the folder, and that rest is not compared.
    EXPECT_EQ(
        box.Text.rfind(Sjis("リストアに失敗しました。\n失敗ファイル＝'") + harness.Scratch.Sjis("dest/Sample/"), 0),
        0u);
    EXPECT_EQ(Controls().ProgLabel->Caption(), Sjis("リストア失敗"));
    EXPECT_EQ(Form().Session().Counts().Files, 0) << "Restore is not called";
    EXPECT_EQ(Form().Settings().Statistics.TotalRestoreCount, 0);
}

TEST_F(RestoreRunTest, DamagedArchiveOrCancelFailsAndLeavesTheArchiveAndTheCount) {
    const fs::path setFolder = harness.Scratch.Path() / "dest" / "Sample";
    // Taken before the damage, because the same path is used to write the whole archive back and
    // to compare it at the end.
    const fs::path archive = fs::directory_iterator(setFolder)->path();
    const std::string whole = ReadFile(archive);
    // Keeps five bytes fewer than the records take up, so the last of them is incomplete and
    // anything that followed them is gone too.
    WriteFile(archive, whole.substr(0, RecordsOf(whole).size() - 5));  // cut inside the records
    ChooseInto(harness.Scratch.Sjis("back"));
    Controls().RestoreBtn->click();
    // How many boxes a damaged archive brings up is left open. What counts is that the last one is
    // the error.
    ASSERT_GE(harness.Services.Boxes.size(), 1u);
    EXPECT_EQ(harness.Services.Boxes.back().Style, MB_OK | MB_ICONERROR);
    EXPECT_EQ(Controls().ProgLabel->Caption(), Sjis("リストア失敗"));

    // The archive is made whole again, so the second failure can come only from the cancel.
    WriteFile(archive, whole);
    harness.Services.Boxes.clear();
    // A fresh directory, so files the failed restore may have left in "back" cannot raise a
    // question and change the number of boxes.
    ChooseInto(harness.Scratch.Sjis("back2"));
    // Queued before the click, because the click does not return until the restore is over. A
    // delay of 0 lets it run at the next turn of the event loop, which comes while the restore is
    // under way.
    QTimer::singleShot(0, Controls().GaugeCancelBtn, [this] { Controls().GaugeCancelBtn->click(); });
    Controls().RestoreBtn->click();
    // The first box asks about stopping and the second reports the failure. No answer is queued
    // for the question, and the run ends as after a yes.
    ASSERT_EQ(harness.Services.Boxes.size(), 2u);
    EXPECT_EQ(harness.Services.Boxes[0].Caption, Sjis("処理中断"));
    EXPECT_EQ(harness.Services.Boxes[1].Style, MB_OK | MB_ICONERROR);
    EXPECT_EQ(ReadFile(archive), whole);
    EXPECT_EQ(Form().Settings().Statistics.TotalRestoreCount, 0);
    EXPECT_EQ(harness.Services.Beeps, 0);
}

TEST_F(RestoreRunTest, WhileTheChooserIsOpenNoBackupStartsAndTheLabelsStillOpenFolders) {
    // Compared with the count before and not with a fixed number, since SetUp has already made a
    // backup.
    const int backups = Form().Settings().Statistics.TotalBackupCount;
    harness.Services.DialogScripts.push_back([this](QDialog&) {
        Form().BackupBtnClick();  // as a timer tick would; the button itself is disabled
        QTest::mouseClick(Controls().DestLabel, Qt::LeftButton);
        return QDialog::Rejected;
    });
    Controls().RestoreBtn->click();
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupCount, backups);
    // The click on the label took effect although the chooser was open, while the backup call left
    // the count alone.
    EXPECT_EQ(harness.Services.Opened, std::vector<std::string>{harness.Scratch.Sjis("dest")});

    Controls().SourceComboBox->SetText(harness.Scratch.Sjis("missing"));
    QTest::mouseClick(Controls().SourceLabel, Qt::LeftButton);
    EXPECT_EQ(harness.Services.Opened.size(), 1u) << "a folder that does not exist is not opened";
    // The text of the box is passed on as it stands: the closing slash neither fails the check for
    // the folder nor is cut off.
    Controls().SourceComboBox->SetText(harness.Scratch.Sjis("Sample") + "/");
    QTest::mouseClick(Controls().SourceLabel, Qt::LeftButton);
    EXPECT_EQ(harness.Services.Opened.back(), harness.Scratch.Sjis("Sample") + "/");
}

TEST_F(RestoreRunTest, ClosingTheWindowWhileTheChooserIsOpenRestoresNothingAndCloses) {
    Form().show();
    harness.Services.DialogScripts.push_back([this](QDialog& dialog) {
        auto& chooser = dynamic_cast<TRestoreDlg&>(dialog);
        // The target is named first so that a restore would be possible. Its absence afterwards
        // then shows that closing prevented it.
        chooser.RestoreDirEd->setText(QString::fromStdString(Target().string()));
        Form().close();
        // Closing the form may already have closed the chooser. If it is still visible the button
        // is pressed, and even then nothing may be restored.
        if (chooser.isVisible()) chooser.ExecBtn->click();
        return chooser.result();
    });
    Controls().RestoreBtn->click();
    EXPECT_FALSE(fs::exists(Target()));
    // Checked after the click has returned, since the window was told to close in the middle of
    // its own restore handler.
    EXPECT_FALSE(Form().isVisible());
    EXPECT_EQ(Form().Settings().Statistics.TotalRestoreCount, 0);
}

TEST_F(RestoreRunTest, BrowseButtonsPutTheChosenFolderIntoTheirBox) {
    // Starts from the colour for unchanged values, so the grey checked below can only come from
    // the new folder.
    Controls().HistoryComboBox->SetFontColor(ClWindowText());
    const std::string chosen = harness.Scratch.Sjis("Sample/sub");
    harness.Services.DialogScripts.push_back([chosen](QDialog& dialog) {
        auto& browser = dynamic_cast<TBrowseFolderDlg&>(dialog);
        EXPECT_EQ(browser.CaptionLb->text(), QString::fromUtf8("バックアップ元ディレクトリ"));
        browser.SetFolder(chosen);
        // The OK button is not taken to be ready straight after SetFolder, so the script waits up
        // to five seconds for it before pressing.
        EXPECT_TRUE(QTest::qWaitFor([&] { return browser.OkBtn->isEnabled(); }, 5000));
        browser.OkBtn->click();
        return QDialog::Accepted;
    });
    // BrowseButton2 belongs to the source box and BrowseButton1 to the destination box. The
    // caption checked in the script confirms which of the two was opened.
    Controls().BrowseButton2->click();
    EXPECT_EQ(Controls().SourceComboBox->Text(), chosen);
    EXPECT_EQ(Controls().HistoryComboBox->FontColor(), ClGrayText()) << "the values changed";

    // The text is remembered because a cancelled dialog must leave the box as it was, not empty
    // it.
    const auto before = Controls().DestComboBox->Text();
    Controls().BrowseButton1->click();  // no script: cancelled
    EXPECT_EQ(Controls().DestComboBox->Text(), before);
}

}  // namespace
