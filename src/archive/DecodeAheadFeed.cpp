#include "archive/DecodeAheadFeed.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// What an entry of the queue costs besides its content bytes, so a run of
// empty files cannot pile up without bound either.
constexpr std::size_t kEntryBytes = 1024;
// Waking a thread costs more than handing over a small file: the caller,
// once it has run out, waits for this much, and a full queue is let half
// empty before the reading thread goes on.
constexpr std::size_t kBatchBytes = 1 << 20;
// Buffers (content written, data expanded) are kept for the next piece, job
// or data, so they are not allocated on one thread and freed on another,
// which makes the threads contend for the allocator's lock and page in fresh
// memory all the time. This many bytes of them are kept.
constexpr std::size_t kSpareBytes = 4 << 20;
// A job costs the queue at least this much, so only a few small ones are in
// flight at once and their buffers stay warm in the caches.
constexpr std::size_t kJobCost = TDecodeAheadFeed::kWindowBytes / 32;

// A job's packed data, as the archive held it.
class TJobDataReader : public LZSHReader {
public:
    TJobDataReader(const std::vector<char>& data, bool whole) : data_(data), whole_(whole) {}

    std::ptrdiff_t Read(uint8_t* buffer, std::size_t size) override {
        if (next_ == data_.size()) return whole_ ? 0 : -1;
        const std::size_t count = std::min(size, data_.size() - next_);
        std::memcpy(buffer, data_.data() + next_, count);
        next_ += count;
        return static_cast<std::ptrdiff_t>(count);
    }

private:
    const std::vector<char>& data_;
    const bool whole_;
    std::size_t next_ = 0;
};

// Gathers a job's content; the expansion stops when the feed does.
class TJobSink : public TContentSink {
public:
    TJobSink(std::vector<char>& content, const std::atomic<bool>& stopping) : content_(content), stopping_(stopping) {}
    bool Write(std::span<const char> bytes) override {
        content_.insert(content_.end(), bytes.begin(), bytes.end());
        return true;
    }
    bool Cancelled(int64_t, int64_t) override { return stopping_; }

private:
    std::vector<char>& content_;
    const std::atomic<bool>& stopping_;
};

bool IsJob(const TArchiveRecord& record) {
    return record.Method != kStoredMethod && record.Size <= TDecodeAheadFeed::kJobBytes &&
           record.DataLength <= TDecodeAheadFeed::kJobBytes;
}

}  // namespace

// Gathers a record's content into pieces for the queue, on the reading thread.
class TDecodeAheadFeed::TQueueSink : public TContentSink {
public:
    TQueueSink(TDecodeAheadFeed& feed, int64_t size, std::vector<char> buffer)
        : feed_(feed), left_(std::max<int64_t>(size, 0)) {
        piece_.Bytes = std::move(buffer);
        Reserve();
    }

    bool Write(std::span<const char> bytes) override {
        while (!bytes.empty()) {
            std::size_t count = std::min(bytes.size(), kPieceBytes - piece_.Bytes.size());
            piece_.Bytes.insert(piece_.Bytes.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
            bytes = bytes.subspan(count);
            if (piece_.Bytes.size() < kPieceBytes) continue;
            left_ -= static_cast<int64_t>(kPieceBytes);
            std::vector<char> spare;
            if (!feed_.Put(std::exchange(piece_, TPiece()), &spare)) return false;
            piece_.Bytes = std::move(spare);
            Reserve();
        }
        return true;
    }

    bool Cancelled(int64_t, int64_t) override { return feed_.stopping_; }

    // Hands over the rest with the result; false once the feed is stopping.
    bool Finish(ContentResult result, const std::string& damage) {
        piece_.IsLast = true;
        piece_.Result = result;
        piece_.Damage = damage;
        return feed_.Put(std::move(piece_));
    }

private:
    // A piece's room, no more than the record still needs: the record's size
    // bounds what a stream may expand to.
    void Reserve() { piece_.Bytes.reserve(static_cast<std::size_t>(std::min<int64_t>(left_, kPieceBytes))); }

    TDecodeAheadFeed& feed_;
    int64_t left_;
    TPiece piece_;
};

TDecodeAheadFeed::TDecodeAheadFeed(TArchiveReader& reader, TRecordChoice choice, int cores)
    : source_(reader, std::move(choice)) {
    for (int k = 2; k < cores; ++k) decoders_.emplace_back(&TDecodeAheadFeed::DecoderLoop, this);
    reading_ = std::thread([this] {
        Work();
        Finish();
    });
}

TDecodeAheadFeed::~TDecodeAheadFeed() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    waiting_.notify_all();
    reading_.join();
    for (std::thread& decoder : decoders_) decoder.join();
}

void TDecodeAheadFeed::Work() {
    for (;;) {
        TPiece piece;
        piece.IsItem = true;
        source_.Next(piece.Item);
        const FeedStatus status = piece.Item.Status;
        const TArchiveRecord record = piece.Item.Record;
        std::vector<char> spare;
        if (!Put(std::move(piece), &spare)) return;
        if (status == FeedStatus::Lost) continue;
        if (status != FeedStatus::File) return;
        if (IsJob(record)) {
            if (!PutJob(record, std::move(spare))) return;
            continue;
        }
        TQueueSink sink(*this, record.Size, std::move(spare));
        ContentResult result = source_.Content(sink);
        if (!sink.Finish(result, result == ContentResult::Damaged ? source_.Damage() : std::string())) return;
        if (result != ContentResult::Ok && result != ContentResult::CorruptStream) return;
    }
}

bool TDecodeAheadFeed::PutJob(const TArchiveRecord& record, std::vector<char> buffer) {
    auto job = std::make_shared<TJob>();
    job->Record = record;
    job->Data = std::move(buffer);
    job->DataWhole = source_.TakeData(job->Data);
    bool goesOn = true;
    if (!job->DataWhole) {
        // A read failed inside the data (a file cut short fails at the
        // record's head). The record reader expands what there is at once and
        // ends it as the archive feed would: a stream that ends before the
        // failure leaves the rest of the data to be passed over.
        Expand(*job, readingDecoder_);
        const bool endedBefore = job->Result == ContentResult::Ok || job->Result == ContentResult::CorruptStream;
        if (endedBefore && !source_.SkipRest()) job->Result = ContentResult::Damaged;
        if (job->Result == ContentResult::Damaged) job->Damage = source_.Damage();
        goesOn = job->Result == ContentResult::Ok || job->Result == ContentResult::CorruptStream;
        job->Progress = TJob::State::Done;
    }
    TPiece piece;
    piece.Job = std::move(job);
    return Put(std::move(piece)) && goesOn;
}

void TDecodeAheadFeed::Finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    ready_.notify_one();
}

bool TDecodeAheadFeed::Put(TPiece piece, std::vector<char>* spare) {
    std::unique_lock lock(mutex_);
    while (queued_ >= kWindowBytes && !stopping_) {
        if (TJob* job = ClaimWaiting()) {
            ExpandClaimed(*job, readingDecoder_, lock);
        } else {
            room_.wait(lock, [this] { return stopping_ || queued_ <= kWindowBytes / 2; });
        }
    }
    if (stopping_) return false;
    piece.Cost = piece.Bytes.size() + kEntryBytes;
    if (piece.Job) {
        piece.Cost += piece.Job->Data.size() + static_cast<std::size_t>(std::max(piece.Job->Record.Size, 0));
        piece.Cost = std::max(piece.Cost, kJobCost);
    }
    queued_ += piece.Cost;
    // A job is claimable as soon as the caller can see it.
    if (piece.Job) {
        jobs_.push_back(piece.Job);
        waiting_.notify_one();
    }
    queue_.push_back(std::move(piece));
    if (spare) *spare = TakeSpare();
    if (queued_ >= kBatchBytes) ready_.notify_one();
    return true;
}

TDecodeAheadFeed::TPiece TDecodeAheadFeed::Take() {
    std::unique_lock lock(mutex_);
    GiveBack(std::move(spent_));
    spent_ = {};
    if (queue_.empty()) ready_.wait(lock, [this] { return queued_ >= kBatchBytes || (finished_ && !queue_.empty()); });
    TPiece piece = std::move(queue_.front());
    queue_.pop_front();
    const bool wasOverHalf = queued_ > kWindowBytes / 2;
    queued_ -= piece.Cost;
    if (wasOverHalf && queued_ <= kWindowBytes / 2) room_.notify_one();
    return piece;
}

TDecodeAheadFeed::TJob* TDecodeAheadFeed::ClaimWaiting() {
    while (!jobs_.empty()) {
        std::shared_ptr<TJob> job = std::move(jobs_.front());
        jobs_.pop_front();
        if (job->Progress == TJob::State::Waiting) {
            job->Progress = TJob::State::Expanding;
            job->Content = TakeSpare();
            // The queue holds the job until the caller has written it.
            return job.get();
        }
    }
    return nullptr;
}

void TDecodeAheadFeed::ExpandClaimed(TJob& job, LZSHDecoder& decoder, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    Expand(job, decoder);
    lock.lock();
    GiveBack(std::move(job.Data));
    job.Progress = TJob::State::Done;
    expanded_.notify_all();
}

void TDecodeAheadFeed::Expand(TJob& job, LZSHDecoder& decoder) {
    job.Content.reserve(static_cast<std::size_t>(std::max(job.Record.Size, 0)));
    TJobDataReader data(job.Data, job.DataWhole);
    TJobSink sink(job.Content, stopping_);
    job.Result = ExpandRecord(decoder, data, job.Record, sink);
}

std::vector<char> TDecodeAheadFeed::TakeSpare() {
    if (spare_.empty()) return {};
    std::vector<char> buffer = std::move(spare_.back());
    spare_.pop_back();
    spareBytes_ -= buffer.capacity();
    buffer.clear();
    return buffer;
}

void TDecodeAheadFeed::GiveBack(std::vector<char> buffer) {
    if (buffer.capacity() == 0 || spareBytes_ + buffer.capacity() > kSpareBytes) return;
    spareBytes_ += buffer.capacity();
    spare_.push_back(std::move(buffer));
}

void TDecodeAheadFeed::DecoderLoop() {
    LZSHDecoder decoder;
    std::unique_lock lock(mutex_);
    for (;;) {
        TJob* job = nullptr;
        waiting_.wait(lock, [&] { return stopping_ || (job = ClaimWaiting()) != nullptr; });
        if (!job) return;
        ExpandClaimed(*job, decoder, lock);
    }
}

void TDecodeAheadFeed::Next(TFeedItem& item) {
    TPiece piece = Take();
    item = std::move(piece.Item);
    size_ = item.Record.Size;
}

ContentResult TDecodeAheadFeed::Content(TContentSink& sink) {
    int64_t done = 0;
    for (;;) {
        TPiece piece = Take();
        if (piece.Job) return WriteJob(*piece.Job, sink);
        if (!piece.Bytes.empty()) {
            if (!sink.Write(piece.Bytes)) return ContentResult::WriteFailed;
            done += static_cast<int64_t>(piece.Bytes.size());
            spent_ = std::move(piece.Bytes);
            if (sink.Cancelled(done, size_)) return ContentResult::Cancelled;
        }
        if (piece.IsLast) {
            damage_ = std::move(piece.Damage);
            return piece.Result;
        }
    }
}

ContentResult TDecodeAheadFeed::WriteJob(TJob& job, TContentSink& sink) {
    {
        // Rather than wait for this job, expand the next ones that wait.
        std::unique_lock lock(mutex_);
        while (job.Progress != TJob::State::Done) {
            if (TJob* other = ClaimWaiting()) {
                ExpandClaimed(*other, callerDecoder_, lock);
            } else {
                expanded_.wait(lock, [&] { return job.Progress == TJob::State::Done; });
            }
        }
    }
    // In pieces, as the content of a record read on would come.
    const std::span<const char> content(job.Content);
    int64_t done = 0;
    for (std::size_t at = 0; at < content.size(); at += kPieceBytes) {
        const std::span<const char> piece = content.subspan(at, std::min(kPieceBytes, content.size() - at));
        if (!sink.Write(piece)) return ContentResult::WriteFailed;
        done += static_cast<int64_t>(piece.size());
        if (sink.Cancelled(done, size_)) return ContentResult::Cancelled;
    }
    damage_ = job.Damage;
    spent_ = std::move(job.Content);
    return job.Result;
}
