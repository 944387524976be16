// Work a dialog hands to a thread of its own so the window stays responsive:
// reading an archive, walking a source tree. The work gets a stop flag it
// looks at often; while it runs, a tick on the window's thread may show its
// progress; once it has returned, its `done` runs on the window's thread,
// which may then take its results. Stopping (the dialog closing, the next
// Start, the end of this object) asks the work to stop and waits for it, and
// a stopped work's `done` never runs.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

class QTimer;

class TBackgroundWork : public QObject {
public:
    using TWork = std::function<void(const std::atomic<bool>& stop)>;

    explicit TBackgroundWork(QObject* owner);
    ~TBackgroundWork() override;

    // Runs `work` on a thread, `tick` (may be empty) every few tens of
    // milliseconds meanwhile and `done` once it has returned.
    void Start(TWork work, std::function<void()> done, std::function<void()> tick = {});
    void Stop();
    bool Running() const { return thread_.joinable(); }

private:
    void Poll();

    std::thread thread_;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> finished_ = false;
    std::function<void()> done_;
    std::function<void()> tick_;
    QTimer* timer_;
};
