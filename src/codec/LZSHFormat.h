// What the encoder and the decoder share, inside src/codec only: the layout
// of the packed stream and two small helpers of the runs.
//
// A stream is a series of blocks. The encoder stages items in groups of eight
// behind a flag byte (bit k set: item k is a match): a literal takes one
// byte, a match three (length - 3, then the distance low byte first). After
// each group, a block whose staged bytes leave no room for another whole
// group (BlockFull) is sent; the decoder counts the same units to know where
// the next block starts, since neither the flag bytes nor any block length
// are sent. A block is sent as the code lengths of the literal alphabet
// (bytes 0..255, then lengths 3..258 as 256..511) and of the distance classes
// (the bit length of a distance; 0 is the end marker), then every item in
// order: a literal's code, or a length's code followed by the distance class's
// code and, from class 2 on, the distance's bits below its top bit.
//
// A code-length table is an 8-bit width w, then for every symbol a 0 bit
// (same length as the symbol before, 0 before the first) or a 1 bit and the
// new length in w bits. All fields go least significant bit first. After the
// end marker, filler literals 0 complete its group, the last block is sent
// and seven 0 bits pad the stream; only whole bytes are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace LZSHFormat {

constexpr int LiteralSymbols = 512;
constexpr int DistanceSymbols = 16;
constexpr int32_t BlockSize = 32768;
constexpr int32_t GroupBytes = 25;  // flag byte and eight matches

// True when a block that has staged `fill` bytes (flag bytes included) of
// whole groups ends there.
constexpr bool BlockFull(int32_t fill) { return fill + GroupBytes > BlockSize; }

// Distance class: the bit length of a distance (0 for the end marker).
inline int DistanceClass(uint32_t distance) { return distance == 0 ? 0 : 32 - __builtin_clz(distance); }

}  // namespace LZSHFormat

// Bytes a run reads from its source, or gathers for its sink, at a time.
constexpr std::size_t LZSHChunkSize = 65536;

// The runs' large buffers live in their encoder or decoder and are reused
// from file to file; this grows one to at least `size` bytes (contents
// unspecified).
inline uint8_t* LZSHSized(std::vector<uint8_t>& buffer, std::size_t size) {
    if (buffer.size() < size) {
        buffer.resize(size);
    }
    return buffer.data();
}
