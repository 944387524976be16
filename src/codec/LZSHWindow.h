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

    uint8_t ByteAt(int32_t position) const { return bytes_[Slot(position)]; }
    // MaxMatch bytes (and the rest of a 16-byte block) readable from here.
    const uint8_t* At(int32_t position) const { return &bytes_[Slot(position)]; }
    // The 14-bit hash that picks a position's search tree.
    int32_t HashAt(int32_t position) const {
        const uint32_t at = static_cast<uint32_t>(position);  // the last positions of 2 GiB go on past 2^31
        return bytes_[at & (Size - 1)] | (bytes_[(at + 1) & (Size - 1)] & 7) << 8 |
               (bytes_[(at + 2) & (Size - 1)] & 7) << 11;
    }
    // The first eight bytes at a position as a big-endian number, so numbers
    // compare like the bytes.
    uint64_t HeadAt(int32_t position) const;

private:
    static std::size_t Slot(int32_t position) { return static_cast<uint32_t>(position) & (Size - 1); }

    std::vector<uint8_t> bytes_;  // Size bytes plus the mirrored head
};
