// The checksum trailer as bytes: what it encodes reads back from the end of an
// archive, every kind of damage is told apart from a plain archive without
// checksums, and the content hash is the XXH3-128 that xxhsum prints.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/ByteStream.h"
#include "archive/ChecksumTrailer.h"

namespace {

// Where the fields lie within the trailer, from its first byte.
constexpr std::size_t kVersionAt = 12;
constexpr std::size_t kCountAt = 16;
constexpr std::size_t kEntriesAt = 20;
constexpr std::size_t kEntryLength = 40;

// Stands for the records: bytes that vary, then the end byte.
std::string FakeBody(std::size_t size) {
    std::string body;
    for (std::size_t i = 0; i + 1 < size; ++i) body += static_cast<char>(1 + (i * 37) % 251);
    body += '\0';
    return body;
}

TTrailer Read(const std::string& archive) {
    TMemorySource source({archive.data(), archive.size()});
    return ReadTrailer(source);
}

std::vector<TTrailerEntry> Entries(std::size_t count, int64_t step) {
    std::vector<TTrailerEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const uint64_t n = i + 1;
        entries.push_back({static_cast<int64_t>(i) * step,
                           {n * 0x9E3779B97F4A7C15ull, ~n * 0xC2B2AE3D27D4EB4Full},
                           {n * 0x165667B19E3779F9ull, n ^ 0x27D4EB2F165667C5ull}});
    }
    return entries;
}

std::string Flipped(std::string bytes, std::size_t at, int bit) {
    bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
    return bytes;
}

// A trailer changed on purpose, its own hash made to match again, so that only
// the field's own check can catch the change.
std::string Resealed(std::string trailer) {
    const std::size_t hashed = trailer.size() - 24;
    TContentHasher hasher;
    hasher.Update(std::span<const char>(trailer).first(hashed));
    const TContentHash own = hasher.Digest();
    std::memcpy(trailer.data() + hashed, &own.Low, sizeof own.Low);
    std::memcpy(trailer.data() + hashed + 8, &own.High, sizeof own.High);
    return trailer;
}

TEST(ChecksumTrailer, WhatIsEncodedReadsBackAfterTheEndByte) {
    for (const std::size_t count : {0u, 1u, 40u}) {
        SCOPED_TRACE(count);
        const std::string body = FakeBody(41 * count + 100);
        std::vector<TTrailerEntry> entries = Entries(count, 41);
        // The last record may start right before the end byte.
        if (count > 0) entries.back().Offset = static_cast<int64_t>(body.size()) - 2;
        const TTrailer trailer = Read(body + EncodeTrailer(entries));

        ASSERT_EQ(trailer.Status, TrailerStatus::Valid) << trailer.Problem;
        EXPECT_TRUE(trailer.HashesData);
        EXPECT_EQ(trailer.Start, static_cast<int64_t>(body.size()));
        ASSERT_EQ(trailer.Entries.size(), entries.size());
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(trailer.Entries[i].Offset, entries[i].Offset);
            EXPECT_EQ(trailer.Entries[i].Hash, entries[i].Hash);
            EXPECT_EQ(trailer.Entries[i].Data, entries[i].Data);
            const TTrailerEntry* found = trailer.Find(entries[i].Offset);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->Hash, entries[i].Hash);
            EXPECT_EQ(trailer.Find(entries[i].Offset + 1), nullptr);
        }
        EXPECT_EQ(trailer.Find(-1), nullptr);
        EXPECT_EQ(trailer.Find(static_cast<int64_t>(body.size())), nullptr);
    }
}

// The bytes pinned by hand from the layout; the trailer's own hash is what
// `xxhsum -H2` prints for its first 60 bytes (b1ca2bbf158c2b87093bc377ecbcaf40),
// stored low half first.
TEST(ChecksumTrailer, EncodesTheDocumentedLayout) {
    const std::string expected(
        "SORVANE-SUMS"
        "\x02\x00\x00\x00"
        "\x01\x00\x00\x00"
        "\x45\x23\x01\x00\x00\x00\x00\x00"
        "\x10\x11\x12\x13\x14\x15\x16\x17"
        "\x20\x21\x22\x23\x24\x25\x26\x27"
        "\x30\x31\x32\x33\x34\x35\x36\x37"
        "\x40\x41\x42\x43\x44\x45\x46\x47"
        "\x40\xaf\xbc\xec\x77\xc3\x3b\x09"
        "\x87\x2b\x8c\x15\xbf\x2b\xca\xb1"
        "\x54\x00\x00\x00\x00\x00\x00\x00",
        84);
    EXPECT_EQ(EncodeTrailer({{0x12345,
                              {0x1716151413121110ull, 0x2726252423222120ull},
                              {0x3736353433323130ull, 0x4746454443424140ull}}}),
              expected);
}

// A volume of a run of several says which it is and names its first volume's
// seal; the mark sits between the count and the entries.
TEST(ChecksumTrailer, AVolumeSaysItsNumberWhetherItIsLastAndItsFirstVolumesSeal) {
    const std::string body = FakeBody(200);
    const std::vector<TTrailerEntry> entries = Entries(3, 41);
    const std::string plain = EncodeTrailer(entries);
    EXPECT_FALSE(Read(body + plain).Volume) << "a run of one archive is no volume";
    EXPECT_EQ(Read(body + plain).Seal, TrailerSeal(plain));

    const TContentHash seal = TrailerSeal(plain);
    const TVolumeMark marks[] = {{1, false, {}}, {2, false, seal}, {3, true, seal}, {1, true, {}}};
    for (const TVolumeMark& mark : marks) {
        SCOPED_TRACE(mark.Number);
        const std::string trailer = EncodeTrailer(entries, &mark);
        EXPECT_EQ(trailer.size(), plain.size() + kVolumeMarkLength);
        EXPECT_EQ(trailer[kVersionAt], 3);
        EXPECT_EQ(static_cast<uint8_t>(trailer[kEntriesAt]), mark.Number);
        EXPECT_EQ(trailer[kEntriesAt + 4], mark.Last ? 1 : 0);
        const TTrailer read = Read(body + trailer);
        ASSERT_EQ(read.Status, TrailerStatus::Valid) << read.Problem;
        ASSERT_TRUE(read.Volume);
        EXPECT_EQ(*read.Volume, mark);
        EXPECT_EQ(read.Seal, TrailerSeal(trailer));
        ASSERT_EQ(read.Entries.size(), 3u);
        EXPECT_EQ(read.Entries[2].Data, entries[2].Data);
    }

    // Numbers and seals that no run writes, resealed so only their own check can tell.
    const TVolumeMark first{1, false, {}};
    const std::string good = EncodeTrailer(entries, &first);
    std::string numberZero = good;
    numberZero[kEntriesAt] = 0;
    std::string firstWithFirstSeal = good;
    firstWithFirstSeal[kEntriesAt + 8] = 1;
    std::string laterWithout = good;
    laterWithout[kEntriesAt] = 2;
    for (const std::string& bad : {numberZero, firstWithFirstSeal, laterWithout})
        EXPECT_EQ(Read(body + Resealed(bad)).Status, TrailerStatus::Damaged);
}

// Trailers of the first version, written before records had a data hash,
// still prove their content; they only cannot prove the data.
TEST(ChecksumTrailer, AFirstVersionTrailerReadsWithoutDataHashes) {
    std::string trailer("SORVANE-SUMS\x01\x00\x00\x00\x02\x00\x00\x00", kEntriesAt);
    for (const TTrailerEntry& entry : Entries(2, 41)) {
        for (const uint64_t field : {static_cast<uint64_t>(entry.Offset), entry.Hash.Low, entry.Hash.High})
            for (int i = 0; i < 8; ++i) trailer += static_cast<char>((field >> (8 * i)) & 0xFF);
    }
    const uint64_t length = trailer.size() + 24;
    trailer += std::string(16, '\0');
    for (int i = 0; i < 8; ++i) trailer += static_cast<char>((length >> (8 * i)) & 0xFF);

    const TTrailer read = Read(FakeBody(100) + Resealed(trailer));
    ASSERT_EQ(read.Status, TrailerStatus::Valid) << read.Problem;
    EXPECT_FALSE(read.HashesData);
    ASSERT_EQ(read.Entries.size(), 2u);
    EXPECT_EQ(read.Entries[1].Offset, 41);
    EXPECT_EQ(read.Entries[1].Hash, Entries(2, 41)[1].Hash);
    EXPECT_EQ(read.Entries[1].Data, TContentHash{});
}

TEST(ChecksumTrailer, DamageIsToldFromAnArchiveWithoutChecksums) {
    const std::string body = FakeBody(200);
    const std::size_t at = body.size();  // the trailer's first byte
    const std::string trailer = EncodeTrailer({{0, {1, 2}, {}}, {57, {3, 4}, {}}, {198, {5, 6}, {}}});
    const std::string good = body + trailer;
    const std::size_t ownHashAt = at + kEntriesAt + 3 * kEntryLength;
    const std::size_t lengthAt = ownHashAt + 16;
    std::string tooManyForTheBody = FakeBody(100) + EncodeTrailer(Entries(50, 1));

    struct Case {
        const char* name;
        std::string archive;
        TrailerStatus expected;
    };
    const std::vector<Case> cases = {
        {"entry hash", Flipped(good, at + kEntriesAt + kEntryLength + 8 + 5, 2), TrailerStatus::Damaged},
        {"entry offset", Flipped(good, at + kEntriesAt + kEntryLength, 0), TrailerStatus::Damaged},
        {"count", Flipped(good, at + kCountAt, 0), TrailerStatus::Damaged},
        {"count high byte", Flipped(good, at + kCountAt + 3, 7), TrailerStatus::Damaged},
        {"version", Flipped(good, at + kVersionAt, 1), TrailerStatus::Damaged},
        {"version 0, sealed", body + Resealed(Flipped(trailer, kVersionAt, 1)), TrailerStatus::Damaged},
        {"version 1 over entries of 2, sealed",
         body + Resealed(Flipped(Flipped(trailer, kVersionAt, 0), kVersionAt, 1)), TrailerStatus::Damaged},
        {"count, sealed", body + Resealed(Flipped(trailer, kCountAt, 0)), TrailerStatus::Damaged},
        {"magic", Flipped(good, at + 3, 0), TrailerStatus::Absent},
        {"own hash", Flipped(good, ownHashAt + 9, 6), TrailerStatus::Damaged},
        // A power of two is never a whole number of entries: no trailer is found.
        {"length low bit", Flipped(good, lengthAt, 0), TrailerStatus::Absent},
        {"length high bit", Flipped(good, lengthAt + 7, 7), TrailerStatus::Absent},
        {"cut by one byte", good.substr(0, good.size() - 1), TrailerStatus::Absent},
        {"cut by half", good.substr(0, good.size() - trailer.size() / 2), TrailerStatus::Absent},
        {"more records than fit before it", tooManyForTheBody, TrailerStatus::Damaged},
        {"offsets falling", body + EncodeTrailer({{57, {1, 2}, {}}, {0, {3, 4}, {}}}), TrailerStatus::Damaged},
        {"offsets repeated", body + EncodeTrailer({{57, {1, 2}, {}}, {57, {3, 4}, {}}}), TrailerStatus::Damaged},
        {"offset of the end byte", body + EncodeTrailer({{0, {1, 2}, {}}, {199, {3, 4}, {}}}), TrailerStatus::Damaged},
        {"offset past the end", body + EncodeTrailer({{250, {1, 2}, {}}}), TrailerStatus::Damaged},
        {"offset negative", body + EncodeTrailer({{-1, {1, 2}, {}}}), TrailerStatus::Damaged},
        {"no end byte before it", trailer, TrailerStatus::Absent},
        {"shorter than a trailer", good.substr(good.size() - 40), TrailerStatus::Absent},
        {"empty file", "", TrailerStatus::Absent},
        {"no trailer", body, TrailerStatus::Absent},
        {"no trailer, zeros", std::string(300, '\0'), TrailerStatus::Absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTrailer read = Read(c.archive);
        EXPECT_EQ(read.Status, c.expected);
        EXPECT_TRUE(read.Entries.empty());
        EXPECT_EQ(read.Problem.empty(), c.expected != TrailerStatus::Damaged) << read.Problem;
    }
}

// A trailer that is there but cannot be read from the end is still seen by
// what follows the end byte, so a reader can call it damaged, not absent.
TEST(ChecksumTrailer, ACutTrailerStillStartsLikeOne) {
    const std::string trailer = EncodeTrailer(Entries(3, 41));
    for (const std::size_t kept : {trailer.size(), trailer.size() - 1, trailer.size() / 2, std::size_t{12}})
        EXPECT_TRUE(StartsLikeTrailer(std::string_view(trailer).substr(0, kept))) << kept;
    for (const std::string& other :
         {std::string(), trailer.substr(0, 11), std::string(1, '\0') + trailer, Flipped(trailer, 11, 0)})
        EXPECT_FALSE(StartsLikeTrailer(other));
}

// A file of hundreds of megabytes that holds only a trailer's head and tail,
// counting what is read of it.
class TVastSource : public TByteSource {
public:
    TVastSource(int64_t size, int64_t headAt, std::string head, std::string tail)
        : size_(size), headAt_(headAt), head_(std::move(head)), tail_(std::move(tail)) {}

    int64_t Read(char* buffer, std::size_t size) override {
        std::size_t done = 0;
        for (; done < size && position_ < size_; ++done, ++position_) buffer[done] = At(position_);
        BytesRead += done;
        return static_cast<int64_t>(done);
    }
    bool Seek(int64_t position) override {
        position_ = position;
        return position >= 0 && position <= size_;
    }
    int64_t Size() const override { return size_; }

    std::size_t BytesRead = 0;

private:
    char At(int64_t position) const {
        const int64_t tailAt = size_ - static_cast<int64_t>(tail_.size());
        if (position >= tailAt) return tail_[static_cast<std::size_t>(position - tailAt)];
        if (position >= headAt_ && position - headAt_ < static_cast<int64_t>(head_.size()))
            return head_[static_cast<std::size_t>(position - headAt_)];
        return 'r';
    }

    int64_t size_;
    int64_t headAt_;
    std::string head_;
    std::string tail_;
    int64_t position_ = 0;
};

TEST(ChecksumTrailer, AHugeCountIsRefusedBeforeItsBytesAreRead) {
    const uint32_t count = 1u << 24;
    const uint64_t length = kEntriesAt + uint64_t{count} * kEntryLength + 24;
    std::string head = EncodeTrailer({}).substr(0, kEntriesAt);
    std::memcpy(head.data() + kCountAt, &count, sizeof count);
    std::string tail(24, '\0');
    std::memcpy(tail.data() + 16, &length, sizeof length);
    // Half as much again: the length fits the file, the records before it cannot.
    const auto size = static_cast<int64_t>(length + length / 2);
    TVastSource source(size, size - static_cast<int64_t>(length), head, tail);

    const TTrailer trailer = ReadTrailer(source);
    EXPECT_EQ(trailer.Status, TrailerStatus::Damaged);
    EXPECT_FALSE(trailer.Problem.empty());
    EXPECT_LT(source.BytesRead, 1024u);
}

// Expected values from Debian's `xxhsum -H2` over the same bytes.
TEST(ContentHasher, IsXxh3Of128BitsInOnePieceOrMany) {
    struct Case {
        std::string content;
        std::vector<std::size_t> cuts;  // where the pieces end, but for the last
        const char* xxhsum;
    };
    const std::vector<Case> cases = {
        {"", {0, 0}, "99aa06d3014798d86001c324468d497f"},
        {"abc", {1, 2}, "06b05ab6733a618578af5f94892f3950"},
        {std::string(5000, 'a'), {1, 256, 257, 1024, 2048, 4999}, "7f707e18d1f47e4b86bab6aca5d8f5e9"},
    };
    TContentHasher reused;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.size());
        TContentHasher whole;
        whole.Update(c.content);
        EXPECT_EQ(HashText(whole.Digest()), c.xxhsum);

        reused.Reset();
        std::size_t from = 0;
        for (const std::size_t cut : c.cuts) {
            reused.Update(std::span<const char>(c.content).subspan(from, cut - from));
            from = cut;
        }
        reused.Update(std::span<const char>(c.content).subspan(from));
        EXPECT_EQ(reused.Digest(), whole.Digest());
    }
}

}  // namespace
