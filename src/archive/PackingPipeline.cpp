/*
 * Packs files on worker threads and on the caller's, and gives them back in the order they came. A
 * job enters the queue as Waiting, is claimed under the lock as Packing, is packed without the
 * lock, and becomes Done under it again; TakeFinished then removes it from the front. The packing
 * itself, in PackJob, tries the earlier record's data first and the encoder second, and falls back
 * to storing the content.
 */
#include "archive/PackingPipeline.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "archive/ArchiveStream.h"
#include "codec/LZSHCompressor.h"

int32_t SearchDepth(int type) {
    // The index is not checked, so type must be 1 to 4; type 3 gives 256.
    static constexpr int32_t kSearchDepths[] = {64, 128, 256, TLZSHCompressor::Unlimited};
    return kSearchDepths[type - 1];
}

namespace {

const uint8_t* Bytes(const std::vector<char>& bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

// The earlier record's data into job.Packed when it expands to the content.
bool Reuse(TPackingJob& job, TLZSHCompressor& codec, const LZSHProgress& progress) {
    LZSHMemoryReader data(Bytes(job.Previous), job.Previous.size());
    LZSHMemoryReader content(Bytes(job.Content), job.Content.size());
    // The buffer refuses to reach its limit, and a stored record is as long as the content: 100
    // bytes need a limit of 101.
    auto copy = std::make_unique<TPackedBuffer>(static_cast<int64_t>(job.Size()) + 1);
    if (!RecordStandsIn(*job.PreviousRecord, data, content, job.Size(), codec, progress, *copy)) return false;
    job.Method = job.PreviousRecord->Method;
    job.Packed = std::move(copy);
    return true;
}

}  // namespace

void PackJob(TPackingJob& job, TLZSHCompressor& codec, const LZSHProgress& progress) {
    // The outcome starts as stored, so each early return below leaves a complete result.
    job.Method = kStoredMethod;
    job.Packed.reset();
    try {
        if (job.PreviousRecord && Reuse(job, codec, progress)) return;
        if (job.Content.empty()) return;
        codec.SearchLimit = SearchDepth(job.Type);
        // The other cores pack other files.
        codec.SearchThreads = 1;
        // Without the extra byte that Reuse allows, a stream as long as the content is refused and
        // the file is stored.
        auto packed = std::make_unique<TPackedBuffer>(job.Size());
        LZSHMemoryReader content(Bytes(job.Content), job.Content.size());
        LZSHJob run;
        run.inputLength = job.Size();
        run.progress = progress;
        LZSHStatus status = codec.Encode(*packed, content, run);
        job.Cancelled = status == LZSHStatus::Cancelled;
        if (status != LZSHStatus::Ok) return;
        job.Method = static_cast<uint8_t>(job.Type);
        job.Packed = std::move(packed);
    } catch (const std::bad_alloc&) {
        // Too little memory to pack: the file is stored, as any failed attempt is.
        job.Method = kStoredMethod;
        job.Packed.reset();
    }
}

TPackingPipeline::TPackingPipeline(int workers) : workersWanted_(workers) {}

void TPackingPipeline::StartWorker() {
    // The thread keeps a reference to its codec. The unique_ptr holds the codec's address steady
    // while the vector grows.
    codecs_.push_back(std::make_unique<TLZSHCompressor>());
    try {
        workers_.emplace_back(&TPackingPipeline::WorkerLoop, this, std::ref(*codecs_.back()));
    } catch (const std::system_error&) {
        // No more threads to be had: the caller packs what the others leave.
        codecs_.pop_back();
        // Lowering the target to the threads already running keeps Submit from trying again for
        // each file.
        workersWanted_ = static_cast<int>(workers_.size());
    }
}

TPackingPipeline::~TPackingPipeline() {
    Stop();
    // The workers use the queue, the lock and their codecs, so they must end before these members
    // are destroyed.
    for (std::thread& worker : workers_) worker.join();
}

void TPackingPipeline::Stop() {
    {
        // Setting the flag under the lock keeps a worker from missing the notice between testing
        // its condition and going to sleep.
        std::lock_guard<std::mutex> hold(lock_);
        stopping_.store(true);
    }
    work_.notify_all();
}

void TPackingPipeline::Submit(std::unique_ptr<TPackingJob> job) {
    // PackOne uses this codec unchecked. That holds because the jobs it can claim come through
    // here; notes and done jobs enter as Done.
    if (!callerCodec_) callerCodec_ = std::make_unique<TLZSHCompressor>();
    std::size_t waiting = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // TakeFinished subtracts HeldBytes again, so the job's size and UnreadRecord must not
        // change while it is queued.
        bytes_ += job->HeldBytes();
        ++toPack_;
        jobs_.push_back(std::move(job));
        for (const auto& queued : jobs_) waiting += queued->Progress == TPackingJob::State::Waiting ? 1 : 0;
    }
    // One more thread only while the ones there leave files waiting: a
    // repeat backup with a few changed files starts one or two.
    if (waiting > workers_.size() && static_cast<int>(workers_.size()) < workersWanted_) StartWorker();
    work_.notify_one();
}

void TPackingPipeline::SubmitNote(std::string note) {
    auto job = std::make_unique<TPackingJob>();
    job->Note = std::move(note);
    job->Progress = TPackingJob::State::Done;
    std::lock_guard<std::mutex> hold(lock_);
    jobs_.push_back(std::move(job));
}

void TPackingPipeline::SubmitDone(std::unique_ptr<TPackingJob> job) {
    job->Progress = TPackingJob::State::Done;
    std::lock_guard<std::mutex> hold(lock_);
    bytes_ += job->HeldBytes();
    jobs_.push_back(std::move(job));
}

bool TPackingPipeline::Empty() const {
    std::lock_guard<std::mutex> hold(lock_);
    return jobs_.empty();
}

bool TPackingPipeline::Full() const {
    std::lock_guard<std::mutex> hold(lock_);
    // Asked before a job is added, so the bytes may pass kMaxBytes by the last job's size. Jobs
    // submitted as done count in jobs_ and bytes_ but not in toPack_.
    return toPack_ >= kMaxJobs || jobs_.size() >= kMaxQueued || bytes_ >= kMaxBytes;
}

std::unique_ptr<TPackingJob> TPackingPipeline::TakeFinished() {
    std::lock_guard<std::mutex> hold(lock_);
    // A later job that is Done waits behind an unfinished front one, which keeps the order.
    if (jobs_.empty() || jobs_.front()->Progress != TPackingJob::State::Done) return nullptr;
    std::unique_ptr<TPackingJob> job = std::move(jobs_.front());
    jobs_.pop_front();
    bytes_ -= job->HeldBytes();
    return job;
}

const TPackingJob* TPackingPipeline::Oldest() const {
    std::lock_guard<std::mutex> hold(lock_);
    return jobs_.empty() ? nullptr : jobs_.front().get();
}

// Marking the job in the same locked step as finding it keeps two threads from packing one job.
TPackingJob* TPackingPipeline::ClaimWaiting() {
    for (auto& job : jobs_) {
        if (job->Progress == TPackingJob::State::Waiting) {
            job->Progress = TPackingJob::State::Packing;
            return job.get();
        }
    }
    return nullptr;
}

void TPackingPipeline::Finish(TPackingJob& job) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The packing thread wrote Method and Packed without the lock; setting Done under it makes
        // them visible to the caller. The job may be taken and destroyed once the lock is
        // released, so it is not touched afterwards.
        job.Progress = TPackingJob::State::Done;
        --toPack_;
    }
    finished_.notify_all();
}

const TPackingJob* TPackingPipeline::PackOne(const LZSHProgress& progress) {
    TPackingJob* job = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        job = ClaimWaiting();
    }
    if (!job) return nullptr;
    // A true result from the callback cancels the packing. Consumed is a figure for display and
    // orders nothing, so relaxed access is enough.
    PackJob(*job, *callerCodec_, [&](int64_t consumed) {
        job->Consumed.store(consumed, std::memory_order_relaxed);
        return progress && progress(consumed);
    });
    Finish(*job);
    return job;
}

void TPackingPipeline::AwaitFinished(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(lock_);
    // Wakes for the oldest job, not for just any. It may also return on the time limit, so the
    // caller still has to ask TakeFinished.
    finished_.wait_for(hold, limit,
                       [this] { return jobs_.empty() || jobs_.front()->Progress == TPackingJob::State::Done; });
}

void TPackingPipeline::WorkerLoop(TLZSHCompressor& codec) {
    for (;;) {
        TPackingJob* job = nullptr;
        {
            std::unique_lock<std::mutex> hold(lock_);
            // Stop is tested first, so no job is claimed after it, and a null job below can mean
            // nothing but stop.
            work_.wait(hold, [&] { return stopping_.load() || (job = ClaimWaiting()) != nullptr; });
            if (!job) return;
        }
        // The job stays in the queue, and so alive, until it is Done and taken.
        PackJob(*job, codec, [&](int64_t consumed) {
            job->Consumed.store(consumed, std::memory_order_relaxed);
            return stopping_.load(std::memory_order_relaxed);
        });
        Finish(*job);
    }
}
