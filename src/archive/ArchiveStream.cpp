#include "archive/ArchiveStream.h"

#include <algorithm>
#include <cstring>

#include "util/Encoding.h"

namespace {

// Large enough to amortise system calls; writes of 1 MiB and more were measured
// to be several times slower than 256 KiB ones on Linux page caches.
constexpr std::size_t kBufferSize = 256 << 10;
// No file system takes a longer relative name; anything longer is damage.
constexpr std::size_t kLongestName = 32767;

template <typename T>
void StoreLittleEndian(T value, char* out) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
}

template <typename T>
T LoadLittleEndian(const char* in) {
    uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return static_cast<T>(value);
}

}  // namespace

TArchiveWriter::TArchiveWriter(TFileHandle& file) : file_(file), buffer_(kBufferSize) {}

void TArchiveWriter::PutByte(uint8_t value) { PutBytes(&value, 1); }

void TArchiveWriter::PutInt32(int32_t value) {
    char bytes[4];
    StoreLittleEndian(value, bytes);
    PutBytes(bytes, sizeof bytes);
}

void TArchiveWriter::PutUInt64(uint64_t value) {
    char bytes[8];
    StoreLittleEndian(value, bytes);
    PutBytes(bytes, sizeof bytes);
}

void TArchiveWriter::PutBytes(const void* bytes, std::size_t count) {
    const char* from = static_cast<const char*>(bytes);
    while (count > 0) {
        std::span<char> room = Reserve(count);
        std::memcpy(room.data(), from, room.size());
        Commit(room.size());
        from += room.size();
        count -= room.size();
    }
}

std::span<char> TArchiveWriter::Reserve(std::size_t wanted) {
    if (used_ == buffer_.size()) Flush();
    return std::span<char>(buffer_.data() + used_, std::min(wanted, buffer_.size() - used_));
}

void TArchiveWriter::Commit(std::size_t count) {
    used_ += count;
    position_ += static_cast<int64_t>(count);
}

bool TArchiveWriter::Flush() {
    if (used_ > 0 && !failed_) failed_ = !file_.WriteAll(buffer_.data(), used_);
    used_ = 0;
    return !failed_;
}

TArchiveReader::TArchiveReader() : buffer_(kBufferSize) {}

bool TArchiveReader::Open(const std::filesystem::path& path) {
    file_ = OpenForReading(path);
    if (!file_.IsOpen()) return false;
    auto size = file_.Size();
    if (!size) return false;
    fileSize_ = *size;
    begin_ = end_ = 0;
    position_ = 0;
    dataLeft_ = 0;
    current_ = TArchiveRecord();
    damage_.clear();
    return true;
}

bool TArchiveReader::Fill(std::size_t wanted) {
    if (end_ - begin_ >= wanted) return true;
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    while (end_ < wanted) {
        int64_t got = file_.Read(buffer_.data() + end_, buffer_.size() - end_);
        if (got <= 0) return false;
        end_ += static_cast<std::size_t>(got);
    }
    return true;
}

bool TArchiveReader::Take(void* out, std::size_t count) {
    if (!Fill(count)) return false;
    std::memcpy(out, buffer_.data() + begin_, count);
    begin_ += count;
    position_ += static_cast<int64_t>(count);
    return true;
}

bool TArchiveReader::TakeInt32(int32_t& value) {
    char bytes[4];
    if (!Take(bytes, sizeof bytes)) return false;
    value = LoadLittleEndian<int32_t>(bytes);
    return true;
}

bool TArchiveReader::TakeUInt64(uint64_t& value) {
    char bytes[8];
    if (!Take(bytes, sizeof bytes)) return false;
    value = LoadLittleEndian<uint64_t>(bytes);
    return true;
}

ReadStatus TArchiveReader::Fail(const std::string& what) {
    damage_ = SjisLiteral("アーカイブが壊れています： ") + what + SjisLiteral("（") + std::to_string(current_.Number) +
              SjisLiteral("番目のレコード、位置 ") + std::to_string(current_.Offset);
    if (!current_.Name.empty()) damage_ += SjisLiteral("、名前 \"") + current_.Name + "\"";
    damage_ += SjisLiteral("）");
    return ReadStatus::Damaged;
}

ReadStatus TArchiveReader::Next(TArchiveRecord& record) {
    int number = current_.Number + 1;
    current_ = TArchiveRecord();
    current_.Number = number;
    current_.Offset = position_;
    uint8_t marker = 0;
    if (!Take(&marker, 1)) return Fail(SjisLiteral("終端バイトの前でファイルが終わっています"));
    if (marker == kEndByte) {
        // Nothing is ever written after the end byte: a record marker that
        // became 0 must not pass for an archive that ends early.
        if (position_ != fileSize_) return Fail(SjisLiteral("終端バイトの後にデータが続いています"));
        return ReadStatus::End;
    }
    if (marker != kRecordMarker)
        return Fail(SjisLiteral("レコードの先頭バイトが不正です (") + std::to_string(marker) + ")");
    for (;;) {
        char c = 0;
        if (!Take(&c, 1)) return Fail(SjisLiteral("名前の途中でファイルが終わっています"));
        if (c == '\0') break;
        if (current_.Name.size() == kLongestName) return Fail(SjisLiteral("名前が長すぎます"));
        current_.Name += c;
    }
    if (current_.Name.empty()) return Fail(SjisLiteral("名前が空です"));
    if (!TakeInt32(current_.Size) || !TakeUInt64(current_.Times.Creation) || !TakeUInt64(current_.Times.LastAccess) ||
        !TakeUInt64(current_.Times.LastWrite) || !Take(&current_.Method, 1) || !TakeInt32(current_.DataLength))
        return Fail(SjisLiteral("レコードの途中でファイルが終わっています"));
    if (current_.Size < 0) return Fail(SjisLiteral("サイズが負の値です"));
    if (current_.DataLength < 0) return Fail(SjisLiteral("データ長が負の値です"));
    if (current_.Method > kHighestMethod)
        return Fail(SjisLiteral("不明な格納方式です (") + std::to_string(current_.Method) + ")");
    if (current_.Method == 0 && current_.DataLength != current_.Size)
        return Fail(SjisLiteral("無圧縮データの長さがサイズと一致しません"));
    if (current_.DataLength > fileSize_ - position_) return Fail(SjisLiteral("データがファイルの終わりを越えています"));
    dataLeft_ = current_.DataLength;
    record = current_;
    return ReadStatus::Record;
}

bool TArchiveReader::NextDataBlock(std::span<const char>& block) {
    if (dataLeft_ == 0) {
        block = {};
        return true;
    }
    if (begin_ == end_ && !Fill(1)) {
        Fail(SjisLiteral("データの途中でファイルが終わっています"));
        return false;
    }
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
        if (!file_.Seek(position_ + dataLeft_)) {
            Fail(SjisLiteral("データを読み飛ばせません"));
            return false;
        }
        begin_ = end_ = 0;
    }
    position_ += dataLeft_;
    dataLeft_ = 0;
    return true;
}
