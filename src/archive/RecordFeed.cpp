/*
 * Walks an archive's records in order and hands each chosen one to the caller, with its content
 * pushed into a sink. Next reads a record head and leaves the reader at that record's data;
 * Content or TakeData then draws blocks from the same reader, so the calls must follow the order
 * of the records. Stored data goes to the sink block by block, while packed data passes through
 * the decoder between two small adapters, one pulling from the reader and one pushing to the sink.
 */
#include "archive/RecordFeed.h"

#include <algorithm>
#include <cstring>

#include "util/MatchMask.h"

namespace {

// The current record's data, straight out of the archive reader's buffer.
class TRecordDataReader : public LZSHReader {
public:
    explicit TRecordDataReader(TArchiveReader& reader) : reader_(reader) {}

    std::ptrdiff_t Read(uint8_t* buffer, std::size_t size) override {
        // A new block is fetched only once the last is used up: a 10-byte block read 4 bytes at a
        // time gives 4, 4 and 2. An empty block marks the end of the data and makes this return 0,
        // apart from -1 for a failed read.
        if (pending_.empty() && !reader_.NextDataBlock(pending_)) return -1;
        std::size_t count = std::min(size, pending_.size());
        std::memcpy(buffer, pending_.data(), count);
        pending_ = pending_.subspan(count);
        return static_cast<std::ptrdiff_t>(count);
    }

private:
    TArchiveReader& reader_;
    std::span<const char> pending_;
};

class TSinkWriter : public LZSHWriter {
public:
    explicit TSinkWriter(TContentSink& sink) : sink_(sink) {}
    bool Write(const uint8_t* data, std::size_t size) override {
        return sink_.Write({reinterpret_cast<const char*>(data), size});
    }

private:
    TContentSink& sink_;
};

}  // namespace

bool TRecordChoice::Takes(const std::string& archiveName) const {
    // Both filters must agree. A null Names restricts nothing, but a set that is empty takes no
    // record.
    return (Masks.empty() || MatchPathOrMaskList(archiveName, Masks)) && (!Names || Names->contains(archiveName));
}

TArchiveFeed::TArchiveFeed(TArchiveReader& reader, TRecordChoice choice)
    : reader_(reader), choice_(std::move(choice)) {}

void TArchiveFeed::Next(TFeedItem& item) {
    auto damaged = [&] {
        item.Status = FeedStatus::Damaged;
        item.Problem = reader_.Damage();
    };
    for (;;) {
        // The reset also gives the End status, which the return below relies on.
        item = TFeedItem();
        ReadStatus status = reader_.Next(item.Record);
        if (status == ReadStatus::End) return;
        if (status == ReadStatus::Damaged && !reader_.Skippable()) return damaged();
        // Names are checked before the choice, so a bad name stops the feed even on a record the
        // masks would leave out.
        auto parts = SplitArchiveName(item.Record.Name);
        if (!parts) {
            item.Status = FeedStatus::BadName;
            return;
        }
        if (!choice_.Takes(item.Record.Name)) {
            if (!reader_.SkipData()) return damaged();
            continue;
        }
        if (status == ReadStatus::Damaged) {
            std::string problem = reader_.Problem();
            if (!reader_.SkipData()) return damaged();
            item.Status = FeedStatus::Lost;
            item.Problem = std::move(problem);
            return;
        }
        item.Status = FeedStatus::File;
        item.Parts = std::move(*parts);
        // Content and TakeData work from this copy, whatever the caller does with the item.
        record_ = item.Record;
        return;
    }
}

ContentResult TArchiveFeed::Content(TContentSink& sink) {
    ContentResult result = record_.Method == kStoredMethod ? StoredContent(sink) : PackedContent(sink);
    // The data length, not what a decoder consumed, decides where the next
    // record starts.
    bool goesOn = result == ContentResult::Ok || result == ContentResult::CorruptStream;
    if (goesOn && !reader_.SkipData()) return ContentResult::Damaged;
    return result;
}

ContentResult TArchiveFeed::StoredContent(TContentSink& sink) {
    int64_t done = 0;
    for (;;) {
        std::span<const char> block;
        if (!reader_.NextDataBlock(block)) return ContentResult::Damaged;
        if (block.empty()) return ContentResult::Ok;
        if (!sink.Write(block)) return ContentResult::WriteFailed;
        done += static_cast<int64_t>(block.size());
        // Asked after the write: blocks of 60 and 40 bytes report 60 and 100 of 100, and a cancel
        // at the last still gives Cancelled.
        if (sink.Cancelled(done, record_.DataLength)) return ContentResult::Cancelled;
    }
}

ContentResult TArchiveFeed::PackedContent(TContentSink& sink) {
    TRecordDataReader input(reader_);
    return ExpandRecord(decoder_, input, record_, sink);
}

bool TArchiveFeed::TakeData(std::vector<char>& data) {
    data.clear();
    // A negative length cast to size_t would become a huge reservation.
    data.reserve(static_cast<std::size_t>(std::max(record_.DataLength, 0)));
    for (;;) {
        std::span<const char> block;
        if (!reader_.NextDataBlock(block)) return false;
        if (block.empty()) return true;
        data.insert(data.end(), block.begin(), block.end());
    }
}

ContentResult ExpandRecord(LZSHDecoder& decoder, LZSHReader& data, const TArchiveRecord& record, TContentSink& sink) {
    TSinkWriter output(sink);
    LZSHJob job;
    job.inputLength = record.DataLength;
    job.outputSize = record.Size;
    // Progress counts packed bytes, so the total is DataLength, not Size.
    job.progress = [&](int64_t consumed) { return sink.Cancelled(consumed, record.DataLength); };
    switch (decoder.Decode(output, data, job)) {
        case LZSHStatus::Ok:
            return ContentResult::Ok;
        case LZSHStatus::Cancelled:
            return ContentResult::Cancelled;
        case LZSHStatus::WriteFailed:
            return ContentResult::WriteFailed;
        case LZSHStatus::ReadFailed:  // the archive itself ends inside the data
            return ContentResult::Damaged;
        default:
            return ContentResult::CorruptStream;
    }
}
