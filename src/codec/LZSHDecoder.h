// The expanding half of the codec (TLZSHCompressor's mode 1): reads each
// block's code-length tables, rebuilds the code trees as the writer built them
// (LZSHCodeBuilder), and decodes items through a table lookup on the first
// bits of a code. The output goes through a window that holds the recent
// output and goes to the sink in large pieces; a match reaching back before
// the first byte reads zeros (our encoder never writes one, but the reader
// takes it).
//
// Packed data comes from an archive that may be damaged: the decoder never
// writes more than the recorded size, never reads more than the record's data
// length, and ends every stream with a status (LZSHStatus) rather than a
// fault. What it decoded before a fault still reaches the sink.
//
// Expanding stops at the end marker and ignores the value of a lone symbol's
// one-bit code. Only a job with asEncoded reads on after the end marker and
// holds those bits to what the encoder writes, in its own copy of the block
// loop, so a restore's expanding pays nothing for it.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/LZSHStream.h"

class LZSHDecoder {
public:
    // Expands at most job.inputLength packed bytes from the source into at
    // most job.outputSize bytes for the sink; negative sizes count as 0.
    LZSHStatus Decode(LZSHWriter& sink, LZSHReader& source, const LZSHJob& job);

    // Bytes taken from the source and handed to the sink by the last run.
    int64_t BytesRead() const { return bytesRead_; }
    int64_t BytesWritten() const { return bytesWritten_; }

private:
    int64_t bytesRead_ = 0;
    int64_t bytesWritten_ = 0;
    // Kept between runs: large buffers, allocated once.
    std::vector<uint8_t> staging_;  // packed bytes read ahead
    std::vector<uint8_t> output_;   // the output window
};
