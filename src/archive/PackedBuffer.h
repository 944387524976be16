// Where a file's packed stream waits until it is known to be smaller than the
// file: in memory while it is small, then in a scratch file. It refuses bytes
// once the stream would reach the file's size, which stops the encoder early
// for a file that does not shrink; that file is stored instead.
#pragma once

#include <cstdio>
#include <functional>
#include <vector>

#include "codec/LZSHStream.h"

class TPackedBuffer : public LZSHWriter {
public:
    // `limit`: the stream must stay below this many bytes.
    explicit TPackedBuffer(int64_t limit);
    ~TPackedBuffer() override;
    TPackedBuffer(const TPackedBuffer&) = delete;
    TPackedBuffer& operator=(const TPackedBuffer&) = delete;

    bool Write(const uint8_t* data, std::size_t size) override;
    int64_t Size() const { return size_; }
    // Hands the whole stream, in order, to `consume`; false when the scratch
    // file could not be read back.
    bool ForEachPiece(const std::function<void(const char* data, std::size_t size)>& consume);

private:
    static constexpr std::size_t kMemoryBytes = 8 << 20;

    int64_t limit_;
    int64_t size_ = 0;
    std::vector<char> memory_;
    std::FILE* scratch_ = nullptr;
};
