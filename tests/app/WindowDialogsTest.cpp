// The dialogs the window opens for a moment: the mask editor puts its result
// into its box without marking the values as changed; the program picture
// opens the statistics, which act on the window's own statistics.
#include "AppTestSupport.h"

#include "dialogs/MaskListEditor.h"
#include "dialogs/StatisticsDlg.h"
#include "ui/Colors.h"
#include "ui/ComboBox.h"
#include "ui/SpeedButton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

TEST(WindowDialogs, MaskEditorResultGoesIntoItsBoxAndCancelKeepsTheBytes) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    TMainFormControls& c = form.Controls();
    c.EMaskComboBox->SetText("*.obj;*.exe");
    c.HistoryComboBox->SetFontColor(ClWindowText());
    harness.Services.DialogScripts.push_back([](QDialog& dialog) {
        auto& editor = dynamic_cast<TEMaskEditDlg&>(dialog);
        EXPECT_EQ(editor.MaskListBox->count(), 2);
        editor.MaskEdit->setText("node_modules\\");
        editor.AddBtn->click();
        editor.OKBtn->click();
        return editor.result();
    });
    c.EMaskEditBtn->click();
    EXPECT_EQ(c.EMaskComboBox->Text(), "*.obj;*.exe;node_modules\\");
    EXPECT_EQ(c.HistoryComboBox->FontColor(), ClWindowText()) << "an edit through the dialog is no typing";

    const std::string japanese = Sjis("*.c;表ソ*.txt;;*.h");  // trail bytes 0x5C
    c.IMaskComboBox->SetText(japanese);
    c.IMaskEditBtn->click();  // no script: cancelled
    EXPECT_EQ(c.IMaskComboBox->Text(), japanese);

    c.IMaskComboBox->setEditText(QString::fromUtf8("*.c;\u00A5"));
    c.IMaskEditBtn->click();
    EXPECT_EQ(harness.Services.DialogTitles.size(), 2u) << "a text without a Shift-JIS form opens no editor";
    EXPECT_EQ(harness.Services.Boxes.back().Caption, Sjis("項目入力エラー"));
}

TEST(WindowDialogs, ProgramPictureOpensTheStatisticsOfTheWindow) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    TMainFormControls& c = form.Controls();
    form.Settings().Statistics.TotalBackupCount = 7;
    harness.Services.DialogScripts.push_back([](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<TVersionDlg*>(&dialog), nullptr);
        return QDialog::Accepted;
    });
    QTest::mousePress(c.SorvaneImage, Qt::RightButton);
    EXPECT_EQ(harness.Services.DialogTitles, std::vector<QString>{QString::fromUtf8("バージョン情報")});

    form.SetControlsEnabled(false);
    QTest::mousePress(c.SorvaneImage, Qt::LeftButton);
    EXPECT_EQ(harness.Services.DialogTitles.size(), 1u) << "not during a run";
}

TEST(WindowDialogs, LineCountingSwitchedOnInTheStatisticsCountsTheNextBackup) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    TMainFormControls& c = form.Controls();
    WriteFile(harness.Scratch.Path() / "Sample" / "a.py", "1\n2\n3\n");
    WriteFile(harness.Scratch.Path() / "Sample" / "b.cpp", "1\n");
    std::filesystem::create_directories(harness.Scratch.Path() / "dest");
    harness.Services.DialogScripts.push_back([](QDialog& dialog) {
        auto& statistics = dynamic_cast<TVersionDlg&>(dialog);
        statistics.LineCountEnabledBtn->click();
        statistics.LineCountMaskEd->selectAll();
        QTest::keyClicks(statistics.LineCountMaskEd, "*.py");
        statistics.Button1->click();
        return QDialog::Accepted;
    });
    QTest::mousePress(c.SorvaneImage, Qt::LeftButton);
    EXPECT_TRUE(form.Settings().DoLineCount);
    EXPECT_EQ(form.Settings().LineCountMask, "*.py");

    c.DestComboBox->SetText(harness.Scratch.Sjis("dest"));
    c.SourceComboBox->SetText(harness.Scratch.Sjis("Sample"));
    c.IMaskComboBox->SetText("*.*");
    c.TimeEd->setText("-1");
    c.BackupBtn->click();
    EXPECT_EQ(form.Settings().Statistics.LastBackupLineCount, 3) << "only the .py file is counted";
}

}  // namespace
