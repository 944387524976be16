/*
 * Keeps the first 8 MB of a packed stream in memory and the rest in a scratch file, and plays both
 * back in the order written. Write fills the memory before it opens the file, so the file's first
 * byte follows the last one in memory.
 */
#include "archive/PackedBuffer.h"

#include "platform/ScratchFile.h"

TPackedBuffer::TPackedBuffer(int64_t limit) : limit_(limit) {}

TPackedBuffer::~TPackedBuffer() {
    if (scratch_) CloseScratchFile(scratch_);
}

bool TPackedBuffer::Write(const uint8_t* data, std::size_t size) {
    // With a limit of 100, 99 bytes fit and a write that would reach 100 is refused before any of
    // it is kept.
    if (size_ + static_cast<int64_t>(size) >= limit_) return false;
    std::size_t inMemory = 0;
    if (memory_.size() < kMemoryBytes) {
        inMemory = std::min(size, kMemoryBytes - memory_.size());
        memory_.insert(memory_.end(), data, data + inMemory);
    }
    if (inMemory < size) {
        if (!scratch_ && !(scratch_ = OpenScratchFile())) return false;
        if (std::fwrite(data + inMemory, 1, size - inMemory, scratch_) != size - inMemory) return false;
    }
    size_ += static_cast<int64_t>(size);
    return true;
}

bool TPackedBuffer::ForEachPiece(const std::function<void(const char* data, std::size_t size)>& consume) {
    if (!memory_.empty()) consume(memory_.data(), memory_.size());
    if (!scratch_) return true;
    // A stream that was written must be flushed or repositioned before it is read.
    if (std::fflush(scratch_) != 0 || std::fseek(scratch_, 0, SEEK_SET) != 0) return false;
    std::vector<char> piece(1 << 18);
    int64_t left = size_ - static_cast<int64_t>(memory_.size());
    while (left > 0) {
        std::size_t got = std::fread(piece.data(), 1, piece.size(), scratch_);
        if (got == 0) return false;
        got = static_cast<std::size_t>(std::min<int64_t>(left, static_cast<int64_t>(got)));
        consume(piece.data(), got);
        left -= static_cast<int64_t>(got);
    }
    return true;
}
