/*
 * Checks how the main window's settings travel through a configuration file: written when the form
 * is destroyed, read back when a new form opens on the same path. A test resets harness.Form to
 * force a save, may then plant its own file through the configuration store or as raw bytes, and
 * opens a form again to see what the controls and statistics hold. The order matters, since a form
 * still alive would write over the planted file when it goes. Message boxes collect in
 * harness.Services, so a failed load or save shows up as an entry there.
 */
#include "config/VelConfig.h"
#include "ui/ComboBox.h"
#include "ui/SpeedButton.h"
#include "ui/UpDown.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QTimer>

namespace {

// Writes values of /TOP/History through the configuration store itself.
void StoreValues(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& values) {
    // Starts from an empty configuration and not from the file on disk, so the saved file holds
    // just the given keys; tests rely on that to see what missing keys load as. The element is
    // requested with true because the path does not exist yet in the new object.
    TVELConfigFile config;
    TVELConfigElement* history = config.GetElement("/TOP/History", true);
    for (const auto& [name, text] : values) history->WriteString(name, text);
    config.SaveToFile(*SjisPath(file));
}

// Lists the value names in stored order, so a test can check the order as well as the presence of
// keys. The path is looked up without creating it, and a null element gives an empty list through
// the loop condition.
std::vector<std::string> StoredNames(const std::filesystem::path& file) {
    TVELConfigFile config;
    config.LoadFromFile(*SjisPath(file));
    const TVELConfigElement* history = config.GetElement("/TOP/History", false);
    std::vector<std::string> names;
    for (int32_t i = 0; history && i < history->ValueCount(); ++i) names.push_back(history->Values(i)->Name());
    return names;
}

TEST(SettingsTest, FirstExitWritesEveryKeyInOrder) {
    TFormHarness harness;
    // Destroying the form is what writes the file. The harness lives on, so its path can still be
    // read.
    harness.Form.reset();
    EXPECT_EQ(StoredNames(harness.SettingsFile), (std::vector<std::string>{"DestList",
                                                                           "SourceList",
                                                                           "IMaskList",
                                                                           "EMaskList",
                                                                           "BackupTime",
                                                                           "BackupCompress",
                                                                           "HideControl",
                                                                           "DoLineCount",
                                                                           "LineCountMask",
                                                                           "LastBackupHistory",
                                                                           "LastBackupReport",
                                                                           "LastBackupHistoryByteCount",
                                                                           "LastBackupFileCount",
                                                                           "LastBackupByteCount",
                                                                           "LastBackupLineCount",
                                                                           "TotalRestoreCount",
                                                                           "TotalBackupCount",
                                                                           "TotalBackupFileCount",
                                                                           "TotalBackupByteCount",
                                                                           "TotalBackupLineCount"}));
    TVELConfigFile config;
    config.LoadFromFile(*SjisPath(harness.SettingsFile));
    const TVELConfigElement* history = config.GetElement("/TOP/History", false);
    // A list is stored as one string in which CR LF ends each entry: here two entries, *.* and the
    // long line of source masks.
    EXPECT_EQ(history->ReadString("IMaskList", ""),
              "*.*\r\n*.cpp;*.c;*.h;*.pas;*.bpr;*.dpr;*.rc;*.res;*dcr;*.ico;*.dsp;*.dsw;*.vcproj;*.sln\r\n");
    EXPECT_EQ(history->ReadString("BackupTime", ""), "3");
}

TEST(SettingsTest, EverythingSurvivesARestart) {
    TFormHarness harness;
    {
        // These references end with the block, because the form they point into is destroyed right
        // after it.
        TMainForm& form = *harness.Form;
        TMainFormControls& c = form.Controls();
        c.DestComboBox->SetItems({Sjis("/バックアップ/先"), "/b"});
        c.SourceComboBox->SetItems({"/src"});
        c.IMaskComboBox->SetItems({"*.cpp"});
        c.EMaskComboBox->SetItems({});
        c.TimeEd->setText("12");
        // The buttons are clicked so that the window's own handlers produce the values to be
        // saved, while the line counting and the statistics are set on the settings directly.
        c.CompressType3SB->click();
        c.HideBtn->click();
        form.Settings().DoLineCount = true;
        form.Settings().LineCountMask = "*.h";
        // The brackets are the characters that open an element in the file's syntax, so this value
        // also checks that quoted text is not taken for structure.
        form.Settings().Statistics.LastBackupHistory = Sjis("[作業]を変更した履歴");
        form.Settings().Statistics.LastBackupReport = Sjis("報告\r\n二行目");
        // This and the other large byte and line counts lie above 4,294,967,295, so they would
        // come back changed if a step on the way kept them in 32 bits.
        form.Settings().Statistics.LastBackupHistoryByteCount = 5'000'000'000;
        form.Settings().Statistics.LastBackupFileCount = 7;
        form.Settings().Statistics.LastBackupByteCount = 6'000'000'000;
        form.Settings().Statistics.LastBackupLineCount = 4'300'000'000;
        form.Settings().Statistics.TotalRestoreCount = 2;
        form.Settings().Statistics.TotalBackupCount = 3;
        form.Settings().Statistics.TotalBackupFileCount = 21;
        form.Settings().Statistics.TotalBackupByteCount = 9'000'000'000'000;
        form.Settings().Statistics.TotalBackupLineCount = 8'000'000'000;
        // Changed on purpose although neither is kept: after the restart the box has to be
        // unchecked again and the interval back at 30.
        c.AutoBackupCheckBox->setChecked(true);
        c.TimerEd->setText("90");
    }
    // Two separate steps are needed: with the assignment alone, Open would build the new form and
    // read the file before the old form was destroyed and had saved.
    harness.Form.reset();
    harness.Form = harness.Open();
    TMainForm& form = *harness.Form;
    TMainFormControls& c = form.Controls();
    EXPECT_EQ(c.DestComboBox->Items(), (std::vector<std::string>{Sjis("/バックアップ/先"), "/b"}));
    EXPECT_EQ(c.DestComboBox->Text(), Sjis("/バックアップ/先"));
    EXPECT_EQ(c.SourceComboBox->Items(), std::vector<std::string>{"/src"});
    EXPECT_EQ(c.IMaskComboBox->Items(), std::vector<std::string>{"*.cpp"});
    EXPECT_EQ(c.EMaskComboBox->count(), 0);
    EXPECT_EQ(c.EMaskComboBox->Text(), "");
    EXPECT_EQ(c.TimeEd->text(), "12");
    EXPECT_EQ(c.TimeUD->Position(), 12);
    EXPECT_EQ(c.CompressTypeLbTag, 3);
    EXPECT_TRUE(c.CompressType3SB->Down());
    EXPECT_TRUE(c.ClientPanel->isHidden());
    // The collapsed window is 350 - 242 = 108 high. The click that follows has to bring back all
    // 350, so the full height must not be taken from the window as it started.
    EXPECT_EQ(form.height(), 350 - 242);
    c.HideBtn->click();
    EXPECT_EQ(form.height(), 350) << "expanding after a collapsed start gives the full height";
    EXPECT_TRUE(form.Settings().DoLineCount);
    EXPECT_EQ(form.Settings().LineCountMask, "*.h");
    EXPECT_EQ(form.Settings().Statistics.LastBackupHistory, Sjis("[作業]を変更した履歴"));
    EXPECT_EQ(form.Settings().Statistics.LastBackupReport, Sjis("報告\r\n二行目"));
    EXPECT_EQ(form.Settings().Statistics.LastBackupHistoryByteCount, 5'000'000'000);
    EXPECT_EQ(form.Settings().Statistics.LastBackupFileCount, 7);
    EXPECT_EQ(form.Settings().Statistics.LastBackupByteCount, 6'000'000'000);
    EXPECT_EQ(form.Settings().Statistics.LastBackupLineCount, 4'300'000'000);
    EXPECT_EQ(form.Settings().Statistics.TotalRestoreCount, 2);
    EXPECT_EQ(form.Settings().Statistics.TotalBackupCount, 3);
    EXPECT_EQ(form.Settings().Statistics.TotalBackupFileCount, 21);
    EXPECT_EQ(form.Settings().Statistics.TotalBackupByteCount, 9'000'000'000'000);
    EXPECT_EQ(form.Settings().Statistics.TotalBackupLineCount, 8'000'000'000);
    EXPECT_FALSE(c.AutoBackupCheckBox->isChecked()) << "the automatic backup is not kept";
    EXPECT_EQ(c.TimerEd->text(), "30");
}

TEST(SettingsTest, NonNumericIntegersLoadAsDefaultsAndLaterKeysStillLoad) {
    TFormHarness harness;
    harness.Form.reset();
    // Good values stand between and after the bad ones, so the checks show that each bad integer
    // falls back on its own and does not end the load.
    StoreValues(harness.SettingsFile, {{"BackupTime", "abc"},
                                       {"BackupCompress", "x3"},
                                       {"HideControl", "yes"},
                                       {"DoLineCount", "on"},
                                       {"LineCountMask", "*.txt"},
                                       {"LastBackupFileCount", "many"},
                                       {"LastBackupByteCount", "12"},
                                       {"TotalBackupCount", "1e3"},
                                       {"TotalBackupLineCount", "77"}});
    harness.Form = harness.Open();
    TMainForm& form = *harness.Form;
    TMainFormControls& c = form.Controls();
    EXPECT_EQ(c.TimeUD->Position(), 3);
    EXPECT_EQ(c.CompressTypeLbTag, 0);
    EXPECT_FALSE(c.ClientPanel->isHidden());
    EXPECT_FALSE(form.Settings().DoLineCount);
    EXPECT_EQ(form.Settings().LineCountMask, "*.txt");
    EXPECT_EQ(form.Settings().Statistics.LastBackupFileCount, 0);
    EXPECT_EQ(form.Settings().Statistics.LastBackupByteCount, 12);
    // 1e3 is refused as a whole. Reading up to the first character that is no digit would give 1,
    // and reading it as a floating number 1000.
    EXPECT_EQ(form.Settings().Statistics.TotalBackupCount, 0);
    EXPECT_EQ(form.Settings().Statistics.TotalBackupLineCount, 77);
    EXPECT_EQ(c.DestComboBox->count(), 1) << "missing keys keep their defaults";
}

// A file that did not load as ours, or stops midway, is told once with what
// went wrong and the place of its copy, and kept there by the save at exit
// instead of being lost.
TEST(SettingsTest, AFileThatDidNotLoadIsToldOnceAndKeptBeforeTheSave) {
    // The four texts say, in this order: these are not this program's settings; the file could not
    // be read to the end; it ends in the middle of an element; it ends in the middle of a quoted
    // value.
    const std::string garbled = SjisLiteral("このプログラムの設定ではありません");
    const std::string fault = SjisLiteral("最後まで読み込めませんでした");
    const std::string inElement = SjisLiteral("要素の途中で終わっている");
    const std::string inText = SjisLiteral("引用符で囲まれた値の途中で終わっている");
    // The expected text depends on how far the content gets. A complete root with a name other
    // than TOP, be it only in letter case, is foreign. Content that ends in a name or before the
    // closing braces stops inside an element, and content that ends within quotes stops inside a
    // value. The case with BackupTime twice is closed properly and gets the general text.
    const struct {
        const char* content;
        // A reference to one of the strings above, which therefore have to outlive the table.
        const std::string& told;
    } cases[] = {
        {"\xFF\xFE{[<\"\\ garbage\r\n]]>>", garbled},
        {"[FOO]{}", garbled},
        {"[]{}", garbled},
        {"[", inElement},
        {"[TO", inElement},
        {"  [Top]{}", garbled},
        {"[TOP]{[History]{<BackupTime>\"5\" <BackupTime>\"6\"}}", fault},
        {"[TOP]{[History]{<BackupTime>\"5\" [a]{<Dest>\"/d\" <Time>", inElement},
        {"[TOP]{[History]{<BackupTime>\"5\" [a]{<Dest>\"/ho", inText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        TFormHarness harness;
        harness.Form.reset();
        WriteFile(harness.SettingsFile, c.content);
        harness.Form = harness.Open();
        // After a failed load the window still opens, with its single default destination.
        EXPECT_EQ(harness.Form->Controls().DestComboBox->count(), 1);
        ASSERT_EQ(harness.Services.Boxes.size(), 1u);
        EXPECT_EQ(harness.Services.Boxes[0].Style, MB_OK | MB_ICONWARNING);
        EXPECT_NE(harness.Services.Boxes[0].Text.find(c.told), std::string::npos);
        const std::filesystem::path copy = harness.SettingsFile.string() + ".bak";
        EXPECT_NE(harness.Services.Boxes[0].Text.find(*SjisPath(copy)), std::string::npos);
        harness.Form.reset();
        EXPECT_EQ(harness.Services.Boxes.size(), 1u) << "it saves again without a word";
        // The copy has to match byte for byte, because after the save it is the one place where
        // the user's content still exists.
        EXPECT_EQ(ReadFile(copy), c.content);
        // The save writes a space between the root's name and its brace. The planted contents have
        // none, so a hit can only come from the new file.
        EXPECT_NE(ReadFile(harness.SettingsFile).find("[TOP] {"), std::string::npos);
    }
}

TEST(SettingsTest, KeptInAFolderThatShiftJisCannotName) {
    TFormHarness harness;
    harness.Form.reset();
    // The é has no Shift-JIS form, so the path cannot be passed on as a Shift-JIS name. The test
    // does not create the folder either, yet the file must exist in it once the form has gone.
    harness.SettingsFile = harness.Scratch.Path() / "josé" / "sorvane.cfg";
    harness.Form = harness.Open();
    harness.Form->Controls().TimeEd->setText("7");
    harness.Form.reset();
    // Neither opening without a file nor saving into the new folder may raise a message.
    EXPECT_TRUE(harness.Services.Boxes.empty());
    ASSERT_TRUE(std::filesystem::exists(harness.SettingsFile));
    harness.Form = harness.Open();
    EXPECT_EQ(harness.Form->Controls().TimeEd->text(), "7");
}

TEST(SettingsTest, ListValuesSplitAtLineEnds) {
    TFormHarness harness;
    harness.Form.reset();
    // A list gives the same two entries with or without a final CR LF, and an empty string gives
    // no entry instead of one empty entry.
    StoreValues(harness.SettingsFile, {{"DestList", "/a\r\n/b"}, {"SourceList", "/a\r\n/b\r\n"}, {"EMaskList", ""}});
    harness.Form = harness.Open();
    EXPECT_EQ(harness.Form->Controls().DestComboBox->Items(), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(harness.Form->Controls().SourceComboBox->Items(), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(harness.Form->Controls().EMaskComboBox->count(), 0);
}

TEST(SettingsTest, UnwritableFileIsReportedAtExit) {
    TFormHarness harness;
    // Made while the form is already open, so the load is not disturbed and the save at
    // destruction is what meets the directory.
    std::filesystem::create_directory(harness.SettingsFile);  // a directory where the file should go
    harness.Form.reset();
    ASSERT_EQ(harness.Services.Boxes.size(), 1u);
    EXPECT_EQ(harness.Services.Boxes[0].Style, MB_OK | MB_ICONERROR);
}

}  // namespace
