// Files packed side by side. A packed stream depends on nothing but its
// file's bytes and the compression type, so files can be packed on several
// threads at once while the archive is still written one record after the
// other in the walk's order.
//
// The caller's thread stays the only one that touches files, the archive,
// the feedback and the hooks: it reads a file whole into a job (so its
// per-file events keep their order), hands the job over, and takes finished
// jobs back strictly in the order it gave them. Workers see nothing but a
// job's bytes and their own codec. The window of jobs in flight is bounded in
// count and in bytes, and only files up to kQueuedFileBytes travel this way;
// larger ones are packed by the caller as they are read, as before.
//
// While the caller waits for the oldest job it packs a waiting one itself,
// so a pool of one thread fewer than the cores keeps every core busy, and a
// single core needs no thread at all. Stop (or the destructor) makes the
// workers give up their jobs at the next chunk.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/ChecksumTrailer.h"
#include "archive/PackedBuffer.h"
#include "archive/PreviousArchive.h"
#include "codec/LZSHStream.h"
#include "platform/FileHandle.h"

class TLZSHCompressor;

// Tree levels a match search may descend for the compression types 1 to 4.
int32_t SearchDepth(int type);

struct TPackingJob {
    enum class State { Waiting, Packing, Done };

    // The record as the caller read it.
    std::string Name;
    TFileFacts Facts;           // of the look before it was read
    std::vector<char> Content;  // the recorded size's bytes
    bool SizeChanged = false;
    TContentHash Hash;  // of Content
    int Type = 0;
    // An earlier archive's record that may stand in for the file, and its data.
    std::optional<TPreviousRecord> PreviousRecord;
    std::vector<char> Previous;
    // A line for the report, in place of a file, when Name is empty.
    std::string Note;
    // An unchanged file never opened: the earlier archive's record whose data
    // is copied when the job is written (Content stays empty).
    std::optional<TPreviousRecord> UnreadRecord;

    // The outcome once Done: the data under Method, or none to store the content.
    uint8_t Method = 0;
    std::unique_ptr<TPackedBuffer> Packed;
    bool Cancelled = false;

    State Progress = State::Waiting;   // guarded by the pipeline's lock
    std::atomic<int64_t> Consumed{0};  // content bytes worked through, for the gauge
    int32_t Size() const { return static_cast<int32_t>(Facts.Size); }
    // What the job holds in memory, by the file's size.
    int64_t HeldBytes() const { return UnreadRecord ? 0 : Size(); }
};

class TPackingPipeline {
public:
    // Files up to this size are read whole and packed in a job.
    static constexpr int32_t kQueuedFileBytes = 2 << 20;

    // Up to `workers` threads besides the caller's, each started once the
    // others leave a file waiting (a repeat backup may pack next to nothing);
    // fewer when the system has none to give.
    explicit TPackingPipeline(int workers);
    ~TPackingPipeline();
    TPackingPipeline(const TPackingPipeline&) = delete;
    TPackingPipeline& operator=(const TPackingPipeline&) = delete;

    void Submit(std::unique_ptr<TPackingJob> job);
    // A report line that must come after the jobs given so far.
    void SubmitNote(std::string note);
    // A job that needs no packing (an unchanged file's copied record), to be taken in its turn.
    void SubmitDone(std::unique_ptr<TPackingJob> job);
    bool Empty() const;
    // Whether the window is full and the caller should take jobs back first.
    bool Full() const;
    // The oldest job once it is done, else null.
    std::unique_ptr<TPackingJob> TakeFinished();
    // The oldest job, to show its progress; null when none.
    const TPackingJob* Oldest() const;

    // Packs the first waiting job on the caller's thread, reporting through
    // `progress` (which may cancel); that job, or null when none was waiting.
    const TPackingJob* PackOne(const LZSHProgress& progress);
    // Waits until a job finishes, at most `limit`.
    void AwaitFinished(std::chrono::milliseconds limit);
    // Tells every worker to give up; the jobs left are dropped.
    void Stop();

private:
    // Files in flight to be packed; beyond them, jobs that need no packing
    // (copied records, notes) may wait their turn up to kMaxQueued in all.
    static constexpr std::size_t kMaxJobs = 64;
    static constexpr std::size_t kMaxQueued = 1024;
    static constexpr int64_t kMaxBytes = 8 << 20;

    void StartWorker();
    void WorkerLoop(TLZSHCompressor& codec);
    // The first waiting job, now Packing; null when none. Needs the lock.
    TPackingJob* ClaimWaiting();
    void Finish(TPackingJob& job);

    mutable std::mutex lock_;
    std::condition_variable work_;      // a job is waiting, or stop
    std::condition_variable finished_;  // a job is done
    std::deque<std::unique_ptr<TPackingJob>> jobs_;
    int64_t bytes_ = 0;
    std::size_t toPack_ = 0;  // jobs not yet Done
    std::atomic<bool> stopping_{false};
    int workersWanted_ = 0;  // this and the threads are touched by the caller's thread only
    std::unique_ptr<TLZSHCompressor> callerCodec_;
    std::vector<std::unique_ptr<TLZSHCompressor>> codecs_;
    std::vector<std::thread> workers_;
};

// Packs one job with `codec`: first tries the earlier record, then packs
// afresh; a stream that would not be smaller, or any failure, leaves the
// content to be stored.
void PackJob(TPackingJob& job, TLZSHCompressor& codec, const LZSHProgress& progress);
