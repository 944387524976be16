// The packing half of the codec (TLZSHCompressor's mode 0): reads the input a
// chunk at a time into the window, inserts every position into the search
// trees (LZSHSearchTeam, on one core or two) and takes items greedily from
// the results: a match where the search found 3 bytes or more, else a
// literal. Items are staged into blocks and each block is sent with its own
// Huffman codes (LZSHCodeBuilder), as LZSHFormat.h lays out.
//
// Every step here fixes the stream bit for bit: another reader rebuilds the
// code trees from the lengths in the same way, and the golden streams in
// tests/data/lzsh hold it. Speed comes from doing the steps quickly, never
// from changing them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/LZSHStream.h"

class LZSHSearchTeam;
class LZSHWindow;

class LZSHEncoder {
public:
    LZSHEncoder();
    ~LZSHEncoder();
    LZSHEncoder(const LZSHEncoder&) = delete;
    LZSHEncoder& operator=(const LZSHEncoder&) = delete;

    // Packs at most job.inputLength bytes of the source into the sink.
    // `searchLimit` and `searchThreads` are TLZSHCompressor's SearchLimit and
    // SearchThreads.
    LZSHStatus Encode(LZSHWriter& sink, LZSHReader& source, const LZSHJob& job, int32_t searchLimit, int searchThreads);

    // Bytes taken from the source and handed to the sink by the last run.
    int64_t BytesRead() const { return bytesRead_; }
    int64_t BytesWritten() const { return bytesWritten_; }

private:
    static int SearchCores(int searchThreads, int64_t inputLength);

    int64_t bytesRead_ = 0;
    int64_t bytesWritten_ = 0;
    // Kept between runs: large buffers, allocated once.
    std::unique_ptr<LZSHWindow> window_;
    std::unique_ptr<LZSHSearchTeam> search_;
    std::vector<uint8_t> staging_;  // input read ahead
    std::vector<uint8_t> block_;    // the items of the block being gathered
};
