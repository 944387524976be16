// A record feed that reads and expands the archive on other threads while
// the caller writes the files before. A reading thread runs an archive feed
// and hands all it yields (items, content in pieces, results) through a queue
// whose bytes are bounded, so memory stays small whatever the archive holds.
// The caller thus sees exactly what the archive feed would give it, in the
// same order, with the caller's own checks (progress, cancel, failures) still
// made on the caller's thread.
//
// Packed records up to kJobBytes are not expanded by the reading thread as it
// goes: it queues their data as a job, and any thread expands it, since each
// stream stands alone. The reading thread expands jobs once the queue is
// full, the caller while the job it is to write next is not done yet, and a
// thread of its own for each core beyond two. Larger and stored records
// stream through the reading thread piece by piece.
//
// The threads touch only the reader (the reading thread), the queue and the
// jobs. When the caller stops early (a cancel, a failure) the feed's
// destruction stops them and waits for them; whatever was read ahead is
// dropped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/RecordFeed.h"

class TDecodeAheadFeed : public TRecordFeed {
public:
    // The reader must outlive the feed and is the reading thread's alone
    // until then. `cores`: those to expand on, the caller's included.
    TDecodeAheadFeed(TArchiveReader& reader, TRecordChoice choice, int cores);
    ~TDecodeAheadFeed() override;
    TDecodeAheadFeed(const TDecodeAheadFeed&) = delete;
    TDecodeAheadFeed& operator=(const TDecodeAheadFeed&) = delete;

    void Next(TFeedItem& item) override;
    ContentResult Content(TContentSink& sink) override;
    const std::string& Damage() const override { return damage_; }

    // The most bytes in the queue at once, and the size of a piece.
    static constexpr std::size_t kWindowBytes = 4 << 20;
    static constexpr std::size_t kPieceBytes = 256 << 10;
    // Packed records whose data and size are at most this are expanded as jobs.
    static constexpr int32_t kJobBytes = 1 << 20;

private:
    class TQueueSink;

    // A packed record's data, expanded by whichever thread claims it.
    struct TJob {
        enum class State { Waiting, Expanding, Done };
        TArchiveRecord Record;
        std::vector<char> Data;
        bool DataWhole = true;  // false: a read failed inside the data
        std::vector<char> Content;
        ContentResult Result = ContentResult::Ok;
        std::string Damage;
        State Progress = State::Waiting;  // guarded by the feed's mutex
    };

    // One entry of the queue: an item, a piece of content (the last of which
    // carries the content's result), or a job standing for the whole content.
    struct TPiece {
        bool IsItem = false;
        bool IsLast = false;
        TFeedItem Item;
        std::vector<char> Bytes;
        ContentResult Result = ContentResult::Ok;
        std::string Damage;
        std::shared_ptr<TJob> Job;
        std::size_t Cost = 0;  // what it adds to the queue's bytes, set by Put
    };

    void Work();
    // Queues the record's data as a job; false once the feed is stopping.
    bool PutJob(const TArchiveRecord& record, std::vector<char> buffer);
    // Lets the caller take the last pieces, however few.
    void Finish();
    // Waits for room, expanding waiting jobs meanwhile; false once the feed
    // is stopping. `spare`, when given, receives an empty used buffer for the
    // next content, if one is kept.
    bool Put(TPiece piece, std::vector<char>* spare = nullptr);
    // Also gives the last content buffer back.
    TPiece Take();
    // The oldest waiting job, now Expanding; null when none. Needs the lock.
    TJob* ClaimWaiting();
    // Expands a claimed job without the lock, and marks it Done.
    void ExpandClaimed(TJob& job, LZSHDecoder& decoder, std::unique_lock<std::mutex>& lock);
    void Expand(TJob& job, LZSHDecoder& decoder);
    void DecoderLoop();
    // A kept buffer, empty, or a new one; and one to keep. Need the lock.
    std::vector<char> TakeSpare();
    void GiveBack(std::vector<char> buffer);
    ContentResult WriteJob(TJob& job, TContentSink& sink);

    TArchiveFeed source_;  // the reading thread's
    int64_t size_ = 0;     // of the last File, for progress
    std::string damage_;
    LZSHDecoder readingDecoder_;  // for the jobs the reading thread expands
    LZSHDecoder callerDecoder_;   // and for those the caller does

    std::mutex mutex_;
    std::condition_variable ready_;     // pieces enough to be worth waking for
    std::condition_variable room_;      // the queue is half empty, or the feed stops
    std::condition_variable waiting_;   // a job waits to be expanded, or the feed stops
    std::condition_variable expanded_;  // a job is done
    std::deque<TPiece> queue_;
    std::deque<std::shared_ptr<TJob>> jobs_;  // not yet claimed, oldest first (claimed ones are skipped)
    std::size_t queued_ = 0;                  // the Cost of the queue
    std::vector<std::vector<char>> spare_;    // buffers done with, kept for reuse
    std::size_t spareBytes_ = 0;              // their capacity
    std::vector<char> spent_;                 // the caller's: the last piece's bytes, written
    bool finished_ = false;                   // the reading thread has put its last piece
    std::atomic<bool> stopping_ = false;      // also read by the expanding threads' cancel checks
    std::vector<std::thread> decoders_;
    std::thread reading_;  // last: it starts once everything above is there
};
