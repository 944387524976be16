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
//
// This class is the interface the archive code uses (one object, reused from
// file to file; mode 0 packs, mode 1 expands). The work is done by
// LZSHEncoder and LZSHDecoder, each with its own buffers; LZSHFormat.h holds
// the layout both follow, LZSHStream.h the streams, job and status of a run.
// The codec works on the caller's readers and writers only and opens no file.
#pragma once

#include <cstdint>
#include <memory>

#include "codec/LZSHStream.h"

class LZSHDecoder;
class LZSHEncoder;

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
    int64_t bytesRead_ = 0;
    int64_t bytesWritten_ = 0;
    // Made by the first run that needs one (an encoder's search structures
    // cost milliseconds to set up, and a restore or a reusing backup may
    // never pack), then kept between runs with their large buffers.
    std::unique_ptr<LZSHEncoder> encoder_;
    std::unique_ptr<LZSHDecoder> decoder_;
};
