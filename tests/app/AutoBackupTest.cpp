// The automatic backup with a fake timer and a fake notification-area icon:
// the states the window goes through (off, on in the window, on in the
// notification area, paused, a timer run, the one-shot start), the tip, the
// interval box, ticks that must be dropped, the window without a
// notification area, and how the process ends.
#include "run/HistorySets.h"
#include "ui/ComboBox.h"
#include "ui/ShadowLabel.h"
#include "ui/UpDown.h"

#include "AppTestSupport.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <limits>

namespace {

namespace fs = std::filesystem;

// In milliseconds, the unit of the timer's interval: the 30 minutes expected by default are
// 1800000.
constexpr int kMinute = 60000;

// A whole main window on fakes, with three source folders of one file each and an empty
// destination. The helpers are public because the lambdas in the state table call them from
// outside the class.
class AutoBackupTest : public testing::Test {
public:
    void SetUp() override {
        // Each folder's name is also its file's content, so the three sources differ.
        for (const char* name : {"alpha", "beta", "gamma"}) WriteFile(harness.Scratch.Path() / name / "a.txt", name);
        fs::create_directories(Dest());
        Point(Form(), "alpha");
    }

    TMainForm& Form() { return *harness.Form; }
    TMainFormControls& Controls() { return Form().Controls(); }
    TAutoBackup& Auto() { return Form().AutoBackup(); }
    TFakeTimer& Timer() { return *harness.Desktop.Timer; }
    TFakeTrayIcon& Tray() { return *harness.Desktop.Tray; }
    fs::path Dest() const { return harness.Scratch.Path() / "dest"; }

    // Fills in the window's folders, masks and time so that a run can start without further input.
    // The form is a parameter, so any window can be prepared this way.
    void Point(TMainForm& form, const char* source) {
        form.Controls().DestComboBox->SetText(harness.Scratch.Sjis("dest"));
        form.Controls().SourceComboBox->SetText(harness.Scratch.Sjis(source));
        form.Controls().IMaskComboBox->SetText("*.*");
        form.Controls().EMaskComboBox->SetText("");
        form.Controls().TimeEd->setText("-1");
    }

    // Checks the box and answers the question whether to go to the
    // notification area.
    void SwitchOn(bool toTray) {
        // The answer must be queued before the box is checked, because the question comes up
        // inside setChecked. Assigning the list also drops answers left from earlier.
        harness.Services.Answers = {toTray ? IDYES : IDNO};
        Controls().AutoBackupCheckBox->setChecked(true);
    }

    // Runs `during` at the first message pump of the next run.
    static void DuringTheRun(std::function<void()> during) { QTimer::singleShot(0, std::move(during)); }

    int Archives(const char* set) const {
        // A set that was never backed up has no folder, and a directory iterator on a missing path
        // would throw.
        if (!fs::exists(Dest() / set)) return 0;
        return static_cast<int>(std::distance(fs::directory_iterator(Dest() / set), fs::directory_iterator()));
    }

    // Tests may replace its Form; the accessors above look it up on each call, so they follow the
    // new window.
    TFormHarness harness;
};

// Serves both as the expected row of the table and as a snapshot taken in the middle of a run.
struct StateRow {
    bool timerOn;
    bool windowVisible;
    bool iconShown;
    TTrayPicture picture;
};

// One table row: steps on the fixture, which can work the controls, the menu items and the timer,
// and what is visible afterwards.
struct StateCase {
    const char* name;
    std::function<void(AutoBackupTest&)> steps;
    StateRow expected;
};

class AutoBackupStates : public AutoBackupTest, public testing::WithParamInterface<StateCase> {};

TEST_P(AutoBackupStates, EachTransitionLeavesTheTimerWindowAndIconAsTheTableSays) {
    // The window is shown first, so a false in the visible column means that the steps hid it.
    Form().show();
    GetParam().steps(*this);
    const StateRow& expected = GetParam().expected;
    EXPECT_EQ(Timer().Enabled(), expected.timerOn);
    EXPECT_EQ(Form().isVisible(), expected.windowVisible);
    EXPECT_EQ(Tray().Shown, expected.iconShown);
    EXPECT_EQ(Auto().InNotificationArea(), expected.iconShown);
    // Where no icon is shown the row's picture is filler and is not compared.
    if (expected.iconShown) {
        EXPECT_EQ(Tray().Picture, expected.picture);
    }
}

// Expected rows read timer on, window visible, icon shown, picture. These steps go through the
// real controls and menu items, so they cover the wiring between the window and the automatic
// backup.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoBackupStates,
    testing::Values(StateCase{"Off", [](AutoBackupTest&) {}, {false, true, false, TTrayPicture::Program}},
                    StateCase{"OnInTheWindow", [](AutoBackupTest& t) { t.SwitchOn(false); }, {true, true, false, {}}},
                    StateCase{"OnInTheNotificationArea",
                              [](AutoBackupTest& t) { t.SwitchOn(true); },
                              {true, false, true, TTrayPicture::Program}},
                    StateCase{"SwitchedOffAgain",
                              [](AutoBackupTest& t) {
                                  t.SwitchOn(false);
                                  t.Controls().AutoBackupCheckBox->setChecked(false);
                              },
                              {false, true, false, {}}},
                    StateCase{"Paused",
                              [](AutoBackupTest& t) {
                                  t.SwitchOn(true);
                                  // Pausing stops the timer but leaves the window hidden, since
                                  // the icon stays to resume from.
                                  t.Auto().N2()->trigger();
                              },
                              {false, false, true, TTrayPicture::Stop}},
                    StateCase{"Resumed",
                              [](AutoBackupTest& t) {
                                  t.SwitchOn(true);
                                  t.Auto().N2()->trigger();
                                  // The second trigger unchecks the item again, which resumes the
                                  // backup.
                                  t.Auto().N2()->trigger();
                              },
                              {true, false, true, TTrayPicture::Program}},
                    StateCase{"TakenBack",
                              [](AutoBackupTest& t) {
                                  t.SwitchOn(true);
                                  // Taken back while waiting, the window returns and the backup
                                  // stays on, so the timer keeps running.
                                  t.Auto().N1()->trigger();
                              },
                              {true, true, false, {}}},
                    StateCase{"AfterATimerRunInTheNotificationArea",
                              [](AutoBackupTest& t) {
                                  t.SwitchOn(true);
                                  // The whole run takes place inside Tick, so the row describes
                                  // the state after its end.
                                  t.Timer().Tick();
                              },
                              {true, false, true, TTrayPicture::Program}}),
    [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST_F(AutoBackupTest, CheckingAsksFirstThenStartsAFullInterval) {
    SwitchOn(false);
    // Exactly one question is asked, and answering no still starts the timer.
    ASSERT_EQ(harness.Services.Boxes.size(), 1u);
    EXPECT_EQ(harness.Services.Boxes[0].Text,
              Sjis("邪魔になる場合は、タスクバーにいれることもできます。\nタスクバーに入れますか？"));
    EXPECT_EQ(harness.Services.Boxes[0].Caption, Sjis("自動バックアップタスクバー挿入の有無"));
    EXPECT_EQ(harness.Services.Boxes[0].Style, MB_ICONQUESTION | MB_YESNO);
    EXPECT_EQ(Timer().Interval(), 30 * kMinute);
    EXPECT_FALSE(Auto().TimerRun());
}

TEST_F(AutoBackupTest, TickInTheNotificationAreaShowsWorkThenGoesBack) {
    harness.Application.SetTitle("SORVANE 5.0");
    SwitchOn(true);
    // Taken after switching on, which starts the timer itself, so the later difference counts just
    // the restart after the run.
    const int startsBefore = Timer().Starts;
    StateRow during{};
    std::string titleDuring;
    bool timerRunDuring = false;
    // Queued before the tick: the zero-delay timer fires when the run first pumps events. It
    // writes to locals by reference, which works because the run ends before this test returns.
    DuringTheRun([&] {
        // The values must be copied here, as the run's end changes all but the window's
        // visibility.
        during = {Timer().Enabled(), Form().isVisible(), Tray().Shown, Tray().Picture};
        titleDuring = harness.Application.Title();
        timerRunDuring = Auto().TimerRun();
    });
    // Tick returns after the backup is finished, so the snapshot is filled and the archive exists
    // on the next lines.
    ASSERT_TRUE(Timer().Tick());

    EXPECT_FALSE(during.timerOn);
    EXPECT_FALSE(during.windowVisible);
    EXPECT_EQ(during.picture, TTrayPicture::Work);
    EXPECT_TRUE(timerRunDuring);
    EXPECT_EQ(titleDuring, Sjis("バックアップ中...")) << "the backup run's own title inside the timer's";
    EXPECT_EQ(Archives("alpha"), 1);
    EXPECT_EQ(harness.Services.Beeps, 0) << "a timer run makes no sound";
    EXPECT_FALSE(Auto().TimerRun());
    EXPECT_EQ(Timer().Starts, startsBefore + 1) << "the next tick comes one full interval after the run";
    EXPECT_EQ(harness.Application.Title(), "SORVANE 5.0");
}

TEST_F(AutoBackupTest, TipNamesTheSelectedSetAndTheMinutes) {
    // The set repeats the folders and masks that Point put into the window, and the tip is
    // expected to carry its name.
    AddHistorySet(Form().HistoryRoot(), Sjis("毎日"),
                  {harness.Scratch.Sjis("dest"), harness.Scratch.Sjis("alpha"), "*.*", "", {"-1", -1}, 0});
    Form().show();
    Controls().TimerEd->setText("5");
    SwitchOn(true);
    EXPECT_EQ(Tray().Tip, Sjis("自動ﾊﾞｯｸｱｯﾌﾟ:毎日(5分毎)"));

    Auto().N1()->trigger();
    Controls().HistoryComboBox->SetItemIndex(-1);
    // Taking back left the box checked. It must be cleared first, since setChecked(true) on a
    // checked box sends no signal and asks nothing.
    Controls().AutoBackupCheckBox->setChecked(false);
    Controls().TimerEd->setText("every");
    Controls().TimerUD->SetPosition(12);
    // Typed again after SetPosition, so the edit surely holds a non-number when the box is
    // checked.
    Controls().TimerEd->setText("every");
    SwitchOn(true);
    EXPECT_EQ(Tray().Tip, Sjis("自動ﾊﾞｯｸｱｯﾌﾟ:(12分毎)")) << "no set, and the up-down's position for a non-number";
    EXPECT_EQ(Timer().Interval(), 12 * kMinute);
}

// Minutes are 64-bit here, and a set name is given as Shift-JIS bytes, the unit in which the limit
// counts.
struct TipCase {
    std::string setName;
    int64_t minutes;
    std::string expected;
};

class AutoBackupTipTest : public testing::TestWithParam<TipCase> {};

// The name gives way, while the head and the minutes stay whole. With -2147483648 minutes the
// ending takes 17 bytes: 127 - 13 - 17 = 97 are left, so 94 bytes of the name and "..." fit.
TEST_P(AutoBackupTipTest, FitsIn127BytesCutAtACharacterBoundary) {
    const std::string tip = AutoBackupTip(GetParam().setName, GetParam().minutes);
    EXPECT_EQ(tip, GetParam().expected);
    EXPECT_LE(tip.size(), 127u);
}

// Repeats the whole text, so a double-byte character passed in is never split by the helper.
std::string Repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// The head "自動ﾊﾞｯｸｱｯﾌﾟ:" takes 13 bytes, "(30分毎)" 8: 106 bytes are left.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoBackupTipTest,
    testing::Values(
        TipCase{"", 30, Sjis("自動ﾊﾞｯｸｱｯﾌﾟ:(30分毎)")},
        TipCase{std::string(106, 'a'), 30, Sjis("自動ﾊﾞｯｸｱｯﾌﾟ:") + std::string(106, 'a') + Sjis("(30分毎)")},
        TipCase{std::string(107, 'a'), 30, Sjis("自動ﾊﾞｯｸｱｯﾌﾟ:") + std::string(103, 'a') + "..." + Sjis("(30分毎)")},
        // 'a' then two-byte characters: the 103 bytes of room end inside one.
        TipCase{"a" + Repeat(Sjis("表"), 60), 30,
                Sjis("自動ﾊﾞｯｸｱｯﾌﾟ:") + "a" + Repeat(Sjis("表"), 51) + "..." + Sjis("(30分毎)")},
        TipCase{std::string(200, 'b'), std::numeric_limits<int32_t>::min(),
                Sjis("自動ﾊﾞｯｸｱｯﾌﾟ:") + std::string(94, 'b') + "...(-2147483648" + Sjis("分毎)")}),
    [](const testing::TestParamInfo<TipCase>& info) { return "Case" + std::to_string(info.index); });

// Text as typed into the minutes box, and the timer interval in milliseconds it must lead to.
struct IntervalCase {
    const char* typed;
    int interval;
};

class AutoBackupIntervalTest : public AutoBackupTest, public testing::WithParamInterface<IntervalCase> {};

// The backup is already on with 30 minutes when the text changes, so each case tests a change
// during a countdown.
TEST_P(AutoBackupIntervalTest, TypedMinutesSetTheIntervalAndRestartTheCountdown) {
    SwitchOn(false);
    const int startsBefore = Timer().Starts;
    Controls().TimerEd->setText(GetParam().typed);
    EXPECT_EQ(Timer().Interval(), GetParam().interval);
    // A restart is expected when the interval changes. "soon" leaves it at 30 minutes, so the
    // running countdown goes on, while a change to 0 still counts as one start.
    EXPECT_EQ(Timer().Starts, startsBefore + (GetParam().interval == 30 * kMinute ? 0 : 1));
    EXPECT_EQ(Timer().Tick(), GetParam().interval > 0) << "an interval of 0 gives no ticks";
}

// Blanks around a number are ignored and negative minutes become 0. 99999999 minutes would be
// 5999999940000 ms, more than an int holds, so the interval stops at the largest int.
INSTANTIATE_TEST_SUITE_P(Cases, AutoBackupIntervalTest,
                         testing::Values(IntervalCase{"5", 5 * kMinute}, IntervalCase{" 1440 ", 1440 * kMinute},
                                         IntervalCase{"0", 0}, IntervalCase{"-3", 0},
                                         IntervalCase{"soon", 30 * kMinute},
                                         IntervalCase{"99999999", std::numeric_limits<int>::max()}),
                         [](const testing::TestParamInfo<IntervalCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST_F(AutoBackupTest, AnsweringNoKeepsTheWindowAndAYesWithoutANotificationAreaMinimisesIt) {
    Form().show();
    SwitchOn(false);
    EXPECT_TRUE(Form().isVisible());
    EXPECT_FALSE(Form().isMinimized());
    EXPECT_FALSE(Tray().Shown);

    Controls().AutoBackupCheckBox->setChecked(false);
    // Two refusals are queued: one for the switch-on that follows, one for the second at the end
    // of this test.
    harness.Desktop.TrayAvailable = {false, false};
    SwitchOn(true);
    EXPECT_TRUE(Form().isMinimized()) << "never hidden where nothing could bring it back";
    EXPECT_FALSE(Form().isHidden());
    EXPECT_FALSE(Tray().Shown);
    EXPECT_FALSE(Auto().InNotificationArea());
    EXPECT_TRUE(Timer().Enabled());
    EXPECT_EQ(Controls().ProgLabel->Caption(), Sjis("通知領域がないため、最小化しました。"));

    // Undoes the minimising, so the last check proves that the second yes minimises the window
    // again.
    Form().showNormal();
    Controls().AutoBackupCheckBox->setChecked(false);
    // A marker text: if the message were written a second time, the marker would be gone.
    Controls().ProgLabel->SetCaption("other");
    SwitchOn(true);
    EXPECT_TRUE(Form().isMinimized());
    EXPECT_EQ(Controls().ProgLabel->Caption(), "other") << "said once";
}

TEST_F(AutoBackupTest, LeftClickOpensTheMenuWithOnlyThePauseChecked) {
    SwitchOn(true);
    // Stops the test if no handler is set, because calling an empty function would throw.
    ASSERT_TRUE(Tray().OnLeftClick);
    Tray().OnLeftClick();
    EXPECT_TRUE(Auto().TaskBarPopupMenu().isVisible());
    // The order of the entries is fixed as well as their number.
    EXPECT_EQ(Auto().TaskBarPopupMenu().actions(), (QList<QAction*>{Auto().N1(), Auto().N2(), Auto().N3()}));
    EXPECT_FALSE(Auto().N1()->isCheckable());
    EXPECT_TRUE(Auto().N2()->isCheckable());
    EXPECT_FALSE(Auto().N3()->isCheckable());
    // Triggered while the menu is open; the timer and the hidden window must both be as before.
    Auto().N3()->trigger();
    Auto().TaskBarPopupMenu().close();
    EXPECT_TRUE(Timer().Enabled()) << "cancel does nothing";
    EXPECT_FALSE(Form().isVisible());
}

TEST_F(AutoBackupTest, PauseThenTakeBackClearsTheBoxAndLeavesTheTimerOff) {
    SwitchOn(true);
    Auto().N2()->trigger();
    // Taking back a paused backup ends it, so the box is cleared too and the next SwitchOn really
    // changes it.
    Auto().N1()->trigger();
    EXPECT_TRUE(Form().isVisible());
    EXPECT_FALSE(Controls().AutoBackupCheckBox->isChecked());
    EXPECT_FALSE(Timer().Enabled());
    EXPECT_FALSE(Tray().Shown);
    EXPECT_FALSE(Auto().N2()->isChecked()) << "a later start is not paused";

    SwitchOn(false);
    // A pause left over from before would keep the timer off after this run, so the tick checks
    // more than the menu item's check mark.
    EXPECT_TRUE(Timer().Tick());
    EXPECT_TRUE(Timer().Enabled()) << "the run's end switches the timer on again";
}

TEST_F(AutoBackupTest, PauseChosenDuringATimerRunOutlivesTheRun) {
    SwitchOn(true);
    DuringTheRun([&] {
        // The stop picture replaces the work picture at once, not at the end of the run.
        Auto().N2()->trigger();
        EXPECT_EQ(Tray().Picture, TTrayPicture::Stop);
    });
    ASSERT_TRUE(Timer().Tick());
    // The pause does not break off the run in progress: its archive is still written.
    EXPECT_EQ(Archives("alpha"), 1);
    EXPECT_TRUE(Auto().N2()->isChecked());
    EXPECT_FALSE(Timer().Enabled()) << "the end of the run keeps the pause";
    EXPECT_EQ(Tray().Picture, TTrayPicture::Stop);

    // Resuming after the run must choose the picture afresh, since the one shown when the pause
    // began belonged to the run.
    Auto().N2()->trigger();
    EXPECT_TRUE(Timer().Enabled());
    EXPECT_EQ(Tray().Picture, TTrayPicture::Program) << "never the work picture kept from the run";
}

TEST_F(AutoBackupTest, TakingTheWindowBackDuringATimerRunKeepsTheAutomaticBackupOn) {
    SwitchOn(true);
    // The same menu item as after a pause, but here the backup is active, so the box stays checked
    // and the run's end turns the timer on.
    DuringTheRun([&] { Auto().N1()->trigger(); });
    ASSERT_TRUE(Timer().Tick());
    EXPECT_TRUE(Form().isVisible());
    EXPECT_TRUE(Controls().AutoBackupCheckBox->isChecked());
    EXPECT_TRUE(Timer().Enabled());
}

TEST_F(AutoBackupTest, TicksDuringARunOrAModalDialogAreDropped) {
    harness.Application.SetTitle("SORVANE 5.0");
    SwitchOn(false);
    std::string titleAfterTick;
    DuringTheRun([&] {
        // True means that the timer was on and fired, not that a backup followed; the single
        // archive and the count of 1 show that it was dropped.
        EXPECT_TRUE(Timer().Tick()) << "the timer stays on during a manual run";
        titleAfterTick = harness.Application.Title();
    });
    // The click runs the manual backup to its end, with the queued tick falling inside it.
    Controls().BackupBtn->click();
    EXPECT_EQ(titleAfterTick, Sjis("バックアップ中...")) << "the dropped tick leaves the title alone";
    EXPECT_EQ(Archives("alpha"), 1);
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupCount, 1);
    EXPECT_FALSE(Auto().TimerRun());
    EXPECT_TRUE(Timer().Enabled());

    QDialog dialog(&Form());
    // Shown with show() rather than exec(), so the test keeps control and can send a tick while
    // the dialog is the active modal widget.
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    EXPECT_TRUE(Timer().Tick());
    dialog.hide();
    // Still the 1 from the manual run: the tick under the dialog added nothing and left the timer
    // on.
    EXPECT_EQ(Form().Settings().Statistics.TotalBackupCount, 1);
    EXPECT_EQ(harness.Application.Title(), "SORVANE 5.0");
    EXPECT_TRUE(Timer().Enabled());
}

TEST_F(AutoBackupTest, FailingTimerRunOutOfSightShowsItsBoxAndANotification) {
    Controls().SourceComboBox->SetText(harness.Scratch.Sjis("missing"));
    SwitchOn(false);
    // Removes the question asked by SwitchOn, so the one box counted below is the failure's.
    harness.Services.Boxes.clear();
    ASSERT_TRUE(Timer().Tick());
    ASSERT_EQ(harness.Services.Boxes.size(), 1u);
    EXPECT_EQ(harness.Services.Boxes[0].Text, Sjis("バックアップ元ディレクトリが存在しません！！"));
    EXPECT_TRUE(harness.Desktop.Sent.empty()) << "the window is in sight";

    Controls().AutoBackupCheckBox->setChecked(false);
    // The same failure with the window in the notification area, where a notification must be sent
    // in addition.
    SwitchOn(true);
    ASSERT_TRUE(Timer().Tick());
    ASSERT_EQ(harness.Desktop.Sent.size(), 1u);
    // No history set is selected, so the body names the set as unknown ahead of the reason.
    EXPECT_EQ(harness.Desktop.Sent[0].Body, Sjis("履歴: (不明)\nバックアップ元ディレクトリが存在しません！！"));
    EXPECT_TRUE(Timer().Enabled()) << "switched on again after the failed run";
}

// For windows opened with /Auto, which back up all sets on one tick and then close.
class OneShotTest : public AutoBackupTest {
protected:
    void AddSets(const std::vector<const char*>& sources) {
        for (const char* source : sources) {
            // Each set takes its source folder's name, so Archives can be asked by source.
            AddHistorySet(Form().HistoryRoot(), source,
                          {harness.Scratch.Sjis("dest"), harness.Scratch.Sjis(source), "*.*", "", {"-1", -1}, 0});
        }
        Form().SelectMatchingHistory();
    }
};

TEST_F(OneShotTest, FirstTickBacksUpEverySetQuietlyAndClosesTheWindow) {
    // The new window is built before the assignment destroys the fixture's first one; from here on
    // the accessors reach the new one.
    harness.Form = harness.Open({"/Auto"});
    AddSets({"alpha", "beta", "gamma"});
    Form().show();
    EXPECT_TRUE(Timer().Enabled());
    EXPECT_EQ(Timer().Interval(), 1000) << "about one second after the start";
    ASSERT_TRUE(Timer().Tick());

    for (const char* set : {"alpha", "beta", "gamma"}) EXPECT_EQ(Archives(set), 1) << set;
    EXPECT_EQ(harness.Services.Beeps, 0);
    EXPECT_TRUE(harness.Services.Boxes.empty());
    EXPECT_TRUE(Form().isMinimized());
    EXPECT_FALSE(Form().isVisible()) << "closed";
    EXPECT_FALSE(Timer().Enabled());
    EXPECT_EQ(Form().ExitCode(), 0);
    // The window is destroyed first, and a second one then reads the same settings file, so the
    // count of 3 comes from disk.
    harness.Form.reset();
    EXPECT_EQ(harness.Open()->Settings().Statistics.TotalBackupCount, 3) << "the settings were saved";
}

TEST_F(OneShotTest, AFailingSetIsNamedAndTheOthersStillRun) {
    harness.Form = harness.Open({"/Auto"});
    // The failing set stands in the middle, so the archive of gamma shows that the run went on
    // after it.
    AddSets({"alpha", "missing", "gamma"});
    ASSERT_TRUE(Timer().Tick());
    EXPECT_EQ(Archives("alpha"), 1);
    EXPECT_EQ(Archives("gamma"), 1);
    ASSERT_EQ(harness.Services.Boxes.size(), 1u) << "the failing set shows its box";
    ASSERT_EQ(Form().AllBackupFailures().size(), 1u);
    EXPECT_EQ(Form().AllBackupFailures()[0].Name, "missing");
    EXPECT_EQ(Form().AllBackupFailures()[0].Reason, Sjis("バックアップ元ディレクトリが存在しません！！"));
    // One failed set is enough for exit code 1, although the other two succeeded.
    EXPECT_EQ(Form().ExitCode(), 1);
    ASSERT_EQ(harness.Desktop.Sent.size(), 1u) << "minimised, so out of sight";
    EXPECT_NE(harness.Desktop.Sent[0].Body.find("missing"), std::string::npos);
}

TEST_F(OneShotTest, ClosedBeforeTheTickCountsAsNotBackedUp) {
    harness.Form = harness.Open({"/Auto"});
    AddSets({"alpha"});
    // No tick has come yet, so the sets are still owed and the exit code must say so.
    Form().close();
    EXPECT_EQ(Form().ExitCode(), 1);
    EXPECT_EQ(harness.Open()->ExitCode(), 0) << "without /Auto nothing is owed";
}

TEST_F(OneShotTest, ASettingsFileCutShortRunsNoSet) {
    // A window without /Auto writes a complete settings file, which is then cut at its first
    // <Time> tag.
    harness.Form = harness.Open();
    AddSets({"alpha"});
    harness.Form.reset();  // saved
    std::string bytes = ReadFile(harness.SettingsFile);
    bytes.resize(bytes.find("<Time>"));  // the set's age limit is lost: the default would delete
    WriteFile(harness.SettingsFile, bytes);

    harness.Form = harness.Open({"/Auto"});
    ASSERT_EQ(harness.Services.Boxes.size(), 1u) << "warned once";
    EXPECT_NE(harness.Services.Boxes[0].Text.find(Sjis("途中で切れています")), std::string::npos);
    // With the timer off no tick can start a run on half-read sets, and the exit code reports that
    // nothing was backed up.
    EXPECT_FALSE(Timer().Enabled());
    // Lets a close that waits in the event queue happen before visibility is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(Form().isVisible()) << "closed without a tick";
    EXPECT_EQ(Archives("alpha"), 0);
    EXPECT_EQ(Form().ExitCode(), 1);
}

// The process ends when the main window closes, and only then: a box closed
// while the window is hidden in the notification area leaves it running.
TEST_F(AutoBackupTest, OnlyClosingTheMainWindowEndsTheEventLoop) {
    Form().show();
    SwitchOn(true);
    bool stillRunning = false;
    QTimer::singleShot(0, [&] {
        // Allocated with new because it outlives this lambda; WA_DeleteOnClose frees it once it is
        // closed.
        QMessageBox* box = new QMessageBox(QMessageBox::Information, "t", "x", QMessageBox::Ok, &Form());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
        // Closes the box on a later pass of the loop, while the main window is still hidden: the
        // moment at which Qt could take it for the last window.
        QTimer::singleShot(0, box, &QWidget::close);
    });
    // Runs well after the box has closed. It is reached just when the loop survived that, and then
    // ends the loop through the main window.
    QTimer::singleShot(50, [&] {
        stillRunning = true;
        Auto().N1()->trigger();
        Form().close();
    });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    // Exit code 2 differs from the expected 0, so a loop that never ends fails the test after 5
    // seconds instead of hanging it.
    QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    failsafe.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(stillRunning);
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
}

TEST_F(AutoBackupTest, ALaterStartBringsTheWindowOutOfTheNotificationArea) {
    SwitchOn(true);
    // Has the same effect as taking the window back from the menu: the icon goes and the automatic
    // backup stays on.
    Form().BringForward();
    EXPECT_TRUE(Form().isVisible());
    EXPECT_FALSE(Tray().Shown);
    EXPECT_TRUE(Controls().AutoBackupCheckBox->isChecked());
    EXPECT_TRUE(Timer().Enabled());
}

}  // namespace
