// The state of the window's runs, kept in one place: whether a run, or a
// sequence of runs (back up all), is going on; what the user asked of it
// meanwhile (cancel, close); and what the last run left (its counts, whether
// a backup was written, the text of its failure box). A run pumps messages,
// so clicks, ticks and closes arrive while it goes on: they ask here whether
// they may start, and leave their wish here for the run to act on.
// The feedback polls the cancel here; nothing here knows a widget.
#pragma once

#include "run/Settings.h"

#include <string>

class TRunSession {
public:
    // One run, busy from construction to destruction.
    class TRun {
    public:
        explicit TRun(TRunSession& session);
        ~TRun();
        TRun(const TRun&) = delete;
        TRun& operator=(const TRun&) = delete;

    private:
        TRunSession& session_;
    };

    // A sequence of runs; the runs inside it start as usual.
    class TSequence {
    public:
        explicit TSequence(TRunSession& session);
        ~TSequence();
        TSequence(const TSequence&) = delete;
        TSequence& operator=(const TSequence&) = delete;

    private:
        TRunSession& session_;
    };

    bool Running() const { return running_; }
    // A run or a sequence goes on: nothing else may start one.
    bool Busy() const { return running_ || inSequence_; }

    void RequestCancel() { cancelRequested_ = true; }
    bool CancelRequested() const { return cancelRequested_; }
    // The run's work starts now: a cancel asked for before does not reach it.
    void ClearCancel() { cancelRequested_ = false; }

    // The window asks to be closed. During a run that would free the archive
    // object under it: the run is cancelled and the close waits until it has
    // unwound (false). Otherwise the window closes now, for good (true).
    bool RequestClose();
    // Whether a close waits for the run that goes on.
    bool CloseWaiting() const { return closeWaiting_; }
    // After a run: whether a close waited for it; asked once.
    bool TakeWaitingClose();
    // The window was closed: a sequence stops after its current run.
    bool Closed() const { return closed_; }

    // A backup run starts: nothing of the last one's outcome is left.
    void BeginBackup();
    void SetCounts(const TRunCounts& counts) { counts_ = counts; }
    const TRunCounts& Counts() const { return counts_; }
    void SetBackupWritten(bool written) { backupWritten_ = written; }
    bool BackupWritten() const { return backupWritten_; }
    // The text of the last failure box the backup run showed.
    void NoteProblem(const std::string& text) { problem_ = text; }
    const std::string& Problem() const { return problem_; }
    // True the first time it is asked during a backup run: the run's one
    // desktop notification.
    bool TakeFirstNotice();

private:
    bool running_ = false;
    bool inSequence_ = false;
    bool cancelRequested_ = false;
    bool closeWaiting_ = false;
    bool closed_ = false;
    TRunCounts counts_;
    bool backupWritten_ = false;
    std::string problem_;
    bool noticeGiven_ = false;
};
