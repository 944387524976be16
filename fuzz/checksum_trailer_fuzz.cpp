// Reads the checksum trailer from arbitrary bytes, as verify meets the end of
// any file: no input may crash the reader, a valid trailer is exactly what
// encoding its entries (and its volume mark) gives, for the versions this
// program writes, and its entries lie before it in rising order.
// Random bytes almost never carry a matching trailer hash, so the input is
// also read with a trailer of entries taken from its own bytes, which must be
// valid exactly when those entries could describe the records before it.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "archive/ByteStream.h"
#include "archive/ChecksumTrailer.h"

namespace {

constexpr std::size_t kEmptyTrailer = 12 + 4 + 4 + 16 + 8;
constexpr std::size_t kEntryLength = 40;
constexpr int64_t kShortestRecord = 36;

TTrailer Read(const std::string& bytes) {
    TMemorySource source({bytes.data(), bytes.size()});
    return ReadTrailer(source);
}

void CheckRead(const std::string& bytes, const TTrailer& trailer) {
    if (trailer.Status != TrailerStatus::Valid) {
        if (!trailer.Entries.empty()) abort();
        if (trailer.Problem.empty() != (trailer.Status == TrailerStatus::Absent)) abort();
        return;
    }
    const auto size = static_cast<int64_t>(bytes.size());
    if (trailer.Start < 1 || trailer.Start > size - static_cast<int64_t>(kEmptyTrailer)) abort();
    if (trailer.Entries.size() > static_cast<std::size_t>(trailer.Start / kShortestRecord)) abort();
    int64_t previous = -1;
    for (const TTrailerEntry& entry : trailer.Entries) {
        if (entry.Offset <= previous || entry.Offset >= trailer.Start - 1) abort();
        if (trailer.Find(entry.Offset) != &entry) abort();
        previous = entry.Offset;
    }
    // A first-version trailer (no data hashes) is read but never written.
    const TVolumeMark* volume = trailer.Volume ? &*trailer.Volume : nullptr;
    if (trailer.HashesData &&
        EncodeTrailer(trailer.Entries, volume) != bytes.substr(static_cast<std::size_t>(trailer.Start)))
        abort();
    // The look at the head alone agrees with the whole read.
    TMemorySource source({bytes.data(), bytes.size()});
    if (ClaimsVolume(source) != (volume != nullptr)) abort();
    if (volume && (volume->Number == 0 || (volume->Number == 1) != (volume->FirstSeal == TContentHash{}))) abort();
}

uint64_t Get64(const uint8_t* bytes) {
    uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Up to data[0] % 64 entries from the 40-byte groups after the first byte.
std::vector<TTrailerEntry> EntriesFrom(const uint8_t* data, size_t size) {
    std::vector<TTrailerEntry> entries;
    if (size == 0) return entries;
    for (std::size_t at = 1; entries.size() < data[0] % 64u && at + kEntryLength <= size; at += kEntryLength)
        entries.push_back({static_cast<int64_t>(Get64(data + at)),
                           {Get64(data + at + 8), Get64(data + at + 16)},
                           {Get64(data + at + 24), Get64(data + at + 32)}});
    return entries;
}

// A volume mark from the input's first bytes for every other input, as the runs of several volumes write them.
std::optional<TVolumeMark> MarkFrom(const uint8_t* data, size_t size) {
    if (size < 2 || (data[0] & 0x40) == 0) return std::nullopt;
    TVolumeMark mark{1u + data[1] % 4u, (data[1] & 0x10) != 0, {}};
    if (mark.Number > 1) mark.FirstSeal = {0x9E3779B97F4A7C15ull ^ data[1], 1};
    return mark;
}

bool DescribeRecordsBefore(const std::vector<TTrailerEntry>& entries, int64_t start) {
    if (start < 1 || static_cast<int64_t>(entries.size()) > start / kShortestRecord) return false;
    int64_t previous = -1;
    for (const TTrailerEntry& entry : entries) {
        if (entry.Offset <= previous || entry.Offset >= start - 1) return false;
        previous = entry.Offset;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckRead(bytes, Read(bytes));

    const std::vector<TTrailerEntry> entries = EntriesFrom(data, size);
    const std::optional<TVolumeMark> mark = MarkFrom(data, size);
    const std::string archive = bytes + EncodeTrailer(entries, mark ? &*mark : nullptr);
    const TTrailer trailer = Read(archive);
    CheckRead(archive, trailer);
    const TrailerStatus expected = size == 0 ? TrailerStatus::Absent
                                   : DescribeRecordsBefore(entries, static_cast<int64_t>(size))
                                       ? TrailerStatus::Valid
                                       : TrailerStatus::Damaged;
    if (trailer.Status != expected) abort();
    if (expected == TrailerStatus::Valid && (trailer.Start != static_cast<int64_t>(size) || !trailer.HashesData))
        abort();
    if (expected == TrailerStatus::Valid && trailer.Volume != mark) abort();
    return 0;
}
