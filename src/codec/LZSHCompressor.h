// TLZSHCompressor: the system's own packed stream. LZ77 over a 16 KB history
// with binary search trees per 3-byte hash and greedy match choice; items go
// in groups of eight behind a flag byte into blocks of at most 32 KB, and each
// block is sent with its own Huffman code lengths, bits least significant
// first. The stream carries no length and no check value: the archive record
// around it holds the expanded size, and the reader cuts the output to it.
//
// The stream is fixed bit for bit by the encoder's steps (tree shapes, block
// rule, code building with its quicksort), because another reader rebuilds
// the code trees the same way; speed comes from doing those steps quickly,
// never from changing them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/LZSHStream.h"

class LZSHSearchTeam;
class LZSHWindow;

enum class LZSHStatus {
    Ok,
    Cancelled,    // the progress hook asked to stop
    ReadFailed,   // the reader returned -1
    WriteFailed,  // the writer refused bytes
    Truncated,    // the packed data ended before the end marker
    Damaged,      // a code-length table no writer produces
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
};

class TLZSHCompressor {
public:
    static constexpr int32_t Unlimited = 2147483647;

    TLZSHCompressor();
    ~TLZSHCompressor();
    TLZSHCompressor(const TLZSHCompressor&) = delete;
    TLZSHCompressor& operator=(const TLZSHCompressor&) = delete;

    // Tree levels a match search may descend: 64, 128, 256 or Unlimited for
    // the compression types 1 to 4.
    int32_t SearchLimit = Unlimited;

    // Cores the match search may use: 1 or 2, or 0 to use a second core when
    // there is one and the input is large enough to gain from it. The packed
    // stream does not depend on it.
    int SearchThreads = 0;

    // Mode 0 encodes the source into the sink, mode 1 decodes it.
    LZSHStatus Run(int mode, LZSHWriter& sink, LZSHReader& source, const LZSHJob& job);
    LZSHStatus Encode(LZSHWriter& sink, LZSHReader& source, const LZSHJob& job);
    LZSHStatus Decode(LZSHWriter& sink, LZSHReader& source, const LZSHJob& job);

    // Bytes taken from the source and handed to the sink by the last run. After
    // a decode that did not end Ok, BytesWritten tells how much of the file
    // was recovered; the rest of the recorded size is the caller's to fill.
    int64_t BytesRead() const { return bytesRead_; }
    int64_t BytesWritten() const { return bytesWritten_; }

private:
    int SearchCores(int64_t inputLength) const;

    int64_t bytesRead_ = 0;
    int64_t bytesWritten_ = 0;
    // Kept between runs: large buffers, allocated once.
    std::unique_ptr<LZSHWindow> window_;
    std::unique_ptr<LZSHSearchTeam> search_;
    std::vector<uint8_t> staging_;  // input read ahead
    std::vector<uint8_t> work_;     // the encoder's block, the decoder's output window
};

// Distance class: the bit length of a distance (0 for the end marker).
inline int LZSHDistanceClass(uint32_t distance) { return distance == 0 ? 0 : 32 - __builtin_clz(distance); }
