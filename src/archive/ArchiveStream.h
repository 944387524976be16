// The archive's bytes: file records closed by one zero byte, little-endian
// fields, no header and no checksum. The writer and the reader move data in
// large blocks through one buffer each; callers copy content straight into or
// out of that buffer. The reader trusts nothing: every field is checked
// against the format and against the bytes the file really holds, and the
// first damage stops it with a description that names the record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/Fileop.h"

constexpr uint8_t kRecordMarker = 1;
constexpr uint8_t kEndByte = 0;
constexpr uint8_t kHighestMethod = 4;
// Bytes of a record besides its name: marker, terminator, size, three times,
// method, data length.
constexpr int64_t kRecordOverhead = 1 + 1 + 4 + 3 * 8 + 1 + 4;
// Sizes, data lengths and the reader's positions are signed 32-bit fields.
constexpr int64_t kFormatLimit = INT32_MAX;

class TArchiveWriter {
public:
    explicit TArchiveWriter(TFileHandle& file);

    void PutByte(uint8_t value);
    void PutInt32(int32_t value);
    void PutUInt64(uint64_t value);
    void PutBytes(const void* bytes, std::size_t count);
    // Room for at most `wanted` bytes in the buffer; Commit the number filled.
    std::span<char> Reserve(std::size_t wanted);
    void Commit(std::size_t count);
    // Writes out what is buffered; false once any write has failed.
    bool Flush();
    bool Failed() const { return failed_; }
    int64_t Position() const { return position_; }

private:
    TFileHandle& file_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    int64_t position_ = 0;
    bool failed_ = false;
};

// One file record up to its data.
struct TArchiveRecord {
    int Number = 0;      // 1 for the first record
    int64_t Offset = 0;  // of the marker byte
    std::string Name;    // Shift-JIS, '\' between parts
    int32_t Size = 0;
    TFileTimes Times;
    uint8_t Method = 0;
    int32_t DataLength = 0;
};

enum class ReadStatus { Record, End, Damaged };

class TArchiveReader {
public:
    TArchiveReader();
    bool Open(const std::filesystem::path& path);

    // The next record's header; after Record its data must be read or skipped
    // before the next call.
    ReadStatus Next(TArchiveRecord& record);
    // The next piece of the current record's data; empty once it is all read.
    // False when the file ended early or could not be read (Damage says so).
    bool NextDataBlock(std::span<const char>& block);
    bool SkipData();
    // Shift-JIS description of the damage that stopped the reader.
    const std::string& Damage() const { return damage_; }

private:
    bool Fill(std::size_t wanted);
    bool Take(void* out, std::size_t count);
    bool TakeInt32(int32_t& value);
    bool TakeUInt64(uint64_t& value);
    ReadStatus Fail(const std::string& what);

    TFileHandle file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // first unread byte in the buffer
    std::size_t end_ = 0;    // end of the buffered bytes
    int64_t position_ = 0;   // archive offset of buffer_[begin_]
    int64_t fileSize_ = 0;
    int64_t dataLeft_ = 0;
    TArchiveRecord current_;
    std::string damage_;
};
