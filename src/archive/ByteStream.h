// Where the archive's bytes go and where they come from. The archive writer
// and reader move whole blocks through these, so a file costs one virtual call
// per block rather than per byte, and tests and the fuzzer can put memory or a
// failing sink in the file's place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>

class TByteSink {
public:
    virtual ~TByteSink() = default;

    // Writes all bytes; false when they, or any bytes before them, could not
    // be written. After a failure nothing more reaches the sink, so a partial
    // archive never gets a well-formed tail.
    bool Write(const char* data, std::size_t size);
    bool Failed() const { return failed_; }
    // The system's reason for the failure, where the sink has one.
    virtual std::error_code Error() const { return {}; }

private:
    virtual bool WriteBytes(const char* data, std::size_t size) = 0;

    bool failed_ = false;
};

class TByteSource {
public:
    virtual ~TByteSource() = default;

    // Copies up to `size` bytes into `buffer`: the count copied, 0 at the end,
    // -1 when reading failed.
    virtual int64_t Read(char* buffer, std::size_t size) = 0;
    // Moves to an absolute position from the first byte.
    virtual bool Seek(int64_t position) = 0;
    // The number of bytes the source holds, known from the start.
    virtual int64_t Size() const = 0;
};

// Bytes the caller keeps alive for as long as they are read.
class TMemorySource : public TByteSource {
public:
    explicit TMemorySource(std::span<const char> bytes) : bytes_(bytes) {}

    int64_t Read(char* buffer, std::size_t size) override;
    bool Seek(int64_t position) override;
    int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }

private:
    std::span<const char> bytes_;
    std::size_t offset_ = 0;
};
