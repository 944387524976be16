/*
 * Splits one list of names between the caller and a helper thread, with an atomic slot per name
 * deciding which side looks it up. Start publishes the list under the lock and wakes the helper;
 * Take and the helper then work through it without the lock. The helper must be off the list
 * before it is cleared or replaced, so Start and the destructor both call Stop first.
 */
#include "archive/FactsAhead.h"

TFactsAhead::TFactsAhead() : helper_([this] { Help(); }) {}

TFactsAhead::~TFactsAhead() {
    Stop();
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    helper_.join();
}

void TFactsAhead::Stop() {
    std::unique_lock<std::mutex> hold(lock_);
    // The caller may stop before it took every file: what the helper has not
    // claimed yet is taken from it, and the one it looks at now awaited.
    started_ = false;
    for (std::size_t i = next_; i < job_.Names.size(); ++i) {
        int free = kFree;
        job_.Slots[i].compare_exchange_strong(free, kTaken, std::memory_order_acq_rel);
    }
    changed_.wait(hold, [this] { return !helping_; });
    job_ = TJob();
    next_ = 0;
}

void TFactsAhead::Start(const TDirectoryHandle& folder, std::vector<std::string> names) {
    Stop();
    {
        std::lock_guard<std::mutex> hold(lock_);
        job_.Folder = &folder;
        job_.Facts.resize(names.size());
        job_.Slots = std::make_unique<std::atomic<int>[]>(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) job_.Slots[i].store(kFree, std::memory_order_relaxed);
        job_.Names = std::move(names);
        started_ = true;
    }
    changed_.notify_all();
}

bool TFactsAhead::Claim(std::size_t i) {
    int free = kFree;
    return job_.Slots[i].compare_exchange_strong(free, kTaken, std::memory_order_acq_rel);
}

std::optional<std::optional<TFileFacts>> TFactsAhead::Take(const TDirectoryHandle& folder, const std::string& name) {
    if (&folder != job_.Folder) return std::nullopt;
    std::size_t at = next_;
    while (at < job_.Names.size() && job_.Names[at] != name) ++at;
    if (at == job_.Names.size()) return std::nullopt;
    next_ = at + 1;
    if (Claim(at)) return job_.Folder->FileFacts(name);
    // The helper has it: its one look is under way or done.
    while (job_.Slots[at].load(std::memory_order_acquire) != kDone) std::this_thread::yield();
    return job_.Facts[at];
}

void TFactsAhead::Help() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return started_ || ending_; });
        if (ending_) return;
        // Cleared in the same hold of the lock that sets helping_, so Stop either withdraws the
        // job or sees it running and waits.
        started_ = false;
        helping_ = true;
        hold.unlock();
        // With five names and the caller past 0 and 1, the helper does 4, 3 and 2, then fails to
        // claim 1 and ends.
        for (std::size_t i = job_.Names.size(); i-- > 0 && Claim(i);) {
            job_.Facts[i] = job_.Folder->FileFacts(job_.Names[i]);
            // Pairs with the acquire load in Take: whoever sees kDone also sees the facts written
            // above.
            job_.Slots[i].store(kDone, std::memory_order_release);
        }
        hold.lock();
        helping_ = false;
        changed_.notify_all();
    }
}
