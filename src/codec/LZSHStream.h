// What one run of the codec is given and what it ends with: block-wise byte
// streams, the job's limits and progress hook, and the run's status. The
// codec reads and writes whole buffers, so a caller's stream costs one virtual
// call per chunk rather than one per byte, and tests and the fuzzer can feed
// it plain memory. The codec itself never opens a file: callers bring their
// own reader and writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class LZSHReader {
public:
    virtual ~LZSHReader() = default;
    // Copies up to `size` bytes into `buffer`. Returns the count copied, 0 at
    // the end of the data, or -1 when reading failed.
    virtual std::ptrdiff_t Read(uint8_t* buffer, std::size_t size) = 0;
};

class LZSHWriter {
public:
    virtual ~LZSHWriter() = default;
    // Writes all `size` bytes; false when they could not be written.
    virtual bool Write(const uint8_t* data, std::size_t size) = 0;
};

// Called between chunks with the number of input bytes consumed so far (the
// file's bytes when encoding, the packed bytes when decoding); returns true to
// cancel the run.
using LZSHProgress = std::function<bool(int64_t consumed)>;

enum class LZSHStatus {
    Ok,
    Cancelled,    // the progress hook asked to stop
    ReadFailed,   // the reader returned -1
    WriteFailed,  // the writer refused bytes
    Truncated,    // the packed data ended before the end marker
    Damaged,      // a code-length table, or with asEncoded any bits, no writer produces
    Overrun,      // the stream holds more bytes than the recorded size
    Underrun,     // the end marker came before the recorded size
    InvalidMode,  // Run with a mode other than 0 or 1
    TooLong,      // Encode with an input length above LZSHMaxInput
};

// The longest input a stream can hold (2 GiB - 1 bytes, as a file record).
constexpr int64_t LZSHMaxInput = 2147483647;

// What one run may read and write.
struct LZSHJob {
    // Encode: the file's size, the most bytes read from the source. Decode:
    // the record's data length, the most packed bytes read.
    int64_t inputLength = 0;
    // Decode: the recorded size; no more bytes than this are ever written.
    int64_t outputSize = 0;
    LZSHProgress progress;  // optional
    // Decode: also hold the bits expanding ignores to what the encoder writes,
    // and end Damaged where they differ: the one-bit code of a lone symbol
    // is 0; the end marker has the length code 0, and after it come filler
    // literals 0 to the end of its group, zero bits to the end of a byte, and
    // that byte is the last of inputLength. For a caller about to copy packed
    // data as the stream a fresh encode would give.
    bool asEncoded = false;
};

class LZSHMemoryReader : public LZSHReader {
public:
    LZSHMemoryReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::ptrdiff_t Read(uint8_t* buffer, std::size_t size) override;

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

class LZSHVectorWriter : public LZSHWriter {
public:
    bool Write(const uint8_t* data, std::size_t size) override;
    std::vector<uint8_t> bytes;
};
