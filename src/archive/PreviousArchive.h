// The archive an earlier backup of the same source left, read for files that
// have not changed since. A packed stream depends on nothing but its file's
// bytes and the compression type, so a record whose data expands to exactly
// the bytes a file holds now, and whose stream also holds what the encoder
// writes where expanding ignores the bits (after the end marker, and the
// one-bit code of a lone symbol), with no byte after it, is the record a
// fresh run would write: its data can be copied instead of packing the file
// again.
//
// Which records may stand in for a file under a type: one packed with that
// type, or one stored where the archive holds a record packed with that type
// (so the file was stored because packing did not make it smaller). The
// caller still proves the record (RecordStandsIn) before it copies anything:
// where the archive's checksum trailer hashes each record's data, hashing
// the file and the data proves it; elsewhere the data is expanded and
// compared with the file byte for byte.
//
// The earlier archive is only ever a shortcut: one that cannot be opened
// gives no records, one damaged anywhere in its record heads none by name
// (a record its trailer lists still stands in where its hashes prove it), and
// a record whose data is damaged simply does not match.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/ByteStream.h"
#include "archive/ChecksumTrailer.h"
#include "codec/LZSHStream.h"

class TLZSHCompressor;

struct TPreviousRecord {
    int64_t DataOffset = 0;
    int32_t DataLength = 0;
    uint8_t Method = 0;
    // The record's content and data hashes, when the trailer holds both.
    std::optional<TTrailerEntry> Checksums;
};

class TPreviousArchive {
public:
    // False when the archive cannot be opened. Its checksum trailer is read
    // now, its record heads only once a record is looked for by name.
    bool Open(const std::filesystem::path& path);

    // The record that may stand in for a file of this archive name and
    // recorded size under compression type `type` (0 to 4), or none; none at
    // all when any record head of the archive is damaged.
    const TPreviousRecord* Find(const std::string& name, int32_t size, int type);
    // The same for the record at `offset`, which the checksum trailer must
    // list with both its hashes, without reading the heads of the others: for
    // a file whose record is known from an earlier run.
    std::optional<TPreviousRecord> RecordAt(int64_t offset, const std::string& name, int32_t size, int type);
    // Whether the checksum trailer lists every record with both hashes, so
    // that RecordAt can answer at all.
    bool HashesData() const;

    // The record's data; false when the archive can no longer be read there.
    bool ReadData(const TPreviousRecord& record, std::vector<char>& data);
    // The same in pieces, each valid during its call, straight from the
    // window where the record lies in it.
    bool ForEachDataPiece(const TPreviousRecord& record, const std::function<void(std::span<const char>)>& consume);
    // Whether the record's data hash as its Checksums say (it must have them).
    bool DataProven(const TPreviousRecord& record);
    // The record's data as a stream, for files too large to hold.
    std::unique_ptr<LZSHReader> DataReader(const TPreviousRecord& record);

private:
    struct Entry {
        int32_t Size = 0;
        TPreviousRecord Record;
    };

    // Files come in the order of the walk that wrote the archive, so the
    // records they need mostly follow each other: data is read through a
    // window of the archive, one read for many records.
    static constexpr int32_t kWindowBytes = 256 << 10;
    bool Windowed(const TPreviousRecord& record) const;
    void ReadHeads();
    bool MayStandIn(const TPreviousRecord& record, int32_t size, int type) const;
    // Reads the window from `offset`; false when nothing could be read there.
    bool MoveWindow(int64_t offset);

    std::filesystem::path path_;
    std::unique_ptr<TByteSource> source_;
    TTrailer trailer_;
    int64_t recordsEnd_ = 0;
    std::vector<char> window_;
    std::unique_ptr<char[]> piece_;  // for records read past the window
    int64_t windowStart_ = 0;
    TContentHasher dataHasher_;                       // one for all records: its state is large
    std::unordered_map<std::string, Entry> records_;  // once the heads are read
    bool headsRead_ = false;
    bool packedWith_[5] = {};  // by method: whether a record seen so far was packed with it
};

// True when the record's data (`data`, the record's DataLength bytes) may be
// copied for a file whose `size` bytes `content` yields: with checksums, when
// the content and the data hash to them; without, when the data expand to
// exactly the content and, packed, are the stream the encoder writes for it
// (reading no further than the first difference). Every data byte read goes
// on to `copy`, which then holds the whole data. `codec` expands packed data;
// `progress` counts data bytes and may cancel, which gives false.
bool RecordStandsIn(const TPreviousRecord& record, LZSHReader& data, LZSHReader& content, int32_t size,
                    TLZSHCompressor& codec, const LZSHProgress& progress, LZSHWriter& copy);
