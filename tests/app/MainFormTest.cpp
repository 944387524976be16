/*
 * Drives the main window through its widgets and checks its start values, the automatic switch,
 * collapsing, locking, the changed mark and the keyboard. Each test builds its own TFormHarness,
 * reaches the widgets through Controls(), acts by simulated input or a direct call, and then reads
 * widgets, settings and the boxes recorded by the services. The font colour of the history box is
 * the signal for changed values: tests set it to the window text colour first and expect grey
 * after an edit. Tests that depend on the tab order activate the window before sending keys.
 */
#include "ui/Colors.h"
#include "ui/ComboBox.h"
#include "ui/ShadowLabel.h"
#include "ui/SpeedButton.h"
#include "ui/UpDown.h"

#include "AppTestSupport.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Converts the literals to the encoding in which the boxes hold their entries, so whole lists can
// be compared at once.
std::vector<std::string> Lines(std::initializer_list<const char*> utf8) {
    std::vector<std::string> lines;
    for (const char* line : utf8) lines.push_back(Sjis(line));
    return lines;
}

TEST(MainFormStartTest, FirstStartShowsEveryDefault) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    TMainFormControls& c = form.Controls();
    // The default folders are expected below the home directory of the test process: with a HOME
    // of /home/u the first box offers /home/u/Backups.
    const std::string home = *SjisPath(std::getenv("HOME"));

    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("ソルヴァネ - SORVANE V5.0"));
    EXPECT_EQ(form.size(), QSize(615, 350));
    EXPECT_EQ(c.DestComboBox->Items(), std::vector<std::string>{home + "/Backups"});
    EXPECT_EQ(c.SourceComboBox->Items(), std::vector<std::string>{home + "/Project/Sample"});
    EXPECT_EQ(c.IMaskComboBox->Items(),
              Lines({"*.*", "*.cpp;*.c;*.h;*.pas;*.bpr;*.dpr;*.rc;*.res;*dcr;*.ico;*.dsp;*.dsw;*.vcproj;*.sln"}));
    EXPECT_EQ(c.EMaskComboBox->Items(),
              Lines({"*.exe;*.dcu;*.lib;*.dll;*.obj;*.~*", "*.exe;*.obj;*.lib;*.dll;*.~*", "*.exe;*.obj;debug.log"}));
    for (TComboBox* box : {c.DestComboBox, c.SourceComboBox, c.IMaskComboBox, c.EMaskComboBox}) {
        EXPECT_EQ(box->Text(), box->Item(0)) << "a box starts with its first entry";
    }
    // The edit and its up-down hold the same number separately, so both are checked. The timer
    // pair below is checked the same way.
    EXPECT_EQ(c.TimeEd->text(), "3");
    EXPECT_EQ(c.TimeUD->Position(), 3);
    // The tag holds the chosen type and the buttons show it, so 0 goes with the first button down
    // and the other up.
    EXPECT_EQ(c.CompressTypeLbTag, 0);
    EXPECT_TRUE(c.CompressType0SB->Down());
    EXPECT_FALSE(c.CompressType3SB->Down());
    // The form has not been shown yet, so isVisible() would be false for any child. isHidden()
    // tells only whether the panel itself was hidden.
    EXPECT_FALSE(c.ClientPanel->isHidden());
    EXPECT_EQ(c.HideBtn->Tag(), 0);
    EXPECT_FALSE(form.Settings().DoLineCount);
    EXPECT_EQ(form.Settings().LineCountMask, "*.cpp;*.c;*.h;*.hpp;*.pas;*.inc");
    EXPECT_EQ(form.Settings().Statistics.LastBackupHistory, Sjis("（まだ、一度も実行していません。）"));
    // This one is text, so it is compared with "0" here and not among the counters below.
    EXPECT_EQ(form.Settings().Statistics.LastBackupReport, "0");
    // The counters differ in width, and a braced list in a loop needs a single type, hence the
    // casts to int64_t.
    for (int64_t counter :
         {int64_t{form.Settings().Statistics.LastBackupHistoryByteCount},
          int64_t{form.Settings().Statistics.LastBackupFileCount}, form.Settings().Statistics.LastBackupByteCount,
          form.Settings().Statistics.LastBackupLineCount, int64_t{form.Settings().Statistics.TotalRestoreCount},
          int64_t{form.Settings().Statistics.TotalBackupCount},
          int64_t{form.Settings().Statistics.TotalBackupFileCount}, form.Settings().Statistics.TotalBackupByteCount,
          form.Settings().Statistics.TotalBackupLineCount}) {
        EXPECT_EQ(counter, 0);
    }
    EXPECT_EQ(c.TimerEd->text(), "30");
    EXPECT_EQ(c.TimerUD->Position(), 30);
    EXPECT_FALSE(c.AutoBackupCheckBox->isChecked());
    // Asks whether the panel would show if the form did, which has an answer even while the form
    // is hidden.
    EXPECT_FALSE(c.GaugeParentPanel->isVisibleTo(&form));
    EXPECT_EQ(c.ProgLabel->Caption(), Sjis("２０００年対応システム搭載"));
    EXPECT_FALSE(form.AutoMode());
    EXPECT_FALSE(harness.Desktop.Timer->Enabled());
    EXPECT_TRUE(harness.Services.Boxes.empty());
}

// One start of the program: the arguments it gets and whether it must come up in automatic mode.
struct AutoCase {
    std::vector<std::string> arguments;
    bool autoMode;
};

// Holds nothing of its own and exists to carry the parameter, because each case needs a harness
// built with different arguments.
class AutoSwitchTest : public testing::TestWithParam<AutoCase> {};

TEST_P(AutoSwitchTest, OnlyTheExactWholeArgumentCounts) {
    // The arguments go in through the constructor, as the form decides on automatic mode while it
    // starts. The timer must run in exactly the same cases.
    TFormHarness harness(GetParam().arguments);
    EXPECT_EQ(harness.Form->AutoMode(), GetParam().autoMode);
    EXPECT_EQ(harness.Desktop.Timer->Enabled(), GetParam().autoMode);
}

// The switch counts when repeated and when it follows another argument. Other letter case, extra
// characters, a lacking slash or no arguments at all leave automatic mode off.
INSTANTIATE_TEST_SUITE_P(Cases, AutoSwitchTest,
                         testing::Values(AutoCase{{"/Auto"}, true}, AutoCase{{"/Auto", "/Auto"}, true},
                                         AutoCase{{"x", "/Auto"}, true}, AutoCase{{"/auto"}, false},
                                         AutoCase{{"/AUTO"}, false}, AutoCase{{"/Auto2"}, false},
                                         AutoCase{{"Auto"}, false}, AutoCase{{}, false}),
                         [](const testing::TestParamInfo<AutoCase>& info) {
                             // Joins the arguments with blanks, so {"x", "/Auto"} gives "x /Auto".
                             // googletest accepts only letters, digits and underscores in such
                             // names, and each must be unique, so the line goes through TestName.
                             std::string line;
                             for (const auto& argument : info.param.arguments)
                                 line += (line.empty() ? "" : " ") + argument;
                             return TestName(line);
                         });

TEST(MainFormTest, CollapseAndExpandKeepTheClientHeight) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    TMainFormControls& c = form.Controls();
    form.show();
    QTest::mouseClick(c.HideBtn, Qt::LeftButton);
    EXPECT_TRUE(c.ClientPanel->isHidden());
    // Collapsing takes the client panel's 242 pixels off the form: 350 - 242 = 108. The second
    // click must return to exactly 350, or the window would drift with each use.
    EXPECT_EQ(form.height(), 350 - 242);
    EXPECT_EQ(c.HideBtn->text(), QString::fromUtf8("↓"));
    // The tag records the state, 1 for collapsed and 0 for expanded, and changes together with the
    // arrow.
    EXPECT_EQ(c.HideBtn->Tag(), 1);
    QTest::mouseClick(c.HideBtn, Qt::LeftButton);
    EXPECT_FALSE(c.ClientPanel->isHidden());
    EXPECT_EQ(form.height(), 350);
    EXPECT_EQ(c.HideBtn->text(), QString::fromUtf8("↑"));
    EXPECT_EQ(c.HideBtn->Tag(), 0);
}

TEST(MainFormTest, SetControlsEnabledSwitchesInputsButNotHideButtonLabelsOrCancel) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    TMainFormControls& c = form.Controls();
    form.show();
    // Set directly, without pressing a button, so the first button is still down. Only
    // SetControlsEnabled can bring the button for type 3 down, which is checked below.
    c.CompressTypeLbTag = 3;
    form.SetControlsEnabled(false);

    // The controls that are locked and released together. The same array serves both directions,
    // so a control left disabled afterwards is noticed too.
    QWidget* inputs[] = {c.HistoryComboBox, c.DestComboBox,    c.SourceComboBox, c.IMaskComboBox, c.EMaskComboBox,
                         c.BrowseButton1,   c.BrowseButton2,   c.IMaskEditBtn,   c.EMaskEditBtn,  c.NewSaveBtn,
                         c.OverwriteBtn,    c.DeleteBtn,       c.TimeEd,         c.TimeUD,        c.TimeLabel,
                         c.CompressType0SB, c.CompressType3SB, c.TimerEd,        c.TimerUD,       c.TimerLb,
                         c.BackupBtn,       c.AllBackupBtn,    c.RestoreBtn,     c.CloseBtn,      c.AutoBackupCheckBox,
                         c.SorvaneImage};
    for (QWidget* input : inputs) EXPECT_FALSE(input->isEnabled()) << input->metaObject()->className();
    // The cancel button has to stay alive, since it is pressed while a run has the other controls
    // locked. The casts give the braced list one element type.
    for (QWidget* alive : {static_cast<QWidget*>(c.HideBtn), static_cast<QWidget*>(c.DestLabel),
                           static_cast<QWidget*>(c.SourceLabel), static_cast<QWidget*>(c.GaugeCancelBtn)}) {
        EXPECT_TRUE(alive->isEnabled());
    }
    // The background is part of the locked look and has to be changed back on release, as the
    // check for ClWindow further down shows.
    EXPECT_EQ(c.DestComboBox->palette().color(QPalette::Base), ClBtnFace());
    EXPECT_EQ(c.TimeEd->palette().color(QPalette::Base), ClBtnFace());
    EXPECT_TRUE(c.CompressType3SB->Down()) << "the button of the label's tag is pressed again";

    form.SetControlsEnabled(true);
    for (QWidget* input : inputs) EXPECT_TRUE(input->isEnabled());
    EXPECT_EQ(c.TimerEd->palette().color(QPalette::Base), ClWindow());
    // Pending events are handled before the focus is read, so a focus change still waiting in the
    // queue counts as well.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), c.HistoryComboBox);
}

TEST(MainFormTest, CompressionButtonsSetTheTypeAndMarkTheValuesChanged) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    TMainFormControls& c = form.Controls();
    // Gives the colour a known start, so the grey found afterwards comes from the click and not
    // from the start of the window.
    c.HistoryComboBox->SetFontColor(ClWindowText());
    QTest::mouseClick(c.CompressType3SB, Qt::LeftButton);
    EXPECT_EQ(c.CompressTypeLbTag, 3);
    EXPECT_TRUE(c.CompressType3SB->Down());
    EXPECT_FALSE(c.CompressType0SB->Down());
    EXPECT_EQ(c.HistoryComboBox->FontColor(), ClGrayText());
    QTest::mouseClick(c.CompressType0SB, Qt::LeftButton);
    EXPECT_EQ(c.CompressTypeLbTag, 0);
}

TEST(MainFormTest, TypingIntoABoxMarksTheValuesChanged) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    TMainFormControls& c = form.Controls();
    form.show();
    // Keys go to the line edit inside each combo box, where a user's typing lands. A digit suits
    // the number field as well as the text boxes.
    for (QWidget* typed : {static_cast<QWidget*>(c.DestComboBox->lineEdit()),
                           static_cast<QWidget*>(c.EMaskComboBox->lineEdit()), static_cast<QWidget*>(c.TimeEd)}) {
        // Reset in each pass, otherwise the grey left by the previous box would let the next one
        // succeed without any effect.
        c.HistoryComboBox->SetFontColor(ClWindowText());
        QTest::keyClicks(typed, "7");
        EXPECT_EQ(c.HistoryComboBox->FontColor(), ClGrayText());
    }
}

TEST(MainFormTest, EscapeClosesTheWindowWhereverTheFocusIs) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    TMainFormControls& c = form.Controls();
    for (QWidget* focus : {static_cast<QWidget*>(c.DestComboBox->lineEdit()), static_cast<QWidget*>(c.TimeEd),
                           static_cast<QWidget*>(c.CloseBtn), static_cast<QWidget*>(&form)}) {
        // Escape closed the form in the pass before, so it is shown again. Closing only hides it,
        // and the same object goes on being used.
        form.show();
        ASSERT_TRUE(form.isVisible());
        // The key is sent straight to the widget under test, so the case does not depend on where
        // the focus really is.
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible()) << focus->metaObject()->className();
    }
}

TEST(MainFormTest, EnterInABoxPressesTheBackupButton) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    TMainFormControls& c = form.Controls();
    form.show();
    // A source that does not exist stops the backup at its first check. The box proves that Enter
    // reached the backup button, and no archive is written.
    c.SourceComboBox->SetText("/no/such/source");
    QTest::keyClick(c.SourceComboBox->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(harness.Services.Boxes.size(), 1u);
    EXPECT_EQ(harness.Services.Boxes[0].Text, Sjis("バックアップ元ディレクトリが存在しません！！"));
}

TEST(MainFormTest, TabVisitsTheBoxesInDesignOrderAndSkipsButtons) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    TMainFormControls& c = form.Controls();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    c.HistoryComboBox->setFocus();
    // The order starts after the history box and ends with it, so the last step also checks that
    // Tab wraps around.
    QWidget* expected[] = {c.DestComboBox, c.SourceComboBox, c.IMaskComboBox,  c.EMaskComboBox,
                           c.TimeEd,       c.TimerEd,        c.HistoryComboBox};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // The focus may be on the combo box or on the line edit inside it, whose parent is the
        // box. Both count as having reached it.
        EXPECT_TRUE(focus == next || (focus && focus->parentWidget() == next))
            << (focus ? focus->metaObject()->className() : "none");
    }
}

}  // namespace
