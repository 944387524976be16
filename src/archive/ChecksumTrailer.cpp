/*
 * Hashes content with XXH3-128 and encodes, finds and checks the checksum trailer at an archive's
 * end. EncodeTrailer builds the bytes front to back, with their own hash and then the total length
 * last. Reading goes the other way: FindTrailerHead takes the length from the last eight bytes,
 * jumps back to the head and compares the magic, and ReadTrailer then checks version, count and
 * hash before it decodes entries. A failed check gives Absent until the magic has matched and
 * Damaged afterwards.
 */
#include "archive/ChecksumTrailer.h"

#include <xxhash.h>
#if defined(__x86_64__)
// The library's own choice of the widest vector unit this processor has
// (SSE2, AVX2, AVX-512), picked at run time; the hashes are the same.
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "util/Encoding.h"
#include "util/LittleEndian.h"

namespace {

constexpr std::string_view kMagic = "SORVANE-SUMS";
constexpr uint32_t kVersion = 2;
constexpr uint32_t kVersionWithoutDataHashes = 1;
constexpr uint32_t kVersionOfVolumes = 3;
constexpr uint32_t kLastVolume = 1;
// The head is 12 + 4 + 4 = 20 bytes and the tail 16 + 8 = 24, so a trailer without entries or
// volume mark takes 44.
constexpr std::size_t kHeadLength = kMagic.size() + 4 + 4;
constexpr std::size_t kEntryLength = kTrailerEntryLength;
constexpr std::size_t kEntryLengthWithoutDataHashes = 8 + 16;
constexpr std::size_t kTailLength = 16 + 8;
static_assert(kHeadLength + kTailLength == kTrailerFixedLength);
// The shortest record: marker, a one-byte name, its terminator, size, three
// times, method, data length. No trailer lists more records than fit before it.
constexpr int64_t kShortestRecord = 1 + 1 + 1 + 4 + 24 + 1 + 4;

template <typename T>
T Get(const char* bytes) {
    T value = 0;
    // The cast to uint8_t comes first because a negative char would otherwise spread its sign over
    // the higher bytes. The bytes 02 01 give 0x0102 on any host.
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    return value;
}

TContentHash HashOf(std::string_view bytes) {
    const XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
    return {hash.low64, hash.high64};
}

// A source may return fewer bytes than asked, so this loops until the buffer is full; reaching the
// end early counts as failure.
bool ReadAt(TByteSource& source, int64_t position, char* buffer, std::size_t size) {
    if (!source.Seek(position)) return false;
    std::size_t done = 0;
    while (done < size) {
        const int64_t got = source.Read(buffer + done, size - done);
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

TTrailer Damaged(const char* why) {
    TTrailer trailer;
    trailer.Status = TrailerStatus::Damaged;
    trailer.Problem = SjisLiteral(why);
    return trailer;
}

}  // namespace

struct TContentHasher::TState {
    XXH3_state_t* state = XXH3_createState();
    ~TState() { XXH3_freeState(state); }
};

TContentHasher::TContentHasher() : state_(std::make_unique<TState>()) { Reset(); }

// Defined here because unique_ptr can destroy TState only where the type is complete.
TContentHasher::~TContentHasher() = default;

void TContentHasher::Reset() { XXH3_128bits_reset(state_->state); }

void TContentHasher::ResetForData(uint8_t method) { XXH3_128bits_reset_withSeed(state_->state, method); }

void TContentHasher::Update(std::span<const char> bytes) {
    XXH3_128bits_update(state_->state, bytes.data(), bytes.size());
}

TContentHash TContentHasher::Digest() const {
    const XXH128_hash_t hash = XXH3_128bits_digest(state_->state);
    return {hash.low64, hash.high64};
}

std::string HashText(const TContentHash& hash) {
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash.High),
                  static_cast<unsigned long long>(hash.Low));
    return text;
}

std::string EncodeTrailer(const std::vector<TTrailerEntry>& entries, const TVolumeMark* volume) {
    std::string out(kMagic);
    // Reserves room for a volume mark even when there is none, so the appends below need no
    // reallocation.
    out.reserve(static_cast<std::size_t>(kTrailerFixedLength + kVolumeMarkLength +
                                         kTrailerEntryLength * static_cast<int64_t>(entries.size())));
    AppendLittleEndian<uint32_t>(out, volume ? kVersionOfVolumes : kVersion);
    AppendLittleEndian<uint32_t>(out, static_cast<uint32_t>(entries.size()));
    if (volume) {
        AppendLittleEndian<uint32_t>(out, volume->Number);
        AppendLittleEndian<uint32_t>(out, volume->Last ? kLastVolume : 0);
        AppendLittleEndian<uint64_t>(out, volume->FirstSeal.Low);
        AppendLittleEndian<uint64_t>(out, volume->FirstSeal.High);
    }
    for (const TTrailerEntry& entry : entries) {
        AppendLittleEndian<uint64_t>(out, static_cast<uint64_t>(entry.Offset));
        AppendLittleEndian<uint64_t>(out, entry.Hash.Low);
        AppendLittleEndian<uint64_t>(out, entry.Hash.High);
        AppendLittleEndian<uint64_t>(out, entry.Data.Low);
        AppendLittleEndian<uint64_t>(out, entry.Data.High);
    }
    // Taken before any of the tail is appended, so it covers exactly the head, the mark and the
    // entries.
    const TContentHash own = HashOf(out);
    AppendLittleEndian<uint64_t>(out, own.Low);
    AppendLittleEndian<uint64_t>(out, own.High);
    // The added 8 counts this field itself: without entries or mark, 20 + 16 + 8 = 44.
    AppendLittleEndian<uint64_t>(out, static_cast<uint64_t>(out.size() + 8));
    return out;
}

// Needs at least the 24 tail bytes, or the subtraction wraps around.
TContentHash TrailerSeal(std::string_view trailer) {
    const std::size_t at = trailer.size() - kTailLength;
    return {Get<uint64_t>(trailer.data() + at), Get<uint64_t>(trailer.data() + at + 8)};
}

const TTrailerEntry* TTrailer::Find(int64_t offset) const {
    // The binary search relies on strictly rising offsets, which ReadTrailer enforces. The pointer
    // returned lasts only as long as Entries is unchanged.
    auto found = std::lower_bound(Entries.begin(), Entries.end(), offset,
                                  [](const TTrailerEntry& entry, int64_t at) { return entry.Offset < at; });
    return found != Entries.end() && found->Offset == offset ? &*found : nullptr;
}

bool StartsLikeTrailer(std::string_view bytes) { return bytes.substr(0, kMagic.size()) == kMagic; }

namespace {

// Where a trailer found from the end of the source begins, how long it is,
// and its version and count; none where nothing there claims to be one.
struct TTrailerHead {
    int64_t Start = 0;
    uint64_t Length = 0;
    uint32_t Version = 0;
    uint64_t Count = 0;
};

std::optional<TTrailerHead> FindTrailerHead(TByteSource& source) {
    const int64_t size = source.Size();
    // An end byte comes first, then at least a trailer without entries.
    if (size < static_cast<int64_t>(1 + kHeadLength + kTailLength)) return std::nullopt;
    char lengthField[8];
    if (!ReadAt(source, size - 8, lengthField, sizeof lengthField)) return std::nullopt;
    // Still unproven here, so it is held between 44 and one byte less than the source, which
    // leaves room for the end byte, before a position is computed from it.
    const uint64_t length = Get<uint64_t>(lengthField);
    // Another length than this program writes: no trailer that can be found from the end.
    if (length < kHeadLength + kTailLength || length > static_cast<uint64_t>(size - 1)) return std::nullopt;
    char head[kHeadLength];
    const int64_t start = size - static_cast<int64_t>(length);
    if (!ReadAt(source, start, head, sizeof head) || !StartsLikeTrailer({head, sizeof head})) return std::nullopt;
    return TTrailerHead{start, length, Get<uint32_t>(head + kMagic.size()), Get<uint32_t>(head + kMagic.size() + 4)};
}

}  // namespace

bool ClaimsVolume(TByteSource& source) {
    const std::optional<TTrailerHead> head = FindTrailerHead(source);
    return head && head->Version == kVersionOfVolumes;
}

TTrailer ReadTrailer(TByteSource& source) {
    const std::optional<TTrailerHead> head = FindTrailerHead(source);
    if (!head) return {};
    const int64_t start = head->Start;
    const uint64_t length = head->Length;
    const uint32_t version = head->Version;
    if (version != kVersion && version != kVersionWithoutDataHashes && version != kVersionOfVolumes)
        return Damaged("チェックサムの版が不明です");
    const std::size_t entryLength = version == kVersionWithoutDataHashes ? kEntryLengthWithoutDataHashes : kEntryLength;
    const std::size_t headLength = kHeadLength + (version == kVersionOfVolumes ? kVolumeMarkLength : 0);
    const uint64_t count = head->Count;
    // A volume's trailer needs 20 + 24 + 24 = 68 bytes, more than FindTrailerHead asks for;
    // without this check the subtraction below could wrap.
    if (length < headLength + kTailLength) return Damaged("チェックサムの件数が長さと合いません");
    const uint64_t entryBytes = length - headLength - kTailLength;
    // Dividing the length instead of multiplying the count avoids overflow. A version 2 trailer of
    // 124 bytes leaves 80 for entries, so its count must be 2, and at least 72 bytes must precede
    // it to hold two records of 36. This also bounds the allocations below by the size of the
    // source.
    if (entryBytes % entryLength != 0 || entryBytes / entryLength != count ||
        static_cast<int64_t>(count) > start / kShortestRecord)
        return Damaged("チェックサムの件数が長さと合いません");
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (!ReadAt(source, start, bytes.data(), bytes.size())) return Damaged("チェックサムを読み取れませんでした");
    const std::size_t hashed = bytes.size() - kTailLength;
    const TContentHash own = TrailerSeal(bytes);
    // Decoded before the hash is compared, so that a trailer failing only that comparison can
    // still report its mark.
    std::optional<TVolumeMark> volume;
    if (version == kVersionOfVolumes) {
        const char* mark = bytes.data() + kHeadLength;
        volume = TVolumeMark{Get<uint32_t>(mark),
                             (Get<uint32_t>(mark + 4) & kLastVolume) != 0,
                             {Get<uint64_t>(mark + 8), Get<uint64_t>(mark + 16)}};
    }
    // Everything but the last 24 bytes is hashed, the same range EncodeTrailer covers; the length
    // field is not part of it.
    if (HashOf(std::string_view(bytes).substr(0, hashed)) != own) {
        TTrailer damaged = Damaged("チェックサム自体が壊れています");
        damaged.Volume = volume;
        damaged.Seal = own;
        return damaged;
    }
    TTrailer trailer;
    trailer.Status = TrailerStatus::Valid;
    trailer.Start = start;
    trailer.Seal = own;
    trailer.HashesData = version != kVersionWithoutDataHashes;
    if (volume) {
        // The first volume names no first seal, and every later one does.
        if (volume->Number == 0 || (volume->Number == 1) != (volume->FirstSeal == TContentHash{}))
            return Damaged("ボリュームの番号が不正です");
        trailer.Volume = volume;
    }
    trailer.Entries.reserve(static_cast<std::size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        const char* entry = bytes.data() + headLength + i * entryLength;
        // A stored value with its top bit set turns negative here and is refused by the first test
        // below.
        const auto offset = static_cast<int64_t>(Get<uint64_t>(entry));
        // Offsets rise and lie before the end byte.
        if (offset < 0 || offset >= start - 1 || (!trailer.Entries.empty() && offset <= trailer.Entries.back().Offset))
            return Damaged("チェックサムの位置が不正です");
        TTrailerEntry& read = trailer.Entries.emplace_back();
        read.Offset = offset;
        read.Hash = {Get<uint64_t>(entry + 8), Get<uint64_t>(entry + 16)};
        // Version 1 entries are 24 bytes long and end before these fields, so reading them would
        // run into the next entry or the tail.
        if (trailer.HashesData) read.Data = {Get<uint64_t>(entry + 24), Get<uint64_t>(entry + 32)};
    }
    return trailer;
}
