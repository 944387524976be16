#include "ui/BackgroundWork.h"

#include <QTimer>

namespace {

// Often enough for a progress line and for a close to feel at once.
constexpr int kPollMilliseconds = 20;

}  // namespace

TBackgroundWork::TBackgroundWork(QObject* owner) : QObject(owner), timer_(new QTimer(this)) {
    timer_->setInterval(kPollMilliseconds);
    connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
}

TBackgroundWork::~TBackgroundWork() { Stop(); }

void TBackgroundWork::Start(TWork work, std::function<void()> done, std::function<void()> tick) {
    Stop();
    stop_ = false;
    finished_ = false;
    done_ = std::move(done);
    tick_ = std::move(tick);
    thread_ = std::thread([this, work = std::move(work)] {
        work(stop_);
        finished_ = true;
    });
    timer_->start();
}

void TBackgroundWork::Stop() {
    timer_->stop();
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void TBackgroundWork::Poll() {
    if (!finished_) {
        if (tick_) tick_();
        return;
    }
    timer_->stop();
    thread_.join();
    // Taken first: `done` may start the next work.
    std::function<void()> done = std::move(done_);
    if (done) done();
}
