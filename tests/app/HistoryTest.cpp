// The history sets in the window: matching at show, loading a set, new,
// overwrite and delete with their questions, back up all; and the same sets
// backed up by the command line from the settings file the window saved.
#include "AppTestSupport.h"

#include "config/VelConfig.h"
#include "dialogs/HistoryNameDlg.h"
#include "run/HistorySets.h"
#include "ui/Colors.h"
#include "ui/ComboBox.h"
#include "ui/ShadowLabel.h"
#include "ui/SpeedButton.h"
#include "ui/UpDown.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;

// Fixture for the history tests. googletest builds a new object for each test, so no set, answer
// or shown box carries over from one test to the next. Sets are mostly added straight to the tree
// behind Root(), and the window is then made to read them again.
class HistoryTest : public testing::Test {
protected:
    void SetUp() override {
        // Each a.txt holds its own directory's name, so archives of different sources differ in
        // content. No directory "missing" is made, and the back up all test relies on that.
        for (const char* name : {"alpha", "beta", "gamma"}) WriteFile(harness.Scratch.Path() / name / "a.txt", name);
        fs::create_directories(harness.Scratch.Path() / "dest");
    }

    TMainForm& Form() { return *harness.Form; }
    TMainFormControls& Controls() { return Form().Controls(); }
    TVELConfigElement& Root() { return Form().HistoryRoot(); }

    // The source directory is not checked here, so SetOf("missing") is a valid way to get a set
    // whose backup fails. The time is given twice, as text and as number, and the two must agree.
    THistorySet SetOf(const char* source, int32_t compress = 0) {
        return {harness.Scratch.Sjis("dest"), harness.Scratch.Sjis(source), "*.*", "", {"-1", -1}, compress};
    }

    // Copies a set into the boxes as if it had been typed. The compression type is not copied, so
    // callers pass sets of type 0, which is also the type the window starts with.
    void Show(const THistorySet& values) {
        Controls().DestComboBox->SetText(values.Dest);
        Controls().SourceComboBox->SetText(values.Source);
        Controls().IMaskComboBox->SetText(values.IMask);
        Controls().EMaskComboBox->SetText(values.EMask);
        Controls().TimeEd->setText(QString::fromStdString(values.Time.Text));
    }

    // An index of -1 means nothing is selected and becomes an empty string, so Item() is not asked
    // for a negative index.
    std::string Selected() {
        const int index = Controls().HistoryComboBox->ItemIndex();
        return index < 0 ? "" : Controls().HistoryComboBox->Item(index);
    }

    // The name dialog's part: type the name and press the button.
    void NameTheSet(const std::string& name) {
        // The script runs later, when the window opens the dialog, so it must be queued before the
        // click that opens it. It keeps its own copy of the name for the same reason. The cast to
        // a reference throws if some other dialog opens.
        harness.Services.DialogScripts.push_back([name](QDialog& dialog) {
            auto& names = dynamic_cast<TNameDlg&>(dialog);
            names.NameEd->setText(QString::fromStdString(name));
            names.Button1->click();
            return names.result();
        });
    }

    TFormHarness harness;
};

TEST_F(HistoryTest, ShowSelectsTheLastMatchingSetOrNone) {
    // Added in the order b-second, a-first, while the list shows names sorted. Both match "beta",
    // so the selection tells which of two equal sets wins.
    AddHistorySet(Root(), "b-second", SetOf("beta"));
    AddHistorySet(Root(), "a-first", SetOf("beta"));
    AddHistorySet(Root(), "other", SetOf("alpha"));
    Show(SetOf("beta"));
    Form().show();
    EXPECT_EQ(Controls().HistoryComboBox->Items(), (std::vector<std::string>{"a-first", "b-second", "other"}));
    EXPECT_EQ(Selected(), "a-first") << "the last match in stored order";
    EXPECT_EQ(Controls().HistoryComboBox->FontColor(), ClWindowText());

    // Hiding and showing again makes the matching at show run a second time, now with values that
    // no set holds.
    Form().hide();
    Show(SetOf("gamma"));
    Form().show();
    EXPECT_EQ(Selected(), "") << "no match selects nothing, not the first entry";
}

TEST_F(HistoryTest, ChoosingASetLoadsItsValuesAndDefaultsForUnreadableNumbers) {
    AddHistorySet(Root(), "work", SetOf("alpha", 3));
    // Written value by value to get a set with gaps: no masks, a time that is no number, and a
    // compression number that can be read but has no button.
    TVELConfigElement& broken = *Root().AddElement("broken");
    broken.WriteString("Source", "x");
    broken.WriteString("Time", "soon");
    broken.WriteString("Compress", "7");
    // The sets went into the tree without the window's knowledge, so the list is brought up to
    // date before an index into it is used.
    Form().SelectMatchingHistory();

    Controls().HistoryComboBox->SetItemIndex(1);  // "work", sorted after "broken"
    Form().HistoryComboBoxChange();
    EXPECT_EQ(Controls().SourceComboBox->Text(), harness.Scratch.Sjis("alpha"));
    EXPECT_EQ(Controls().TimeEd->text(), "-1");
    EXPECT_EQ(Controls().CompressTypeLbTag, 3);
    EXPECT_EQ(Controls().HistoryComboBox->FontColor(), ClWindowText());

    // "broken" is loaded after "work" on purpose. The time goes from -1 to 3, so the default was
    // really written, and the type stays at the 3 that "work" left instead of falling to 0.
    Controls().HistoryComboBox->SetItemIndex(0);
    Form().HistoryComboBoxChange();
    EXPECT_EQ(Controls().SourceComboBox->Text(), "x");
    EXPECT_EQ(Controls().IMaskComboBox->Text(), "*.*");
    EXPECT_EQ(Controls().TimeUD->Position(), 3);
    EXPECT_EQ(Controls().CompressTypeLbTag, 3) << "a number that names no type the window offers leaves the choice";
}

TEST_F(HistoryTest, NewOverwriteAndDeleteAskAndActOnTheTree) {
    Show(SetOf("alpha"));
    // The blanks around the name must be gone when the set is stored.
    NameTheSet("  work ");
    Controls().NewSaveBtn->click();
    ASSERT_EQ(HistorySetNames(Root()), std::vector<std::string>{"work"});
    EXPECT_EQ(Selected(), "work");
    // The reference points into the tree and is read only before the overwrite and delete steps
    // further down.
    const TVELConfigElement& set = *Root().FindElement("work");
    ASSERT_EQ(set.ValueCount(), 6);
    EXPECT_EQ(set.Values(0)->Name(), "Dest");
    EXPECT_EQ(set.Values(5)->Name(), "Compress");

    // The boxes now differ from the stored set, so its Source shows whether the overwrite
    // happened: alpha after No, beta after Yes.
    Show(SetOf("beta"));
    harness.Services.Answers = {IDNO};
    Controls().OverwriteBtn->click();
    EXPECT_EQ(FindHistorySet(Root(), "work")->Source, harness.Scratch.Sjis("alpha"));
    EXPECT_EQ(harness.Services.Boxes.back().Text, "work" + Sjis("\nを上書きしてよろしいですか？"));
    harness.Services.Answers = {IDYES};
    Controls().OverwriteBtn->click();
    EXPECT_EQ(FindHistorySet(Root(), "work")->Source, harness.Scratch.Sjis("beta"));

    harness.Services.Answers = {IDNO};
    Controls().DeleteBtn->click();
    EXPECT_EQ(HistorySetNames(Root()).size(), 1u);
    harness.Services.Answers = {IDYES};
    Controls().DeleteBtn->click();
    EXPECT_TRUE(HistorySetNames(Root()).empty());
    EXPECT_EQ(Controls().HistoryComboBox->ItemIndex(), -1);
    EXPECT_EQ(Controls().SourceComboBox->Text(), harness.Scratch.Sjis("beta")) << "the window keeps its values";
    EXPECT_EQ(harness.Services.Boxes.back().Caption, Sjis("履歴の削除"));
}

TEST_F(HistoryTest, BackUpAllRunsEverySetAndGoesOnAfterAFailure) {
    AddHistorySet(Root(), "1 alpha", SetOf("alpha"));
    // The failing set stands in the middle, so an archive for gamma proves that the run went on.
    // Of three sets two succeed, which gives a count of 2 and two beeps.
    AddHistorySet(Root(), "2 missing", SetOf("missing"));
    AddHistorySet(Root(), "3 gamma", SetOf("gamma"));
    Form().SelectMatchingHistory();
    // A title of its own lets the last check see that the run puts back what was there before.
    harness.Application.SetTitle("SORVANE 5.0");
    Controls().AllBackupBtn->click();

    ASSERT_EQ(harness.Services.Boxes.size(), 1u);
    EXPECT_EQ(harness.Services.Boxes[0].Text, Sjis("バックアップ元ディレクトリが存在しません！！"));
    EXPECT_TRUE(fs::exists(harness.Scratch.Path() / "dest" / "alpha"));
    EXPECT_TRUE(fs::exists(harness.Scratch.Path() / "dest" / "gamma"));
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupCount, 2);
    EXPECT_EQ(Form().Settings().Statistics.LastBackupHistory, "3 gamma");
    EXPECT_EQ(harness.Services.Beeps, 2);
    EXPECT_EQ(harness.Application.Title(), "SORVANE 5.0");
}

// Each run disables the boxes, and the focus passes through them on its way
// out; a box whose text is an entry of its list other than the current one
// (a set's source that an earlier run put into the list) must not count as
// changed for that.
TEST_F(HistoryTest, BackUpAllRecordsEachUnchangedSetByItsPlainName) {
    AddHistorySet(Root(), Sjis("作業"), SetOf("beta"));
    AddHistorySet(Root(), Sjis("資料集"), SetOf("alpha"));
    // Gamma comes first, and both sets' sources are further down the list, which is the case
    // described above.
    Controls().SourceComboBox->SetItems(
        {harness.Scratch.Sjis("gamma"), harness.Scratch.Sjis("beta"), harness.Scratch.Sjis("alpha")});
    Form().show();
    Form().activateWindow();
    // Qt moves the keyboard focus only within an active window. Without this wait the boxes might
    // never get the focus and the test would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    Controls().AllBackupBtn->click();
    ASSERT_TRUE(harness.Services.Boxes.empty()) << Utf8(harness.Services.Boxes[0].Text);
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupCount, 2);
    EXPECT_EQ(Utf8(Form().Settings().Statistics.LastBackupHistory), "資料集");
    EXPECT_EQ(Controls().HistoryComboBox->FontColor(), ClWindowText());
}

TEST_F(HistoryTest, CommandLineBacksUpTheSetsTheWindowSaved) {
    // Both runs record last-access times; one read beforehand sets them, and
    // the usual relatime mount leaves them alone within the day after.
    for (const char* name : {"alpha", "beta"}) ReadFile(harness.Scratch.Path() / name / "a.txt");
    // One set has type 3 and the other type 0, so both are compared between the window and the
    // command line.
    AddHistorySet(Root(), "alpha", SetOf("alpha", 3));
    AddHistorySet(Root(), "beta", SetOf("beta"));
    Form().SelectMatchingHistory();
    Controls().AllBackupBtn->click();
    ASSERT_TRUE(harness.Services.Boxes.empty()) << Utf8(harness.Services.Boxes[0].Text);
    // This must come before the command, which reads the saved file. Form() and Controls() cannot
    // be used from here on.
    harness.Form.reset();  // saves the settings file

    const fs::path dest = harness.Scratch.Path() / "dest";
    // The contents are kept in memory because the folder is deleted before the second run. The
    // fixed order of the set names makes the two lists comparable.
    std::vector<std::string> windowArchives;
    for (const char* set : {"alpha", "beta"})
        for (const auto& entry : fs::directory_iterator(dest / set)) windowArchives.push_back(ReadFile(entry.path()));
    fs::remove_all(dest);
    fs::create_directories(dest);
    // The quotes keep each path a single shell argument even if it contains blanks.
    const std::string command =
        std::string("'") + SORVANE_CLI + "' backup-all --config '" + harness.SettingsFile.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> cliArchives;
    for (const char* set : {"alpha", "beta"})
        for (const auto& entry : fs::directory_iterator(dest / set)) cliArchives.push_back(ReadFile(entry.path()));
    EXPECT_EQ(cliArchives, windowArchives);
}

}  // namespace
