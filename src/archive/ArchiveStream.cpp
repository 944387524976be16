/*
 * Writes and reads the archive's record stream through a 256 KiB buffer on each side. Writing
 * follows the format's order: record head, content head, data, and the end byte after the last
 * record; a final Flush is needed, since otherwise the buffer reaches the sink only when it is
 * full. Reading starts with Open, then alternates Next with draining or skipping the record's data
 * until End or Damaged. The sequential reader and the direct head parser share the field decoding
 * and both checks, so they judge a head by the same rules.
 */
#include "archive/ArchiveStream.h"

#include <algorithm>
#include <cstring>

#include "archive/FileStream.h"
#include "util/Encoding.h"

namespace {

// Large enough to amortise system calls; writes of 1 MiB and more were measured
// to be several times slower than 256 KiB ones on Linux page caches.
constexpr std::size_t kBufferSize = 256 << 10;

// Bytes of a record head after its name's terminator.
constexpr std::size_t kFieldBytes = 4 + 3 * 8 + 1 + 4;

// Assembles the value byte by byte, so the host's byte order and alignment do not matter. E8 03 00
// 00 gives 1000; FF FF FF FF read as int32_t gives -1, which is why lengths and sizes are checked
// for negative values.
template <typename T>
T LittleEndianAt(const unsigned char* bytes) {
    uint64_t assembled = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) assembled |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return static_cast<T>(assembled);
}

void ParseFields(const unsigned char* bytes, TArchiveRecord& record) {
    record.Size = LittleEndianAt<int32_t>(bytes);
    record.Times.Creation = LittleEndianAt<uint64_t>(bytes + 4);
    record.Times.LastAccess = LittleEndianAt<uint64_t>(bytes + 12);
    record.Times.LastWrite = LittleEndianAt<uint64_t>(bytes + 20);
    record.Method = bytes[28];
    record.DataLength = LittleEndianAt<int32_t>(bytes + 29);
}

// The damage text of a record whose fields break the format, empty when they
// do not: one whose data cannot be passed over (its data begin at
// `dataStart`, the records end at `recordsEnd`), and one whose data cannot be read.
std::string FramingProblem(const TArchiveRecord& record, int64_t dataStart, int64_t recordsEnd) {
    if (record.DataLength < 0) return SjisLiteral("データ長が負の値です");
    // Compared with the bytes that remain: when the head itself already runs past `recordsEnd` the
    // difference is negative, and even a length of 0 is refused.
    if (record.DataLength > recordsEnd - dataStart) return SjisLiteral("データがファイルの終わりを越えています");
    return {};
}

// These faults leave the data length usable, so Next can report them as skippable, unlike a
// framing problem.
std::string ContentProblem(const TArchiveRecord& record) {
    if (record.Size < 0) return SjisLiteral("サイズが負の値です");
    if (record.Method > kHighestMethod)
        return SjisLiteral("不明な格納方式です (") + std::to_string(record.Method) + ")";
    if (record.Method == kStoredMethod && record.DataLength != record.Size)
        return SjisLiteral("無圧縮データの長さがサイズと一致しません");
    return {};
}

}  // namespace

std::optional<TArchiveRecord> ParseRecordHead(std::span<const char> bytes, int64_t offset, int64_t recordsEnd) {
    if (bytes.size() < 2 || bytes[0] != static_cast<char>(kRecordMarker)) return std::nullopt;
    // One more than the longest name, so that the terminator of a name of exactly kLongestName
    // bytes is still found.
    const std::size_t room = std::min(bytes.size() - 1, kLongestName + 1);
    const auto* terminator = static_cast<const char*>(std::memchr(bytes.data() + 1, 0, room));
    if (terminator == nullptr || terminator == bytes.data() + 1) return std::nullopt;
    const auto fields = static_cast<std::size_t>(terminator + 1 - bytes.data());
    if (bytes.size() - fields < kFieldBytes) return std::nullopt;
    TArchiveRecord record;
    record.Offset = offset;
    record.Name.assign(bytes.data() + 1, terminator);
    ParseFields(reinterpret_cast<const unsigned char*>(bytes.data() + fields), record);
    // The same place as `fields` plus the fixed fields: a 5-byte name has its fields at byte 7,
    // and 7 + 33 equals 35 + 5, so its data start 40 bytes after the marker.
    const int64_t dataStart = offset + kRecordOverhead + static_cast<int64_t>(record.Name.size());
    if (!FramingProblem(record, dataStart, recordsEnd).empty() || !ContentProblem(record).empty()) return std::nullopt;
    return record;
}

TArchiveWriter::TArchiveWriter(TByteSink& sink) : sink_(sink), buffer_(kBufferSize) {}

void TArchiveWriter::PutRecordHead(const std::string& name, int32_t size, const TFileTimes& times) {
    PutByte(kRecordMarker);
    PutBytes(name.data(), name.size());
    PutByte(0);
    PutLittleEndian(size);
    PutLittleEndian(times.Creation);
    PutLittleEndian(times.LastAccess);
    PutLittleEndian(times.LastWrite);
}

void TArchiveWriter::PutContentHead(uint8_t method, int32_t dataLength) {
    PutByte(method);
    PutLittleEndian(dataLength);
}

void TArchiveWriter::PutEnd() { PutByte(kEndByte); }

void TArchiveWriter::PutByte(uint8_t value) { PutBytes(reinterpret_cast<const char*>(&value), 1); }

// Widening a negative value extends its sign, but just the low sizeof(T) bytes are stored, so -1
// as int32_t becomes four FF bytes.
template <typename T>
void TArchiveWriter::PutLittleEndian(T value) {
    char bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
    PutBytes(bytes, sizeof bytes);
}

// Loops because Reserve may grant less than asked: with 4 bytes free, a 10-byte write copies 4,
// then the next Reserve flushes and grants the other 6.
void TArchiveWriter::PutBytes(const char* bytes, std::size_t count) {
    while (count > 0) {
        std::span<char> room = Reserve(count);
        std::memcpy(room.data(), bytes, room.size());
        Commit(room.size());
        bytes += room.size();
        count -= room.size();
    }
}

// Flushes only a full buffer, so the span is never empty when `wanted` is above 0, though it may
// be shorter. Nothing is taken until Commit; a second Reserve before that returns the same bytes.
std::span<char> TArchiveWriter::Reserve(std::size_t wanted) {
    if (used_ == buffer_.size()) Flush();
    return std::span<char>(buffer_.data() + used_, std::min(wanted, buffer_.size() - used_));
}

// `count` must not exceed the span Reserve gave; it is not checked here. The position counts bytes
// accepted into the buffer, including those not yet handed to the sink.
void TArchiveWriter::Commit(std::size_t count) {
    used_ += count;
    position_ += static_cast<int64_t>(count);
}

// The buffer counts as empty even after a failed write, so callers can go on filling it; the
// failure is visible only through the sink's state.
bool TArchiveWriter::Flush() {
    if (used_ > 0) sink_.Write(buffer_.data(), used_);
    used_ = 0;
    return !sink_.Failed();
}

TArchiveReader::TArchiveReader() : buffer_(kBufferSize) {}

bool TArchiveReader::Open(TByteSource& source) {
    source_ = &source;
    trailer_ = ReadTrailer(source);
    damagedTrailerAtEnd_ = false;
    // With checksums the records end where the trailer begins.
    sourceSize_ = trailer_.Status == TrailerStatus::Valid ? trailer_.Start : source.Size();
    begin_ = end_ = 0;
    position_ = 0;
    dataLeft_ = 0;
    current_ = TArchiveRecord();
    damage_.clear();
    // Looking for the trailer may have moved the source, so it goes back to the first record.
    return source.Seek(0);
}

bool TArchiveReader::Open(const std::filesystem::path& path) {
    auto file = OpenArchiveFile(path);
    if (!file) return false;
    // The reader keeps the file because source_ is only a plain pointer to it.
    ownedSource_ = std::move(file);
    return Open(*ownedSource_);
}

// Makes at least `wanted` unread bytes contiguous, keeping those already buffered. Moving them to
// the front overwrites the buffer, so a block handed out by NextDataBlock is no longer valid
// afterwards. False covers both an early end and a read error.
bool TArchiveReader::Fill(std::size_t wanted) {
    if (end_ - begin_ >= wanted) return true;
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    while (end_ < wanted) {
        int64_t got = source_->Read(buffer_.data() + end_, buffer_.size() - end_);
        if (got <= 0) return false;
        end_ += static_cast<std::size_t>(got);
    }
    return true;
}

// All or nothing: when too few bytes remain, neither begin_ nor position_ moves.
bool TArchiveReader::Take(void* out, std::size_t count) {
    if (!Fill(count)) return false;
    std::memcpy(out, buffer_.data() + begin_, count);
    begin_ += count;
    position_ += static_cast<int64_t>(count);
    return true;
}

bool TArchiveReader::FollowedByTrailer() {
    const int64_t left = source_->Size() - position_;
    // Asks for no more than the file still holds: with 5 bytes left it wants 5, where a fixed 16
    // would fail. The bytes are only looked at, not consumed.
    const std::size_t wanted = static_cast<std::size_t>(std::min<int64_t>(left, 16));
    return Fill(wanted) && StartsLikeTrailer({buffer_.data() + begin_, end_ - begin_});
}

// Keeps the bare reason in problem_ and the full text with record number, offset and name in
// damage_. It returns Damaged so that Next can pass the result straight on.
ReadStatus TArchiveReader::Fail(const std::string& what) {
    problem_ = what;
    damage_ = SjisLiteral("アーカイブが壊れています： ") + what + SjisLiteral("（") + std::to_string(current_.Number) +
              SjisLiteral("番目のレコード、位置 ") + std::to_string(current_.Offset);
    if (!current_.Name.empty()) damage_ += SjisLiteral("、名前 \"") + current_.Name + "\"";
    damage_ += SjisLiteral("）");
    return ReadStatus::Damaged;
}

ReadStatus TArchiveReader::Next(TArchiveRecord& record) {
    // Taken before current_ is reset, as the running number lives in the previous record.
    int number = current_.Number + 1;
    skippable_ = false;
    current_ = TArchiveRecord();
    current_.Number = number;
    current_.Offset = position_;
    uint8_t marker = 0;
    if (!Take(&marker, 1)) return Fail(SjisLiteral("終端バイトの前でファイルが終わっています"));
    if (marker == kEndByte) {
        // Nothing but a checksum trailer ever follows the end byte: a record
        // marker that became 0 must not pass for an archive that ends early.
        if (position_ == sourceSize_) return ReadStatus::End;
        if (trailer_.Status != TrailerStatus::Valid && FollowedByTrailer()) {
            // Flagged only when the search from the end found no trailer at all; any other status
            // is already told by Trailer().
            damagedTrailerAtEnd_ = trailer_.Status == TrailerStatus::Absent;
            return ReadStatus::End;
        }
        return Fail(SjisLiteral("終端バイトの後にデータが続いています"));
    }
    if (marker != kRecordMarker)
        return Fail(SjisLiteral("レコードの先頭バイトが不正です (") + std::to_string(marker) + ")");
    if (!TakeName()) return ReadStatus::Damaged;
    unsigned char fields[kFieldBytes];
    if (!Take(fields, sizeof fields)) return Fail(SjisLiteral("レコードの途中でファイルが終わっています"));
    ParseFields(fields, current_);
    // position_ now stands on the first data byte, so this is the same limit ParseRecordHead
    // computes from the offset.
    std::string problem = FramingProblem(current_, position_, sourceSize_);
    if (!problem.empty()) return Fail(problem);
    // Set, and the record handed out, before the content check: after a skippable fault the caller
    // needs the record's fields, and SkipData needs the length.
    dataLeft_ = current_.DataLength;
    record = current_;
    problem = ContentProblem(current_);
    if (problem.empty()) return ReadStatus::Record;
    skippable_ = true;
    return Fail(problem);
}

// A name may straddle refills, so pieces are appended until the terminator turns up. Exactly 32767
// bytes pass; one more is damage, found before the name can grow past the limit.
bool TArchiveReader::TakeName() {
    // A name is taken a buffer at a time, up to its terminator.
    for (;;) {
        if (begin_ == end_ && !Fill(1)) {
            Fail(SjisLiteral("名前の途中でファイルが終わっています"));
            return false;
        }
        const char* from = buffer_.data() + begin_;
        const auto* terminator = static_cast<const char*>(std::memchr(from, 0, end_ - begin_));
        const auto length = static_cast<std::size_t>((terminator ? terminator : buffer_.data() + end_) - from);
        if (current_.Name.size() + length > kLongestName) {
            // The damage names the longest name the format allows, as far as it goes.
            current_.Name.append(from, kLongestName - current_.Name.size());
            Fail(SjisLiteral("名前が長すぎます"));
            return false;
        }
        current_.Name.append(from, length);
        // The terminator is consumed but not stored. Without one the whole buffer has been used
        // up, so the next turn refills it.
        const std::size_t taken = length + (terminator ? 1 : 0);
        begin_ += taken;
        position_ += static_cast<int64_t>(taken);
        if (!terminator) continue;
        if (!current_.Name.empty()) return true;
        Fail(SjisLiteral("名前が空です"));
        return false;
    }
}

bool TArchiveReader::NextDataBlock(std::span<const char>& block) {
    // True with an empty block means the data are complete, whereas false means they broke off.
    if (dataLeft_ == 0) {
        block = {};
        return true;
    }
    if (begin_ == end_ && !Fill(1)) {
        Fail(SjisLiteral("データの途中でファイルが終わっています"));
        return false;
    }
    // Bounded by the data left, so a block never reaches into the next record. With 250 bytes left
    // and 100 buffered, this call gives 100 and later calls the rest.
    std::size_t count = static_cast<std::size_t>(std::min<int64_t>(dataLeft_, static_cast<int64_t>(end_ - begin_)));
    block = std::span<const char>(buffer_.data() + begin_, count);
    begin_ += count;
    position_ += static_cast<int64_t>(count);
    dataLeft_ -= static_cast<int64_t>(count);
    return true;
}

bool TArchiveReader::SkipData() {
    int64_t buffered = static_cast<int64_t>(end_ - begin_);
    if (dataLeft_ <= buffered) {
        begin_ += static_cast<std::size_t>(dataLeft_);
    } else {
        // The source stands ahead of position_ by the buffered bytes, so the target is counted
        // from position_. At position 1000 with 200 buffered and 500 left, the source is at 1200
        // and must go to 1500; the buffered bytes all belong to the skipped data and are dropped.
        if (!source_->Seek(position_ + dataLeft_)) {
            Fail(SjisLiteral("データを読み飛ばせません"));
            return false;
        }
        begin_ = end_ = 0;
    }
    position_ += dataLeft_;
    dataLeft_ = 0;
    return true;
}
