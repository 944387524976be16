#include "codec/LZSHSearchTeam.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using OwnerMap = std::array<uint8_t, LZSHMatchFinder::HashCount>;

// Trees the first range never used go by the parity of their hash's bits,
// which puts neighbouring byte values on different sides.
const OwnerMap& DefaultOwners() {
    static const OwnerMap owners = [] {
        OwnerMap map;
        for (int32_t hash = 0; hash < LZSHMatchFinder::HashCount; ++hash) {
            map[hash] = static_cast<uint8_t>(__builtin_popcount(hash) & 1);
        }
        return map;
    }();
    return owners;
}

// The cost of a tree that receives `count` positions: a search descends
// about as many levels as the tree has, on a logarithmic scale.
double TreeWork(int32_t count) { return count * (2.0 + std::log2(count)); }

// Waits until `counter` differs from `seen`: spins for up to `spin`, then
// sleeps until notified.
uint32_t AwaitChange(const std::atomic<uint32_t>& counter, uint32_t seen, std::chrono::microseconds spin) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + spin;
    for (int round = 0;; ++round) {
        const uint32_t now = counter.load(std::memory_order_acquire);
        if (now != seen) {
            return now;
        }
        if (round % 64 == 63) {
            if (Clock::now() > until) {
                break;
            }
            // On a busy machine the other side may be waiting for this core.
            std::this_thread::yield();
        }
#if defined(__SSE2__)
        _mm_pause();
#endif
    }
    for (;;) {
        counter.wait(seen, std::memory_order_acquire);
        const uint32_t now = counter.load(std::memory_order_acquire);
        if (now != seen) {
            return now;
        }
    }
}

// The caller waits only for the helper's half of a range and has nothing
// else to do; the helper waits for the caller's next range, which comes
// quickly within a file but not between files, where spinning would only
// burn a core.
constexpr std::chrono::microseconds CallerSpin(300);
constexpr std::chrono::microseconds HelperSpin(50);

// How far one range's waiting moves the caller's share of the trees.
constexpr double ShareStep = 0.002;

}  // namespace

// The second finder's tables (about a megabyte) are made only for a search
// on two cores: the packing threads of a backup each search on one.
LZSHSearchTeam::LZSHSearchTeam() { finders_[0] = std::make_unique<LZSHMatchFinder>(); }

LZSHSearchTeam::~LZSHSearchTeam() {
    if (helper_.joinable()) {
        stopping_.store(true, std::memory_order_relaxed);
        requested_.fetch_add(1, std::memory_order_release);
        requested_.notify_one();
        helper_.join();
    }
}

void LZSHSearchTeam::Start(int finders) {
    // A stream that ended by an exception between StartSearch and
    // AwaitSearch may have left the helper in a range: it must be out of the
    // finders and the window before they are reset.
    if (helper_.joinable()) {
        for (uint32_t done = finished_.load(std::memory_order_acquire);
             done != requested_.load(std::memory_order_relaxed);) {
            done = AwaitChange(finished_, done, CallerSpin);
        }
    }
    findersUsed_ = finders >= 2 ? 2 : 1;
    if (findersUsed_ == 2 && !finders_[1]) finders_[1] = std::make_unique<LZSHMatchFinder>();
    for (int k = 0; k < findersUsed_; ++k) {
        finders_[k]->Reset();
    }
    dealt_ = false;
    if (findersUsed_ == 2 && !helper_.joinable()) {
        try {
            helper_ = std::thread(&LZSHSearchTeam::HelperLoop, this);
        } catch (const std::system_error&) {
            // No thread to be had: one finder does it all, a little slower.
            findersUsed_ = 1;
        }
    }
}

void LZSHSearchTeam::StartSearch(const LZSHWindow& window, const LZSHSearchRange& range) {
    const uint8_t* owner = owner_[findersUsed_ - 1].data();
    if (findersUsed_ == 2) {
        if (!dealt_) {
            DealTrees(window, range);
            dealt_ = true;
        }
        window_ = &window;
        range_ = range;
        awaited_ = requested_.fetch_add(1, std::memory_order_release) + 1;
        requested_.notify_one();
    }
    finders_[0]->Search(window, range, owner, 0);
}

void LZSHSearchTeam::AwaitSearch() {
    if (findersUsed_ != 2) {
        return;
    }
    uint32_t done = finished_.load(std::memory_order_acquire);
    // Whoever waits had the lighter part: the next deal shifts a little work
    // its way.
    callerShare_ += done == awaited_ ? -ShareStep : ShareStep;
    callerShare_ = std::clamp(callerShare_, 0.25, 0.75);
    while (done != awaited_) {
        done = AwaitChange(finished_, done, CallerSpin);
    }
}

// Heavy trees are dealt first, heaviest first; the many light ones then even
// out the rest in the order they came, which spares sorting them all.
void LZSHSearchTeam::DealTrees(const LZSHWindow& window, const LZSHSearchRange& range) {
    constexpr int32_t Heavy = 32;
    std::array<int32_t, LZSHMatchFinder::HashCount> counts{};
    std::vector<int32_t> used;
    used.reserve(static_cast<std::size_t>(range.end - range.begin));
    for (int32_t position = range.begin; position < range.end; ++position) {
        const int32_t hash = window.HashAt(position);
        if (counts[hash]++ == 0) {
            used.push_back(hash);
        }
    }
    const auto light =
        std::stable_partition(used.begin(), used.end(), [&counts](int32_t hash) { return counts[hash] >= Heavy; });
    std::sort(used.begin(), light,
              [&counts](int32_t a, int32_t b) { return counts[a] != counts[b] ? counts[a] > counts[b] : a < b; });
    auto& owner = owner_[1];
    owner = DefaultOwners();
    std::array<double, 2> work{};
    const double helperShare = 1.0 - callerShare_;
    for (const int32_t hash : used) {
        const uint8_t lighter = work[1] * callerShare_ < work[0] * helperShare ? 1 : 0;
        owner[hash] = lighter;
        work[lighter] += TreeWork(counts[hash]);
    }
}

void LZSHSearchTeam::HelperLoop() {
    uint32_t seen = 0;
    for (;;) {
        seen = AwaitChange(requested_, seen, HelperSpin);
        if (stopping_.load(std::memory_order_relaxed)) {
            return;
        }
        finders_[1]->Search(*window_, range_, owner_[1].data(), 1);
        finished_.store(seen, std::memory_order_release);
        finished_.notify_one();
    }
}
