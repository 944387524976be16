/*
 * Runs one work function at a time on its own thread, which reports its end through an atomic
 * flag. A timer polls that flag and calls the callbacks, so they run on the timer's thread and not
 * on the worker's.
 */
#include "ui/BackgroundWork.h"

namespace {

constexpr int kPollInterval = 20;  // milliseconds

}  // namespace

TBackgroundWork::TBackgroundWork() {
    poll_.setInterval(kPollInterval);
    QObject::connect(&poll_, &QTimer::timeout, [this] { TakeEnd(); });
}

TBackgroundWork::~TBackgroundWork() { Stop(); }

void TBackgroundWork::Start(std::function<void(const TStopCheck& stopping)> work, std::function<void()> done,
                            std::function<void()> tick) {
    Stop();
    // The old thread is joined by now, so nothing else writes the flags.
    ended_ = false;
    stopping_ = false;
    done_ = std::move(done);
    tick_ = std::move(tick);
    thread_ = std::thread([this, work = std::move(work)] {
        work([this] { return stopping_.load(); });
        ended_ = true;
    });
    poll_.start();
}

void TBackgroundWork::Stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    poll_.stop();
    done_ = nullptr;
    tick_ = nullptr;
}

void TBackgroundWork::TakeEnd() {
    if (!ended_) {
        if (tick_) tick_();
        return;
    }
    poll_.stop();
    // Setting ended_ is the worker's last step, so this join hardly waits.
    thread_.join();
    tick_ = nullptr;
    // Taken first: `done` may start the next work.
    const std::function<void()> done = std::move(done_);
    done_ = nullptr;
    if (done) done();
}
