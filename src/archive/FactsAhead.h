// The facts of a folder's files looked up ahead, on a thread of its own,
// while the walk works through them in order: a repeat backup that copies
// unchanged files without opening them spends much of its time waiting for
// the system's answer to one look per file. The helper starts from the last
// file and the caller from the first; a file the helper has not reached the
// caller looks up itself, so the caller never waits for more than one look
// already under way, and each file is looked at once, as close to its turn
// as the two can manage.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/DirectoryListing.h"

class TFactsAhead {
public:
    TFactsAhead();
    ~TFactsAhead();
    TFactsAhead(const TFactsAhead&) = delete;
    TFactsAhead& operator=(const TFactsAhead&) = delete;

    // Looks ahead at the files `names` of `folder`, in the order the caller
    // will ask for them; the folder stays open until the next Start, Stop or
    // the end. Ends the look at the folder before.
    void Start(const TDirectoryHandle& folder, std::vector<std::string> names);
    // The facts of the file `name` of `folder`, as TDirectoryHandle::
    // FileFacts gives them; asked in the order of the names, any of them may
    // be passed over. None when `folder` is not the one started on or `name`
    // not among the names after the last one asked for: the caller looks itself.
    std::optional<std::optional<TFileFacts>> Take(const TDirectoryHandle& folder, const std::string& name);
    // Ends the look at the folder started on.
    void Stop();

private:
    enum TSlot : int { kFree, kTaken, kDone };
    struct TJob {
        const TDirectoryHandle* Folder = nullptr;
        std::vector<std::string> Names;
        std::vector<std::optional<TFileFacts>> Facts;
        std::unique_ptr<std::atomic<int>[]> Slots;
    };

    void Help();
    // Claims slot i; false when the other side has it.
    bool Claim(std::size_t i);

    TJob job_;
    std::size_t next_ = 0;  // the caller's place in job_.Names
    std::mutex lock_;
    std::condition_variable changed_;
    bool started_ = false;  // a job waits for the helper
    bool helping_ = false;  // the helper works on job_
    bool ending_ = false;
    std::thread helper_;
};
