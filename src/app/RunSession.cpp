/*
 * The guards raise their flag only for their own lifetime, so the busy state ends even when a run
 * throws. A close asked for during a run is kept until it is taken.
 */
#include "app/RunSession.h"

TRunSession::TRun::TRun(TRunSession& session) : session_(session) { session_.running_ = true; }

TRunSession::TRun::~TRun() { session_.running_ = false; }

TRunSession::TSequence::TSequence(TRunSession& session) : session_(session) { session_.inSequence_ = true; }

TRunSession::TSequence::~TSequence() { session_.inSequence_ = false; }

bool TRunSession::RequestClose() {
    // Between two runs of a sequence running_ is false, so a close succeeds there.
    if (running_) {
        cancelRequested_ = true;
        closeWaiting_ = true;
        return false;
    }
    closed_ = true;
    return true;
}

bool TRunSession::TakeWaitingClose() {
    const bool waiting = closeWaiting_;
    closeWaiting_ = false;
    return waiting;
}

void TRunSession::BeginBackup() {
    backupWritten_ = false;
    problem_.clear();
    noticeGiven_ = false;
}

bool TRunSession::TakeFirstNotice() {
    if (noticeGiven_) return false;
    noticeGiven_ = true;
    return true;
}
