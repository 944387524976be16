// The window timer of the automatic backup: enabled and interval, ticking
// through OnTimer. An interval of 0 or less gives no ticks at all (a bare
// QTimer with interval 0 would fire on every pass of the event loop). Setting
// a new interval on a running timer starts the countdown anew, and so does
// switching it on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

class TWindowTimer {
public:
    virtual ~TWindowTimer() = default;

    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // Milliseconds.
    virtual int Interval() const = 0;
    virtual void SetInterval(int milliseconds) = 0;

    std::function<void()> OnTimer;
};

// `minutes` minutes of `minuteLength` milliseconds as a timer interval,
// computed in 64 bits and clamped to 0 .. the largest int: a negative count
// gives 0 (no ticks), a huge one the longest interval a timer can hold.
int MinutesToInterval(int64_t minutes, int minuteLength);

class TQtWindowTimer : public TWindowTimer {
public:
    TQtWindowTimer();
    ~TQtWindowTimer() override;

    bool Enabled() const override { return enabled_; }
    void SetEnabled(bool enabled) override;
    int Interval() const override { return interval_; }
    void SetInterval(int milliseconds) override;

private:
    void Restart();

    std::unique_ptr<QTimer> timer_;
    bool enabled_ = false;
    int interval_ = 1000;
};
