// Block-wise byte streams for the compressor. The codec reads and writes whole
// buffers, so a caller's stream costs one virtual call per chunk rather than
// one per byte, and tests and the fuzzer can feed it plain memory.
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
