// Work a dialog has done off the window's thread while it is shown: reading
// an archive's heads, looking for a file's versions, walking a source tree.
// The work runs on a thread of its own, asks its stop check between its steps
// and touches no widget; the window's thread takes the end of it (a timer
// looks every 20 ms, and may show the work's progress meanwhile), so the
// window never waits for the work, and a dialog closed first stops it and
// waits only for the step in progress.
#pragma once

#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

class TBackgroundWork {
public:
    using TStopCheck = std::function<bool()>;

    TBackgroundWork();
    // Stops the work: a member declared after everything the work writes.
    ~TBackgroundWork();
    TBackgroundWork(const TBackgroundWork&) = delete;
    TBackgroundWork& operator=(const TBackgroundWork&) = delete;

    // Stops any work still running, then runs `work` on a thread of its own;
    // `done` follows on the window's thread once the work has ended, unless
    // it was stopped first. `tick`, when given, runs on the window's thread
    // at each look while the work runs (a progress line).
    void Start(std::function<void(const TStopCheck& stopping)> work, std::function<void()> done,
               std::function<void()> tick = {});
    // Asks the work to stop and waits for it; its `done` is never called.
    void Stop();
    // Started and neither ended and taken nor stopped.
    bool Running() const { return thread_.joinable(); }

private:
    void TakeEnd();

    std::thread thread_;
    std::atomic<bool> ended_ = false;
    std::atomic<bool> stopping_ = false;
    std::function<void()> done_;
    std::function<void()> tick_;
    QTimer poll_;
};
