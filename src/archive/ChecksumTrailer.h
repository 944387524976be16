// The checksum trailer: what this program writes after an archive's end byte
// so that every file's content can be proven, where no reader of the format
// ever looks. The records and the end byte stay exactly what the format says.
//
// Layout, little-endian:
//   magic "SORVANE-SUMS" (12 bytes), version (u32, 2), count (u32),
//   count entries of { record offset (u64), XXH3-128 of the file's content as
//   restored, the bytes of its recorded size (low u64, high u64), XXH3-128 of
//   the record's data as it stands in the archive, seeded with the record's
//   method (low u64, high u64) },
//   XXH3-128 of every trailer byte before it (low u64, high u64),
//   the trailer's whole length (u64).
// The last field finds the trailer from the end of the file. The trailer is
// outside input: it is read whole only when its length fits the file, its
// count fits that length and the records before it, and its hash matches.
//
// The content hash proves what a restore gives. The data hash proves the
// record's bytes themselves, which the content cannot: a packed stream may
// differ where expanding ignores the bits and still give the same content.
// With both, a later backup can copy a record for an unchanged file by
// hashing instead of expanding it, and still copy only what was written.
// A stored record's data is its content, so its data hash is its content
// hash (the seed of the stored method is 0). Version 1, written before the
// data hash, has entries of offset and content hash only; it is still read.
//
// Version 3 is written only into the volumes of a run that took more than one
// archive, and adds after the count: the volume's number (u32, 1 for the
// first), its flags (u32, bit 0: the last volume of its run) and the seal of
// the run's first volume (the XXH3-128 that ends its trailer, low u64, high
// u64; zero in the first volume itself). So a missing volume shows as a gap
// in the numbers or a run without its last, and a volume of another run as
// another first seal, whichever volumes are there. A run of one archive
// writes version 2.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/ByteStream.h"

struct TContentHash {
    uint64_t Low = 0;
    uint64_t High = 0;
    bool operator==(const TContentHash&) const = default;
};

// XXH3-128 of a file's content, fed in pieces.
class TContentHasher {
public:
    TContentHasher();
    ~TContentHasher();
    TContentHasher(const TContentHasher&) = delete;
    TContentHasher& operator=(const TContentHasher&) = delete;

    // A fresh hash of a file's content.
    void Reset();
    // A fresh hash of a record's data, as the trailer's data hash is made:
    // seeded with the record's method (0, the stored method, is no seed).
    void ResetForData(uint8_t method);
    void Update(std::span<const char> bytes);
    TContentHash Digest() const;

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

// A hash as 32 lower-case hex digits, high half first (as xxhsum prints XXH128).
std::string HashText(const TContentHash& hash);

struct TTrailerEntry {
    int64_t Offset = 0;  // of the record's marker byte
    TContentHash Hash;   // of the content
    TContentHash Data;   // of the record's data, seeded with its method; zero in a version 1 trailer
};

// What the trailer adds to an archive: a fixed part, the volume mark of a
// run's volumes and one entry per record.
inline constexpr int64_t kTrailerFixedLength = 12 + 4 + 4 + 16 + 8;
inline constexpr int64_t kVolumeMarkLength = 4 + 4 + 16;
inline constexpr int64_t kTrailerEntryLength = 8 + 16 + 16;

// Which volume of its run an archive is, where the run took several.
struct TVolumeMark {
    uint32_t Number = 1;     // 1 for the first
    bool Last = false;       // the run's last volume
    TContentHash FirstSeal;  // the seal of the run's first volume; zero in the first
    bool operator==(const TVolumeMark&) const = default;
};

// The trailer's bytes for these records, in archive order; with a volume
// mark for a volume of a run of several.
std::string EncodeTrailer(const std::vector<TTrailerEntry>& entries, const TVolumeMark* volume = nullptr);
// The seal of a trailer's bytes as EncodeTrailer gives them: the hash that
// ends it, which the later volumes of a first volume name.
TContentHash TrailerSeal(std::string_view trailer);

enum class TrailerStatus {
    Absent,   // nothing that claims to be a trailer: an archive of the format without checksums
    Valid,    // Entries hold every record's hash
    Damaged,  // the bytes after the end byte claim to be a trailer but do not read as one (Problem says why)
};

struct TTrailer {
    TrailerStatus Status = TrailerStatus::Absent;
    std::vector<TTrailerEntry> Entries;  // ascending offsets, when Valid
    bool HashesData = false;             // whether the entries' Data hashes were written (version 2 and 3)
    // For a volume of a run of several (version 3). A trailer Damaged only
    // by its own hash keeps the mark and seal it claims, unproven: enough to
    // tell the run's damaged volume from anyone's file, never to trust it.
    std::optional<TVolumeMark> Volume;
    TContentHash Seal;    // when Valid, or as claimed (see Volume)
    int64_t Start = 0;    // offset of the trailer's first byte, when Valid
    std::string Problem;  // Shift-JIS, when Damaged
    // The entry of the record at `offset`, or none.
    const TTrailerEntry* Find(int64_t offset) const;
};

// The trailer at the end of `source`, read from its end; the source's
// position afterwards is undefined.
TTrailer ReadTrailer(TByteSource& source);

// Whether the trailer at the end of `source` claims, by its version, a volume
// of a run of several: a look at its head alone, before anything is proven,
// so a run of one is told without reading its trailer whole.
bool ClaimsVolume(TByteSource& source);

// Whether `bytes` (what follows an end byte) begins as a trailer does.
bool StartsLikeTrailer(std::string_view bytes);
