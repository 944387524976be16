/*
 * Drives a QTimer from two stored values, enabled and interval; each real change of either goes
 * through Restart, and ticks come out through OnTimer.
 */
#include "ui/WindowTimer.h"

#include <QTimer>

#include <algorithm>
#include <limits>

int MinutesToInterval(int64_t minutes, int minuteLength) {
    // Both factors fit in 32 bits, so their product fits in 64.
    const int64_t clampedMinutes =
        std::clamp<int64_t>(minutes, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    const int64_t milliseconds = clampedMinutes * minuteLength;
    // For example, 40000 minutes of 60000 ms make 2400000000, which is cut to 2147483647.
    return static_cast<int>(std::clamp<int64_t>(milliseconds, 0, std::numeric_limits<int>::max()));
}

TQtWindowTimer::TQtWindowTimer() : timer_(std::make_unique<QTimer>()) {
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        if (OnTimer) OnTimer();
    });
}

TQtWindowTimer::~TQtWindowTimer() = default;

void TQtWindowTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Restart();
}

void TQtWindowTimer::SetInterval(int milliseconds) {
    // Setting the same interval again must not reset a countdown under way.
    if (milliseconds == interval_) return;
    interval_ = milliseconds;
    Restart();
}

void TQtWindowTimer::Restart() {
    timer_->stop();
    // The timer is already stopped, so a disabled timer or an interval of 0 simply stays silent.
    if (enabled_ && interval_ > 0) timer_->start(interval_);
}
