// The run an earlier backup of the same source left, read for files that
// have not changed since. A packed stream depends on nothing but its file's
// bytes and the compression type, so a record whose data expands to exactly
// the bytes a file holds now, and whose stream also holds what the encoder
// writes where expanding ignores the bits (after the end marker, and the
// one-bit code of a lone symbol), with no byte after it, is the record a
// fresh run would write: its data can be copied instead of packing the file
// again.
//
// A run past the volume limit left several archives (RunVolumes.h); records
// never span them, so each record is found in one volume and named by its
// number and its offset there. The first volume is opened at once; the
// others are looked for only where its trailer says there are any, and each
// is opened when a record is first wanted from it, so an earlier run of one
// archive costs what it always did.
//
// Which records may stand in for a file under a type: one packed with that
// type, or one stored where the run holds a record packed with that type in
// any of its volumes (so the file was stored because packing did not make it
// smaller: a run packs every volume under its one type, and a volume may by
// chance hold only files that did not shrink). The caller still proves the
// record (RecordStandsIn) before it copies anything: where the volume's
// checksum trailer hashes each record's data, hashing the file and the data
// proves it; elsewhere the data is expanded and compared with the file byte
// for byte.
//
// The earlier run is only ever a shortcut: a first volume that cannot be
// opened gives no records; a later one that is missing, another run's or
// unreadable gives none of its own; a volume damaged anywhere in its record
// heads gives none of them by name (a record its trailer lists still stands
// in where its hashes prove it), and a record whose data is damaged simply
// does not match.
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
    uint32_t Volume = 1;  // of the earlier run, 1 for the first
    int64_t DataOffset = 0;
    int32_t DataLength = 0;
    uint8_t Method = 0;
    // The record's content and data hashes, when the trailer holds both.
    std::optional<TTrailerEntry> Checksums;
};

class TPreviousArchive {
public:
    // False when the run's first volume cannot be opened. Its checksum
    // trailer is read now, the record heads of the run only once a record is
    // looked for by name.
    bool Open(const std::filesystem::path& firstVolume);

    // The record that may stand in for a file of this archive name and
    // recorded size under compression type `type` (0 to 4), in any volume,
    // or none.
    const TPreviousRecord* Find(const std::string& name, int32_t size, int type);
    // The same for the record at `offset` in volume `volume`, which that
    // volume's checksum trailer must list with both its hashes, without
    // reading the heads of the others: for a file whose record is known from
    // an earlier run.
    std::optional<TPreviousRecord> RecordAt(uint32_t volume, int64_t offset, const std::string& name, int32_t size,
                                            int type);
    // Whether the checksum trailer of volume `volume` lists every record with
    // both hashes, so that RecordAt can answer there at all.
    bool HashesData(uint32_t volume);

    // The record's data; false when its volume can no longer be read there.
    // Here and below, the record is one that Find or RecordAt gave.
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
    struct TVolume {
        std::filesystem::path Path;
        bool Readable = false;  // the run's, as far as its trailer tells (RunVolumes.h)
        bool Opened = false;    // tried: Source is set when it could be opened
        std::unique_ptr<TByteSource> Source = nullptr;
        TTrailer Trailer = {};
        int64_t RecordsEnd = 0;
    };

    // Files come in the order of the walk that wrote the run, so the records
    // they need mostly follow each other: data is read through a window of
    // one volume, one read for many records.
    static constexpr int32_t kWindowBytes = 256 << 10;
    // Volume `number`, opened at the first call; none when the run has no
    // readable volume of that number or it cannot be opened.
    TVolume* OpenVolume(uint32_t number);
    static bool HashesData(const TVolume& volume);
    bool Windowed(const TPreviousRecord& record) const;
    void ReadHeads();
    // The record heads of one volume; none of them when any is damaged.
    void ReadVolumeHeads(uint32_t number, const TVolume& volume);
    bool MayStandIn(const TPreviousRecord& record, int32_t size, int type) const;
    // Reads the window from `offset` of an opened volume; false when nothing could be read there.
    bool MoveWindow(uint32_t volume, int64_t offset);
    // The source of the record's volume, open since the record was found.
    TByteSource& SourceOf(const TPreviousRecord& record);

    std::vector<TVolume> volumes_;  // by number, 1 first
    std::vector<char> window_;
    std::unique_ptr<char[]> piece_;  // for records read past the window
    uint32_t windowVolume_ = 0;      // the volume the window lies in, 0 for none
    int64_t windowStart_ = 0;
    TContentHasher dataHasher_;                       // one for all records: its state is large
    std::unordered_map<std::string, Entry> records_;  // once the heads are read
    bool headsRead_ = false;
    bool packedWith_[5] = {};  // by method: whether a record of the run seen so far was packed with it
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
