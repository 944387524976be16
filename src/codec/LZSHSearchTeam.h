// Match search on up to two cores. The trees are dealt out between two
// finders by hash; the calling thread runs one finder and a helper thread the
// other over the same range of positions, and the results are read back per
// position from the finder that owns its hash. The packed stream is the same
// for one finder or two; only the time differs.
//
// A few trees carry much of the work (the one for runs of blanks can take
// half of it in indented source), so no fixed split suits every input: the
// trees are dealt per stream from the hashes of its first range, heaviest
// first, each to the finder with less work so far for its share. The caller
// also takes the items and writes the stream, so its share is learnt from
// which side ends up waiting for the other.
//
// The helper lives as long as the team. A range takes well under a
// millisecond and waking a sleeping thread can take a tenth of that, so both
// sides spin a short while on the hand-over counters before they sleep. All
// window writes happen before a range starts and none while it runs; the
// counters' release and acquire order the rest.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "codec/LZSHMatchFinder.h"

class LZSHSearchTeam {
public:
    LZSHSearchTeam();
    ~LZSHSearchTeam();
    LZSHSearchTeam(const LZSHSearchTeam&) = delete;
    LZSHSearchTeam& operator=(const LZSHSearchTeam&) = delete;

    // Empties the trees for a new stream searched by 1 or 2 finders, once
    // the helper is done with any range of an earlier stream. Call it before
    // the window is reset.
    void Start(int finders);

    // Searches a range: hands the helper its part and runs the caller's.
    // The caller may then take items from the range before (whose results
    // stay until the range after this one) and must call AwaitSearch before
    // it writes the window or starts the next range.
    void StartSearch(const LZSHWindow& window, const LZSHSearchRange& range);
    void AwaitSearch();

    // Match length in the low 16 bits, distance in the high ones, for a
    // position of the last two ranges.
    uint32_t Result(const LZSHWindow& window, int32_t position) const {
        return finders_[owner_[findersUsed_ - 1][window.HashAt(position)]]->Result(position);
    }

private:
    void DealTrees(const LZSHWindow& window, const LZSHSearchRange& range);
    void HelperLoop();

    std::array<std::unique_ptr<LZSHMatchFinder>, 2> finders_;
    // Which finder keeps the tree of a hash, for one finder and for two.
    std::array<std::array<uint8_t, LZSHMatchFinder::HashCount>, 2> owner_{};
    int findersUsed_ = 1;
    bool dealt_ = false;
    double callerShare_ = 0.5;  // of the trees' estimated work

    std::thread helper_;
    std::atomic<uint32_t> requested_{0};  // ranges handed to the helper
    std::atomic<uint32_t> finished_{0};   // ranges it has completed
    uint32_t awaited_ = 0;                // the caller's last request
    std::atomic<bool> stopping_{false};
    const LZSHWindow* window_ = nullptr;  // the range's, set before requested_ moves
    LZSHSearchRange range_;
};
