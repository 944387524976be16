/*
 * Hands the code under test timers and icons that it owns, while the fake keeps plain pointers to
 * the last ones made, usable only as long as their owner keeps them alive.
 */
#include "FakeDesktop.h"

void TFakeTimer::SetEnabled(bool enabled) {
    if (enabled && !enabled_) ++Starts;
    enabled_ = enabled;
}

void TFakeTimer::SetInterval(int milliseconds) {
    if (milliseconds == interval_) return;
    interval_ = milliseconds;
    if (enabled_) ++Starts;
}

bool TFakeTimer::Tick() {
    if (!enabled_ || interval_ <= 0 || !OnTimer) return false;
    OnTimer();
    return true;
}

bool TFakeTrayIcon::IsAvailable() {
    // Each call uses up one queued answer, so {false, true} gives false, then true, then true from
    // the empty queue.
    if (available_.empty()) return true;
    const bool available = available_.front();
    available_.pop_front();
    return available;
}

std::unique_ptr<TWindowTimer> TFakeDesktop::MakeTimer() {
    auto timer = std::make_unique<TFakeTimer>();
    Timer = timer.get();
    return timer;
}

std::unique_ptr<TTrayIcon> TFakeDesktop::MakeTrayIcon() {
    auto tray = std::make_unique<TFakeTrayIcon>(TrayAvailable);
    Tray = tray.get();
    return tray;
}

bool TFakeDesktop::Notify(const std::string& summary, const std::string& body) {
    Sent.push_back({summary, body});
    return true;
}
