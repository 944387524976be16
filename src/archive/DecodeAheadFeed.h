// A record feed that reads and expands the archive on a second thread while
// the caller writes the file before. An archive feed runs there and hands all
// it yields (items, content in pieces, results) through a queue whose bytes
// are bounded, so a large record streams through piece by piece and memory
// stays small whatever the archive holds. The caller thus sees exactly what
// the archive feed would give it, in the same order, with the caller's own
// checks (progress, cancel, failures) still made on the caller's thread.
//
// The second thread touches only the reader and the queue. When the caller
// stops early (a cancel, a failure) the feed's destruction stops that thread
// and waits for it; whatever it had read ahead is dropped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/RecordFeed.h"

class TDecodeAheadFeed : public TRecordFeed {
public:
    // The reader must outlive the feed and is the second thread's alone until then.
    TDecodeAheadFeed(TArchiveReader& reader, std::string masks);
    ~TDecodeAheadFeed() override;
    TDecodeAheadFeed(const TDecodeAheadFeed&) = delete;
    TDecodeAheadFeed& operator=(const TDecodeAheadFeed&) = delete;

    void Next(TFeedItem& item) override;
    ContentResult Content(TContentSink& sink) override;
    const std::string& Damage() const override { return damage_; }

    // The most content bytes in the queue at once, and the size of a piece.
    static constexpr std::size_t kWindowBytes = 4 << 20;
    static constexpr std::size_t kPieceBytes = 256 << 10;

private:
    class TQueueSink;

    // One entry of the queue: an item, or a piece of content, the last of
    // which carries the content's result.
    struct TPiece {
        bool IsItem = false;
        bool IsLast = false;
        TFeedItem Item;
        std::vector<char> Bytes;
        ContentResult Result = ContentResult::Ok;
        std::string Damage;
    };

    void Work();
    // Lets the caller take the last pieces, however few.
    void Finish();
    // Waits for room; false once the feed is stopping. `spare`, when given,
    // receives an empty used buffer for the next content, if one is kept.
    bool Put(TPiece piece, std::vector<char>* spare = nullptr);
    // Also gives the last content buffer back.
    TPiece Take();
    static std::size_t Weight(const TPiece& piece);

    TArchiveFeed source_;  // the second thread's
    int64_t size_ = 0;     // of the last File, for progress
    std::string damage_;

    std::mutex mutex_;
    std::condition_variable ready_;  // pieces enough to be worth waking for
    std::condition_variable room_;   // the queue is half empty, or the feed stops
    std::deque<TPiece> queue_;
    std::vector<std::vector<char>> spare_;  // content buffers written and given back
    std::vector<char> spent_;               // the caller's: the last piece's bytes, written
    std::size_t queued_ = 0;              // Weight of the queue
    bool finished_ = false;               // the second thread has put its last piece
    std::atomic<bool> stopping_ = false;  // also read by the second thread's cancel checks
    std::thread worker_;                  // last: it starts once everything above is there
};
