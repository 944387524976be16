#include "archive/DecodeAheadFeed.h"

#include <algorithm>
#include <utility>

namespace {

// What an entry of the queue costs besides its content bytes, so a run of
// empty files cannot pile up without bound either.
constexpr std::size_t kEntryBytes = 1024;
// Waking a thread costs more than handing over a small file: the caller,
// once it has run out, waits for this much, and a full queue is let half
// empty before the second thread goes on.
constexpr std::size_t kBatchBytes = 1 << 20;
// Content buffers go back to the second thread once written, so pieces are
// not allocated on one thread and freed on the other (which makes the two
// contend for the allocator's lock and page in fresh memory all the time).
// This many are kept, at most a piece's size each.
constexpr std::size_t kSpareBuffers = 16;

}  // namespace

// Gathers a record's content into pieces for the queue, on the second thread.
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

TDecodeAheadFeed::TDecodeAheadFeed(TArchiveReader& reader, std::string masks)
    : source_(reader, std::move(masks)), worker_([this] {
          Work();
          Finish();
      }) {}

TDecodeAheadFeed::~TDecodeAheadFeed() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    worker_.join();
}

void TDecodeAheadFeed::Work() {
    for (;;) {
        TPiece piece;
        piece.IsItem = true;
        source_.Next(piece.Item);
        const FeedStatus status = piece.Item.Status;
        const int64_t size = piece.Item.Record.Size;
        std::vector<char> spare;
        if (!Put(std::move(piece), &spare)) return;
        if (status == FeedStatus::Lost) continue;
        if (status != FeedStatus::File) return;
        TQueueSink sink(*this, size, std::move(spare));
        ContentResult result = source_.Content(sink);
        if (!sink.Finish(result, result == ContentResult::Damaged ? source_.Damage() : std::string())) return;
        if (result != ContentResult::Ok && result != ContentResult::CorruptStream) return;
    }
}

void TDecodeAheadFeed::Finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    ready_.notify_one();
}

std::size_t TDecodeAheadFeed::Weight(const TPiece& piece) { return piece.Bytes.size() + kEntryBytes; }

bool TDecodeAheadFeed::Put(TPiece piece, std::vector<char>* spare) {
    std::unique_lock lock(mutex_);
    if (queued_ >= kWindowBytes) room_.wait(lock, [this] { return stopping_ || queued_ <= kWindowBytes / 2; });
    if (stopping_) return false;
    queued_ += Weight(piece);
    queue_.push_back(std::move(piece));
    if (spare && !spare_.empty()) {
        *spare = std::move(spare_.back());
        spare_.pop_back();
        spare->clear();
    }
    if (queued_ >= kBatchBytes) ready_.notify_one();
    return true;
}

TDecodeAheadFeed::TPiece TDecodeAheadFeed::Take() {
    std::unique_lock lock(mutex_);
    if (spent_.capacity() > 0 && spare_.size() < kSpareBuffers) spare_.push_back(std::move(spent_));
    spent_ = {};
    if (queue_.empty()) ready_.wait(lock, [this] { return queued_ >= kBatchBytes || (finished_ && !queue_.empty()); });
    TPiece piece = std::move(queue_.front());
    queue_.pop_front();
    const bool wasOverHalf = queued_ > kWindowBytes / 2;
    queued_ -= Weight(piece);
    if (wasOverHalf && queued_ <= kWindowBytes / 2) room_.notify_one();
    return piece;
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
