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

std::vector<std::string> Lines(std::initializer_list<const char*> utf8) {
    std::vector<std::string> lines;
    for (const char* line : utf8) lines.push_back(Sjis(line));
    return lines;
}

TEST(MainFormStartTest, FirstStartShowsEveryDefault) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    const std::string home = *SjisPath(std::getenv("HOME"));

    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("ソルヴァネ - SORVANE V5.0"));
    EXPECT_EQ(form.size(), QSize(615, 350));
    EXPECT_EQ(form.InitialClientHeight, 350);
    EXPECT_EQ(form.DestComboBox->Items(), std::vector<std::string>{home + "/Backups"});
    EXPECT_EQ(form.SourceComboBox->Items(), std::vector<std::string>{home + "/Project/Sample"});
    EXPECT_EQ(form.IMaskComboBox->Items(),
              Lines({"*.*", "*.cpp;*.c;*.h;*.pas;*.bpr;*.dpr;*.rc;*.res;*dcr;*.ico;*.dsp;*.dsw;*.vcproj;*.sln"}));
    EXPECT_EQ(form.EMaskComboBox->Items(),
              Lines({"*.exe;*.dcu;*.lib;*.dll;*.obj;*.~*", "*.exe;*.obj;*.lib;*.dll;*.~*", "*.exe;*.obj;debug.log"}));
    for (TComboBox* box : {form.DestComboBox, form.SourceComboBox, form.IMaskComboBox, form.EMaskComboBox}) {
        EXPECT_EQ(box->Text(), box->Item(0)) << "a box starts with its first entry";
    }
    EXPECT_EQ(form.TimeEd->text(), "3");
    EXPECT_EQ(form.TimeUD->Position(), 3);
    EXPECT_EQ(form.CompressTypeLbTag, 0);
    EXPECT_TRUE(form.CompressType0SB->Down());
    EXPECT_FALSE(form.CompressType3SB->Down());
    EXPECT_FALSE(form.ClientPanel->isHidden());
    EXPECT_EQ(form.HideBtn->Tag(), 0);
    EXPECT_FALSE(form.Settings.DoLineCount);
    EXPECT_EQ(form.Settings.LineCountMask, "*.cpp;*.c;*.h;*.hpp;*.pas;*.inc");
    EXPECT_EQ(form.Settings.Statistics.LastBackupHistory, Sjis("（まだ、一度も実行していません。）"));
    EXPECT_EQ(form.Settings.Statistics.LastBackupReport, "0");
    for (int64_t counter :
         {int64_t{form.Settings.Statistics.LastBackupHistoryByteCount},
          int64_t{form.Settings.Statistics.LastBackupFileCount}, form.Settings.Statistics.LastBackupByteCount,
          form.Settings.Statistics.LastBackupLineCount, int64_t{form.Settings.Statistics.TotalRestoreCount},
          int64_t{form.Settings.Statistics.TotalBackupCount}, int64_t{form.Settings.Statistics.TotalBackupFileCount},
          form.Settings.Statistics.TotalBackupByteCount, form.Settings.Statistics.TotalBackupLineCount}) {
        EXPECT_EQ(counter, 0);
    }
    EXPECT_EQ(form.TimerEd->text(), "30");
    EXPECT_EQ(form.TimerUD->Position(), 30);
    EXPECT_FALSE(form.AutoBackupCheckBox->isChecked());
    EXPECT_FALSE(form.GaugeParentPanel->isVisibleTo(&form));
    EXPECT_EQ(form.ProgLabel->Caption(), Sjis("２０００年対応システム搭載"));
    EXPECT_FALSE(form.AutoMode);
    EXPECT_FALSE(harness.Desktop.Timer->Enabled());
    EXPECT_TRUE(harness.Services.Boxes.empty());
}

struct AutoCase {
    std::vector<std::string> arguments;
    bool autoMode;
};

class AutoSwitchTest : public testing::TestWithParam<AutoCase> {};

TEST_P(AutoSwitchTest, OnlyTheExactWholeArgumentCounts) {
    TFormHarness harness(GetParam().arguments);
    EXPECT_EQ(harness.Form->AutoMode, GetParam().autoMode);
    EXPECT_EQ(harness.Desktop.Timer->Enabled(), GetParam().autoMode);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoSwitchTest,
                         testing::Values(AutoCase{{"/Auto"}, true}, AutoCase{{"/Auto", "/Auto"}, true},
                                         AutoCase{{"x", "/Auto"}, true}, AutoCase{{"/auto"}, false},
                                         AutoCase{{"/AUTO"}, false}, AutoCase{{"/Auto2"}, false},
                                         AutoCase{{"Auto"}, false}, AutoCase{{}, false}),
                         [](const testing::TestParamInfo<AutoCase>& info) {
                             std::string line;
                             for (const auto& argument : info.param.arguments)
                                 line += (line.empty() ? "" : " ") + argument;
                             return TestName(line);
                         });

TEST(MainFormTest, CollapseAndExpandKeepTheClientHeight) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    form.show();
    QTest::mouseClick(form.HideBtn, Qt::LeftButton);
    EXPECT_TRUE(form.ClientPanel->isHidden());
    EXPECT_EQ(form.height(), 350 - 242);
    EXPECT_EQ(form.HideBtn->text(), QString::fromUtf8("↓"));
    EXPECT_EQ(form.HideBtn->Tag(), 1);
    QTest::mouseClick(form.HideBtn, Qt::LeftButton);
    EXPECT_FALSE(form.ClientPanel->isHidden());
    EXPECT_EQ(form.height(), 350);
    EXPECT_EQ(form.HideBtn->text(), QString::fromUtf8("↑"));
    EXPECT_EQ(form.HideBtn->Tag(), 0);
}

TEST(MainFormTest, SetControlsEnabledSwitchesInputsButNotHideButtonLabelsOrCancel) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    form.show();
    form.CompressTypeLbTag = 3;
    form.SetControlsEnabled(false);

    QWidget* inputs[] = {
        form.HistoryComboBox, form.DestComboBox,    form.SourceComboBox, form.IMaskComboBox, form.EMaskComboBox,
        form.BrowseButton1,   form.BrowseButton2,   form.IMaskEditBtn,   form.EMaskEditBtn,  form.NewSaveBtn,
        form.OverwriteBtn,    form.DeleteBtn,       form.TimeEd,         form.TimeUD,        form.TimeLabel,
        form.CompressType0SB, form.CompressType3SB, form.TimerEd,        form.TimerUD,       form.TimerLb,
        form.BackupBtn,       form.AllBackupBtn,    form.RestoreBtn,     form.CloseBtn,      form.AutoBackupCheckBox,
        form.SorvaneImage};
    for (QWidget* input : inputs) EXPECT_FALSE(input->isEnabled()) << input->metaObject()->className();
    for (QWidget* alive : {static_cast<QWidget*>(form.HideBtn), static_cast<QWidget*>(form.DestLabel),
                           static_cast<QWidget*>(form.SourceLabel), static_cast<QWidget*>(form.GaugeCancelBtn)}) {
        EXPECT_TRUE(alive->isEnabled());
    }
    EXPECT_EQ(form.DestComboBox->palette().color(QPalette::Base), ClBtnFace());
    EXPECT_EQ(form.TimeEd->palette().color(QPalette::Base), ClBtnFace());
    EXPECT_TRUE(form.CompressType3SB->Down()) << "the button of the label's tag is pressed again";

    form.SetControlsEnabled(true);
    for (QWidget* input : inputs) EXPECT_TRUE(input->isEnabled());
    EXPECT_EQ(form.TimerEd->palette().color(QPalette::Base), ClWindow());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), form.HistoryComboBox);
}

TEST(MainFormTest, CompressionButtonsSetTheTypeAndMarkTheValuesChanged) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    form.HistoryComboBox->SetFontColor(ClWindowText());
    QTest::mouseClick(form.CompressType3SB, Qt::LeftButton);
    EXPECT_EQ(form.CompressTypeLbTag, 3);
    EXPECT_TRUE(form.CompressType3SB->Down());
    EXPECT_FALSE(form.CompressType0SB->Down());
    EXPECT_EQ(form.HistoryComboBox->FontColor(), ClGrayText());
    QTest::mouseClick(form.CompressType0SB, Qt::LeftButton);
    EXPECT_EQ(form.CompressTypeLbTag, 0);
}

TEST(MainFormTest, TypingIntoABoxMarksTheValuesChanged) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    form.show();
    for (QWidget* typed : {static_cast<QWidget*>(form.DestComboBox->lineEdit()),
                           static_cast<QWidget*>(form.EMaskComboBox->lineEdit()), static_cast<QWidget*>(form.TimeEd)}) {
        form.HistoryComboBox->SetFontColor(ClWindowText());
        QTest::keyClicks(typed, "7");
        EXPECT_EQ(form.HistoryComboBox->FontColor(), ClGrayText());
    }
}

TEST(MainFormTest, EscapeClosesTheWindowWhereverTheFocusIs) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    for (QWidget* focus : {static_cast<QWidget*>(form.DestComboBox->lineEdit()), static_cast<QWidget*>(form.TimeEd),
                           static_cast<QWidget*>(form.CloseBtn), static_cast<QWidget*>(&form)}) {
        form.show();
        ASSERT_TRUE(form.isVisible());
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible()) << focus->metaObject()->className();
    }
}

TEST(MainFormTest, EnterInABoxPressesTheBackupButton) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    form.show();
    form.SourceComboBox->SetText("/no/such/source");
    QTest::keyClick(form.SourceComboBox->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(harness.Services.Boxes.size(), 1u);
    EXPECT_EQ(harness.Services.Boxes[0].Text, Sjis("バックアップ元ディレクトリが存在しません！！"));
}

TEST(MainFormTest, TabVisitsTheBoxesInDesignOrderAndSkipsButtons) {
    TFormHarness harness;
    TMainForm& form = *harness.Form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.HistoryComboBox->setFocus();
    QWidget* expected[] = {form.DestComboBox, form.SourceComboBox, form.IMaskComboBox,  form.EMaskComboBox,
                           form.TimeEd,       form.TimerEd,        form.HistoryComboBox};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == next || (focus && focus->parentWidget() == next))
            << (focus ? focus->metaObject()->className() : "none");
    }
}

}  // namespace
