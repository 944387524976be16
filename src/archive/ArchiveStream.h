// The archive's bytes, written and read in this one unit: file records closed
// by one zero byte, little-endian fields, no header; what this program adds
// after the end byte (the checksum trailer) no reader of the format reads. The
// writer fills a byte sink and the reader drains a byte source, each through
// one large buffer; callers copy content straight into or out of that buffer.
// The reader trusts nothing: every field is checked against the format and
// against the bytes the source really holds, and the first damage stops it
// with a description that names the record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/ByteStream.h"
#include "archive/ChecksumTrailer.h"
#include "platform/FileHandle.h"

constexpr uint8_t kRecordMarker = 1;
constexpr uint8_t kEndByte = 0;
constexpr uint8_t kStoredMethod = 0;
constexpr uint8_t kHighestMethod = 4;
// Bytes of a record besides its name: marker, terminator, size, three times,
// method, data length.
constexpr int64_t kRecordOverhead = 1 + 1 + 4 + 3 * 8 + 1 + 4;
// Sizes, data lengths and the reader's positions are signed 32-bit fields.
constexpr int64_t kFormatLimit = INT32_MAX;
// The longest record name the reader takes; anything longer is damage there,
// so the writer never records one.
constexpr std::size_t kLongestName = 32767;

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

class TArchiveWriter {
public:
    explicit TArchiveWriter(TByteSink& sink);

    // A record from its marker up to its content block. The method is chosen
    // only once the content has been tried, so the block has its own head.
    void PutRecordHead(const std::string& name, int32_t size, const TFileTimes& times);
    // The content block's method and data length; the data follow through
    // PutBytes or Reserve and Commit.
    void PutContentHead(uint8_t method, int32_t dataLength);
    void PutEnd();
    void PutBytes(const char* bytes, std::size_t count);
    // Room for at most `wanted` bytes in the buffer; Commit the number filled.
    std::span<char> Reserve(std::size_t wanted);
    void Commit(std::size_t count);
    // Hands what is buffered to the sink; false once any write has failed.
    bool Flush();
    bool Failed() const { return sink_.Failed(); }
    std::error_code Error() const { return sink_.Error(); }
    int64_t Position() const { return position_; }

private:
    void PutByte(uint8_t value);
    template <typename T>
    void PutLittleEndian(T value);

    TByteSink& sink_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    int64_t position_ = 0;
};

enum class ReadStatus { Record, End, Damaged };

// The head of the record whose marker begins `bytes`, at `offset` in an
// archive whose records end at `recordsEnd`: what the reader would take
// there, for a reader that goes straight to a record it knows. None when the
// bytes do not hold a whole head the reader would take.
std::optional<TArchiveRecord> ParseRecordHead(std::span<const char> bytes, int64_t offset, int64_t recordsEnd);

class TArchiveReader {
public:
    TArchiveReader();
    // Reads the archive from the first byte of `source`, which must outlive
    // the reading; false when the source cannot go there.
    bool Open(TByteSource& source);
    // The same for an archive file (OpenArchiveFile); false when it cannot be opened.
    bool Open(const std::filesystem::path& path);

    // The next record's header; after Record its data must be read or skipped
    // before the next call.
    ReadStatus Next(TArchiveRecord& record);
    // The next piece of the current record's data; empty once it is all read.
    // False when the source ended early or could not be read (Damage says so).
    bool NextDataBlock(std::span<const char>& block);
    bool SkipData();
    // Shift-JIS description of the damage that stopped the reader.
    const std::string& Damage() const { return damage_; }
    // After Next returned Damaged: true when only the record's own fields are
    // wrong (an unknown method, a size that cannot be) while its data length
    // still leads to the next record. Next has then filled in the record,
    // Problem says what is wrong with it, and SkipData goes on past it.
    bool Skippable() const { return skippable_; }
    const std::string& Problem() const { return problem_; }
    // The checksum trailer after the end byte, as found from the end when
    // the archive was opened (ChecksumTrailer.h).
    const TTrailer& Trailer() const { return trailer_; }
    // After End: the end byte was followed by bytes that begin as a trailer
    // does but could not be found from the end (a damaged length field).
    bool DamagedTrailerAtEnd() const { return damagedTrailerAtEnd_; }

private:
    bool Fill(std::size_t wanted);
    bool Take(void* out, std::size_t count);
    // The current record's name, up to and past its terminator; false, with
    // the damage told, when it is not a name the format allows.
    bool TakeName();
    ReadStatus Fail(const std::string& what);
    // Whether what follows the end byte begins as a checksum trailer.
    bool FollowedByTrailer();

    TByteSource* source_ = nullptr;
    std::unique_ptr<TByteSource> ownedSource_;  // the file of Open(path)
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // first unread byte in the buffer
    std::size_t end_ = 0;    // end of the buffered bytes
    int64_t position_ = 0;   // archive offset of buffer_[begin_]
    int64_t sourceSize_ = 0;
    int64_t dataLeft_ = 0;
    TArchiveRecord current_;
    std::string damage_;
    std::string problem_;
    bool skippable_ = false;
    TTrailer trailer_;
    bool damagedTrailerAtEnd_ = false;
};
