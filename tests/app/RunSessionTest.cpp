// The run session without a window: what a close, a cancel and a new backup
// do to the state that clicks, ticks and the feedback read during a run.
#include "app/RunSession.h"

#include <gtest/gtest.h>

namespace {

TEST(RunSessionTest, ACloseDuringARunCancelsItAndWaitsForItOnce) {
    TRunSession session;
    {
        // The session counts as running exactly as long as this guard lives, so the inner block is
        // the run and the checks after it see what the guard's destructor left behind.
        const TRunSession::TRun run(session);
        EXPECT_TRUE(session.Running());
        EXPECT_FALSE(session.RequestClose()) << "the window must not close under the run";
        EXPECT_TRUE(session.CancelRequested());
        EXPECT_TRUE(session.CloseWaiting());
        EXPECT_FALSE(session.Closed());
    }
    EXPECT_FALSE(session.Running());
    // The refused close outlives the run and is handed over by the first take. That take clears
    // it, so the next request is judged afresh and closes at once.
    EXPECT_TRUE(session.TakeWaitingClose());
    EXPECT_FALSE(session.TakeWaitingClose()) << "taken once";
    EXPECT_TRUE(session.RequestClose());
    EXPECT_TRUE(session.Closed());
}

TEST(RunSessionTest, ASequenceIsBusyBetweenItsRunsAndCancelIsClearedPerRun) {
    TRunSession session;
    const TRunSession::TSequence sequence(session);
    EXPECT_TRUE(session.Busy());
    EXPECT_FALSE(session.Running()) << "the sequence's own runs may start";
    {
        const TRunSession::TRun run(session);
        session.RequestCancel();
    }
    EXPECT_TRUE(session.Busy());
    // Cleared while the sequence is still open, so a cancel aimed at one run need not reach the
    // next run of the same sequence.
    session.ClearCancel();
    EXPECT_FALSE(session.CancelRequested());
}

TEST(RunSessionTest, ANewBackupForgetsTheLastOutcomeAndMayNotifyAgain) {
    TRunSession session;
    // Both leftovers of a finished backup are set first, so the checks after BeginBackup can tell
    // a reset from a value that was never there.
    session.SetBackupWritten(true);
    session.NoteProblem("reason");
    EXPECT_TRUE(session.TakeFirstNotice());
    EXPECT_FALSE(session.TakeFirstNotice()) << "one notification per run";
    session.BeginBackup();
    EXPECT_FALSE(session.BackupWritten());
    EXPECT_EQ(session.Problem(), "");
    EXPECT_TRUE(session.TakeFirstNotice());
}

}  // namespace
