// The dialogs the window opens for a moment: the mask editor puts its result
// into its box without marking the values as changed; the preview, from the
// editor and from the source label's menu, shows the boxes' backup with the
// editor's line in place of its box; the program picture opens the
// statistics, which act on the window's own statistics.
#include "AppTestSupport.h"

#include "dialogs/BackupPreviewDlg.h"
#include "dialogs/MaskListEditor.h"
#include "dialogs/StatisticsDlg.h"
#include "ui/Colors.h"
#include "ui/ComboBox.h"
#include "ui/SpeedButton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

TEST(WindowDialogs, MaskEditorResultGoesIntoItsBoxAndCancelKeepsTheBytes) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    TMainFormControls& c = form.Controls();
    c.EMaskComboBox->SetText("*.obj;*.exe");
    // The colour of the history text tells whether the values were changed by typing. It is put to
    // the plain window colour here and must still have it after the dialog has changed the box.
    c.HistoryComboBox->SetFontColor(ClWindowText());
    // A script stands in for the user of one modal dialog, and its return value is the dialog's
    // result. Returning editor.result() leaves it to the OK button to have accepted the dialog.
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

    // The empty entry between the two semicolons, and characters whose second byte equals a
    // backslash, could easily change if the line were split and joined again. A cancelled editor
    // therefore must not write anything back.
    const std::string japanese = Sjis("*.c;表ソ*.txt;;*.h");  // trail bytes 0x5C
    c.IMaskComboBox->SetText(japanese);
    c.IMaskEditBtn->click();  // no script: cancelled
    EXPECT_EQ(c.IMaskComboBox->Text(), japanese);

    // Set through Qt's own call, because SetText takes Shift-JIS bytes and the yen sign U+00A5
    // cannot be given that way. The two titles expected below are those of the two earlier
    // openings.
    c.IMaskComboBox->setEditText(QString::fromUtf8("*.c;\u00A5"));
    c.IMaskEditBtn->click();
    EXPECT_EQ(harness.Services.DialogTitles.size(), 2u) << "a text without a Shift-JIS form opens no editor";
    EXPECT_EQ(harness.Services.Boxes.back().Caption, Sjis("項目入力エラー"));
}

// The files a shown preview would store, by their names in the tree.
QStringList PreviewedFiles(TBackupPreviewDlg& preview) {
    // The tree is ready only some time after the dialog opens. The wait keeps events running for
    // up to ten seconds, since reading at once could find the tree unfinished.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.Shown(); }, 10000));
    QStringList names;
    // Walks all levels and keeps the items without children, which leaves the folders out. Sorting
    // makes the result independent of the order in the tree.
    for (const QTreeWidgetItem* item : preview.FilesTree->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive))
        if (item->childCount() == 0) names << item->text(0);
    names.sort();
    return names;
}

TEST(WindowDialogs, ThePreviewShowsTheBoxesBackupWithTheEditorsLineInPlaceOfItsBox) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    TMainFormControls& c = form.Controls();
    const std::filesystem::path source = harness.Scratch.Path() / "src";
    // One file for the box's mask, one for the mask added in the editor and one for neither, so
    // the previewed names tell which line was used.
    for (const char* name : {"a.cpp", "b.h", "c.txt"}) WriteFile(source / name, "x");
    std::filesystem::create_directories(harness.Scratch.Path() / "dest");
    c.DestComboBox->SetText(harness.Scratch.Sjis("dest"));
    c.SourceComboBox->SetText(harness.Scratch.Sjis("src"));
    c.IMaskComboBox->SetText("*.cpp");
    c.EMaskComboBox->SetText("");

    QStringList fromEditor;
    // Scripts are used in the order they were pushed: the editor takes this one, and its preview
    // button takes the next before this one has returned.
    harness.Services.DialogScripts.push_back([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TEMaskEditDlg&>(dialog);
        EXPECT_TRUE(editor.PreviewBtn->isVisible());
        editor.MaskEdit->setText("*.h");
        editor.AddBtn->click();
        editor.PreviewBtn->click();  // the preview's script runs within
        return int(QDialog::Rejected);
    });
    harness.Services.DialogScripts.push_back([&](QDialog& dialog) {
        fromEditor = PreviewedFiles(dynamic_cast<TBackupPreviewDlg&>(dialog));
        return int(QDialog::Rejected);
    });
    c.IMaskEditBtn->click();
    EXPECT_EQ(fromEditor, (QStringList{"a.cpp", "b.h"})) << "the edited line, not the box";
    EXPECT_EQ(c.IMaskComboBox->Text(), "*.cpp") << "a cancelled editor leaves its box";

    QStringList fromMenu;
    harness.Services.DialogScripts.push_back([&](QDialog& dialog) {
        fromMenu = PreviewedFiles(dynamic_cast<TBackupPreviewDlg&>(dialog));
        return int(QDialog::Rejected);
    });
    ASSERT_EQ(c.SourceLabelMenu->actions().size(), 1);
    // The action is triggered directly, so no menu has to be opened on the screen.
    c.SourceLabelMenu->actions().front()->trigger();
    EXPECT_EQ(fromMenu, (QStringList{"a.cpp"}));

    // A source that does not exist is the run's input error, and no preview.
    c.SourceComboBox->SetText(harness.Scratch.Sjis("missing"));
    // Taken just before the trigger, because the dialogs opened earlier in the test are in the
    // list too.
    const std::size_t shown = harness.Services.DialogTitles.size();
    c.SourceLabelMenu->actions().front()->trigger();
    EXPECT_EQ(harness.Services.DialogTitles.size(), shown);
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
    // A press is enough, with the right button as well as the left.
    QTest::mousePress(c.SorvaneImage, Qt::RightButton);
    EXPECT_EQ(harness.Services.DialogTitles, std::vector<QString>{QString::fromUtf8("バージョン情報")});

    // Disabled controls are the window's state during a run. The title count staying at 1 shows
    // that the press opened nothing.
    form.SetControlsEnabled(false);
    QTest::mousePress(c.SorvaneImage, Qt::LeftButton);
    EXPECT_EQ(harness.Services.DialogTitles.size(), 1u) << "not during a run";
}

TEST(WindowDialogs, LineCountingSwitchedOnInTheStatisticsCountsTheNextBackup) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    TMainFormControls& c = form.Controls();
    // Three lines here and one in b.cpp: without the mask the count would be 4.
    WriteFile(harness.Scratch.Path() / "Sample" / "a.py", "1\n2\n3\n");
    WriteFile(harness.Scratch.Path() / "Sample" / "b.cpp", "1\n");
    std::filesystem::create_directories(harness.Scratch.Path() / "dest");
    harness.Services.DialogScripts.push_back([](QDialog& dialog) {
        auto& statistics = dynamic_cast<TVersionDlg&>(dialog);
        statistics.LineCountEnabledBtn->click();
        // Everything is selected first, so that the typed keys replace the old mask instead of
        // being added to it.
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
    // The click returns only when the backup is done, so the count can be read on the next line.
    c.BackupBtn->click();
    EXPECT_EQ(form.Settings().Statistics.LastBackupLineCount, 3) << "only the .py file is counted";
}

}  // namespace
