// What a restore or a verify takes from an archive, one file at a time: the
// record, its name split for the target, and its content expanded. A feed
// passes over the records the masks leave out, and over a record whose own
// fields are damaged while its data length still leads to the next one; that
// record is handed over as lost, so the caller can name it.
//
// The archive feed reads on the caller's thread. The decode-ahead feed
// (DecodeAheadFeed.h) runs an archive feed on a second thread, so both yield
// the same items, bytes and results in the same order; everything a feed
// gives the caller is plain data, and a feed never reaches the caller's
// window.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "archive/ArchiveNames.h"
#include "archive/ArchiveStream.h"
#include "codec/LZSHDecoder.h"

enum class FeedStatus {
    File,     // a record to restore: Record and Parts
    Lost,     // a record passed over by its data length: Record and, in Problem, why
    BadName,  // a name that would leave the target or is not valid: Record
    Damaged,  // the archive cannot be read on: Problem holds the reader's damage text
    End,      // the end byte, where it belongs
};

struct TFeedItem {
    FeedStatus Status = FeedStatus::End;
    TArchiveRecord Record;
    TNameParts Parts;
    std::string Problem;
};

// How the content of a File ended. CorruptStream: a packed stream that does
// not decode to its record's size; the feed has gone on by the data length.
enum class ContentResult { Ok, Cancelled, Damaged, WriteFailed, CorruptStream };

// Where the content goes.
class TContentSink {
public:
    virtual ~TContentSink() = default;
    // False when the bytes could not be written; the content stops there.
    virtual bool Write(std::span<const char> bytes) = 0;
    // Asked between pieces with the share done so far; true stops the content
    // as cancelled.
    virtual bool Cancelled(int64_t done, int64_t total) = 0;
};

class TRecordFeed {
public:
    virtual ~TRecordFeed() = default;
    // Not to be called again after BadName, Damaged or End.
    virtual void Next(TFeedItem& item) = 0;
    // The content of the last File, before the next call to Next; on Damaged,
    // Damage says what broke.
    virtual ContentResult Content(TContentSink& sink) = 0;
    virtual const std::string& Damage() const = 0;
};

// The records a restore or verify takes: those the masks and paths take
// (MatchPathOrMaskList; every record when empty) and, where Names is set,
// only those of its archive names (names may hold ';' and ',').
struct TRecordChoice {
    std::string Masks;
    std::shared_ptr<const std::unordered_set<std::string>> Names;
    bool Takes(const std::string& archiveName) const;
};

// Reads the archive on the caller's thread.
class TArchiveFeed : public TRecordFeed {
public:
    TArchiveFeed(TArchiveReader& reader, TRecordChoice choice);

    void Next(TFeedItem& item) override;
    ContentResult Content(TContentSink& sink) override;
    const std::string& Damage() const override { return reader_.Damage(); }

    // The last File's data whole, in place of Content, to be expanded
    // elsewhere (ExpandRecord); false when a read fails inside it (Damage
    // says why), `data` holding what there was. Then SkipRest passes over
    // the rest, as Content does after a stream that ends early.
    bool TakeData(std::vector<char>& data);
    bool SkipRest() { return reader_.SkipData(); }

private:
    ContentResult StoredContent(TContentSink& sink);
    ContentResult PackedContent(TContentSink& sink);

    TArchiveReader& reader_;
    TRecordChoice choice_;
    TArchiveRecord record_;  // of the last File
    LZSHDecoder decoder_;
};

// Expands a record's packed data from `data` into `sink`: Damaged when
// `data` fails to read (the archive ends inside the record), CorruptStream
// when the stream does not expand to the record's size.
ContentResult ExpandRecord(LZSHDecoder& decoder, LZSHReader& data, const TArchiveRecord& record, TContentSink& sink);
