// The encoder's window: a 32 KB ring of input bytes indexed by position
// modulo its size, zero-filled at the start of a stream.
//
// A match search reads 258 bytes from a position even where they lie past the
// input read so far, so the bytes a ring of exactly this size holds there (old
// input or the initial zeros) shape the search trees; the ring's size is part
// of the stream's definition. A copy of the first bytes after the end lets a
// compare read 258 bytes, in 16-byte blocks, without wrapping.
#pragma once

#include <cstdint>
#include <vector>

class LZSHWindow {
public:
    static constexpr int32_t Size = 32768;
    static constexpr int32_t MaxMatch = 258;

    LZSHWindow();

    void Reset();
    // Stores `size` input bytes at positions from `position` on.
    void Store(int32_t position, const uint8_t* data, int32_t size);

    uint8_t ByteAt(int32_t position) const { return bytes_[position & (Size - 1)]; }
    // MaxMatch bytes (and the rest of a 16-byte block) readable from here.
    const uint8_t* At(int32_t position) const { return &bytes_[position & (Size - 1)]; }
    // The 14-bit hash that picks a position's search tree.
    int32_t HashAt(int32_t position) const {
        return ByteAt(position) | (ByteAt(position + 1) & 7) << 8 | (ByteAt(position + 2) & 7) << 11;
    }
    // The first eight bytes at a position as a big-endian number, so numbers
    // compare like the bytes.
    uint64_t HeadAt(int32_t position) const;

private:
    std::vector<uint8_t> bytes_;  // Size bytes plus the mirrored head
};
