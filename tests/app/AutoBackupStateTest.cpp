// The automatic backup's state machine without a window, on the fake
// desktop: what each sequence of the user's choices, ticks and run ends
// leaves in the state, the timer, the pause item and the icon; the state a
// run ends in when the user chose something during it; and the desktop
// without a notification area.
#include "app/AutoBackup.h"

#include "FakeDesktop.h"

#include <gtest/gtest.h>

#include <QAction>

#include <functional>
#include <ostream>
#include <string>

namespace {

// Gives each test a new TAutoBackup on a fake desktop, with its two callbacks reduced to counters,
// so no window or real time is involved.
class AutoBackupStateTest : public testing::Test {
protected:
    TFakeDesktop desktop;
    int ticks = 0;
    int takeBacks = 0;
    // Declared after the desktop and the counters because it takes the desktop in its constructor
    // and its callbacks write to the counters.
    TAutoBackup automatic{desktop, [this] { ++ticks; }, [this] { ++takeBacks; }};

    TFakeTimer& Timer() { return *desktop.Timer; }
    TFakeTrayIcon& Tray() { return *desktop.Tray; }
};

// What a sequence of calls must leave behind, both in the object's own answers and in the fakes it
// drives.
struct Outcome {
    TAutoBackupState state;
    bool timerOn;
    bool pauseChecked;
    bool iconShown;
    TTrayPicture picture;  // when shown
};

// One table row: the calls to make on a new object and the outcome after the last of them.
struct SequenceCase {
    const char* name;
    std::function<void(TAutoBackup&)> steps;
    Outcome expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name
// instead of its raw bytes.
void PrintTo(const SequenceCase& sequence, std::ostream* out) { *out << sequence.name; }

class AutoBackupSequences : public AutoBackupStateTest, public testing::WithParamInterface<SequenceCase> {};

// Runs one row's steps, then compares the object's view with the fakes. The icon is checked from
// both sides, so the state and the desktop cannot drift apart unnoticed.
TEST_P(AutoBackupSequences, LeaveTheStateTimerPauseAndIconAsTheTableSays) {
    GetParam().steps(automatic);
    const Outcome& expected = GetParam().expected;
    EXPECT_EQ(automatic.State(), expected.state);
    EXPECT_EQ(Timer().Enabled(), expected.timerOn);
    EXPECT_EQ(automatic.N2()->isChecked(), expected.pauseChecked);
    EXPECT_EQ(Tray().Shown, expected.iconShown);
    EXPECT_EQ(automatic.InNotificationArea(), expected.iconShown);
    // Rows without an icon hold an empty picture as filler, so comparing it would test nothing.
    if (expected.iconShown) {
        EXPECT_EQ(Tray().Picture, expected.picture);
    }
}

using S = TAutoBackupState;
using P = TTrayPicture;

// Common start of most sequences: the icon is shown first, while still off, and the backup is
// switched on after that. A failed ASSERT leaves just this helper, so the calling sequence would
// carry on.
void InTray(TAutoBackup& a) {
    ASSERT_EQ(a.MoveToTray("tip"), TTrayMove::Hide);
    a.SwitchOn(5);
}

// Each expected outcome reads state, timer on, pause checked, icon shown, picture. Rows that
// differ by one call sit close together, so the effect of that call can be read by comparing them.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoBackupSequences,
    testing::Values(SequenceCase{"AtStart", [](TAutoBackup&) {}, {S::Off, false, false, false, {}}},
                    SequenceCase{
                        "SwitchedOn", [](TAutoBackup& a) { a.SwitchOn(5); }, {S::Waiting, true, false, false, {}}},
                    SequenceCase{"InTheNotificationArea", InTray, {S::Waiting, true, false, true, P::Program}},
                    SequenceCase{"DuringARun",
                                 [](TAutoBackup& a) {
                                     InTray(a);
                                     // The timer is off for the length of the run, and EndRun in
                                     // the next row turns it on again.
                                     a.BeginRun();
                                 },
                                 {S::Running, false, false, true, P::Work}},
                    SequenceCase{"AfterARun",
                                 [](TAutoBackup& a) {
                                     InTray(a);
                                     a.BeginRun();
                                     a.EndRun();
                                 },
                                 {S::Waiting, true, false, true, P::Program}},
                    SequenceCase{"Paused",
                                 [](TAutoBackup& a) {
                                     InTray(a);
                                     a.SetPaused(true);
                                 },
                                 {S::Paused, false, true, true, P::Stop}},
                    SequenceCase{"Resumed",
                                 [](TAutoBackup& a) {
                                     InTray(a);
                                     a.SetPaused(true);
                                     a.SetPaused(false);
                                 },
                                 {S::Waiting, true, false, true, P::Program}},
                    SequenceCase{"PausedDuringARun",
                                 [](TAutoBackup& a) {
                                     InTray(a);
                                     a.BeginRun();
                                     // A pause during a run leaves the state at Running. The check
                                     // and the stop picture change at once, while the state waits
                                     // for EndRun.
                                     a.SetPaused(true);
                                 },
                                 {S::Running, false, true, true, P::Stop}},
                    SequenceCase{"PausedDuringARunThatEnded",
                                 [](TAutoBackup& a) {
                                     InTray(a);
                                     a.BeginRun();
                                     a.SetPaused(true);
                                     // The remembered pause decides where the run ends: Paused
                                     // with the timer off, not Waiting.
                                     a.EndRun();
                                 },
                                 {S::Paused, false, true, true, P::Stop}},
                    SequenceCase{"PausedAndResumedDuringARun",
                                 [](TAutoBackup& a) {
                                     InTray(a);
                                     a.BeginRun();
                                     a.SetPaused(true);
                                     // Resuming inside the run brings back the work picture rather
                                     // than the program picture, since the run is still going on.
                                     a.SetPaused(false);
                                 },
                                 {S::Running, false, false, true, P::Work}},
                    SequenceCase{"SwitchedOffDuringARunThatEnded",
                                 [](TAutoBackup& a) {
                                     a.SwitchOn(5);
                                     a.BeginRun();
                                     a.SwitchOff();
                                     // EndRun must not turn the timer back on when the user
                                     // switched the backup off in the meantime.
                                     a.EndRun();
                                 },
                                 {S::Off, false, false, false, {}}},
                    SequenceCase{"ClosedDuringARunThatEnded",
                                 [](TAutoBackup& a) {
                                     InTray(a);
                                     a.BeginRun();
                                     // Closing counts as switching off and also removes the icon;
                                     // the EndRun that follows brings back neither the timer nor
                                     // the icon.
                                     a.Close();
                                     a.EndRun();
                                 },
                                 {S::Off, false, false, false, {}}},
                    SequenceCase{"TakenBackWhilePaused",
                                 [](TAutoBackup& a) {
                                     InTray(a);
                                     a.SetPaused(true);
                                     // Taking the window back from a pause switches the backup off
                                     // altogether, because no icon is left from which to resume
                                     // it.
                                     a.TakeBack();
                                 },
                                 {S::Off, false, false, false, {}}},
                    SequenceCase{"TakenBackDuringARunPausedThatEnded",
                                 [](TAutoBackup& a) {
                                     InTray(a);
                                     a.BeginRun();
                                     a.SetPaused(true);
                                     // The pause made during the run still counts here, so the run
                                     // ends in Off, unlike the next row, where nothing was paused.
                                     a.TakeBack();
                                     a.EndRun();
                                 },
                                 {S::Off, false, false, false, {}}},
                    SequenceCase{"TakenBackDuringARunThatEnded",
                                 [](TAutoBackup& a) {
                                     InTray(a);
                                     a.BeginRun();
                                     a.TakeBack();
                                     // Without a pause, taking back removes just the icon: the run
                                     // ends in Waiting with the timer on.
                                     a.EndRun();
                                 },
                                 {S::Waiting, true, false, false, {}}}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

// The return value must be right at the moment of the call, even while a run is open and the final
// state is not reached yet.
TEST_F(AutoBackupStateTest, TakeBackSaysWhetherBackupsGoOn) {
    InTray(automatic);
    EXPECT_TRUE(automatic.TakeBack());

    // TakeBack removed the icon, so the helper can move to the notification area again from a
    // waiting state.
    InTray(automatic);
    automatic.BeginRun();
    EXPECT_TRUE(automatic.TakeBack()) << "the run ends in waiting";
    automatic.EndRun();

    InTray(automatic);
    automatic.SetPaused(true);
    EXPECT_FALSE(automatic.TakeBack());
}

TEST_F(AutoBackupStateTest, TheTimerTicksIntoTheWindowAndN1TakesBack) {
    EXPECT_EQ(Timer().Interval(), 1000) << "the one-shot's first tick about a second after the start";
    // Tick reports whether the timer was on; before Start it is off, so nothing reaches the
    // callback.
    EXPECT_FALSE(Timer().Tick());
    automatic.Start();
    EXPECT_EQ(Timer().Interval(), 1000);
    ASSERT_TRUE(Timer().Tick());
    EXPECT_EQ(ticks, 1);
    automatic.SetMinutes(2);
    // Minutes become milliseconds: 2 * 60000 = 120000.
    EXPECT_EQ(Timer().Interval(), 120000);
    automatic.N1()->trigger();
    EXPECT_EQ(takeBacks, 1);
    automatic.N2()->trigger();
    EXPECT_EQ(automatic.State(), TAutoBackupState::Paused) << "N2 toggles its check, then pauses";
}

TEST_F(AutoBackupStateTest, WithoutANotificationAreaTheWindowIsMinimisedAndToldOnce) {
    // One refusal for each of the next two moves; the third move finds no answer queued.
    desktop.TrayAvailable = {false, false};
    EXPECT_EQ(automatic.MoveToTray("tip"), TTrayMove::MinimiseAndTell);
    EXPECT_EQ(automatic.MoveToTray("tip"), TTrayMove::Minimise);
    EXPECT_FALSE(automatic.InNotificationArea());
    EXPECT_FALSE(Tray().Shown);
    automatic.SwitchOn(5);
    // The backup itself does not depend on an icon: the timer starts although both moves were
    // refused.
    EXPECT_TRUE(Timer().Enabled());
    EXPECT_EQ(automatic.MoveToTray("the tip"), TTrayMove::Hide) << "the queue is empty: an area now";
    EXPECT_EQ(Tray().Tip, "the tip");
}

}  // namespace
