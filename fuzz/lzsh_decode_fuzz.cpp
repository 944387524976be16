// Decodes arbitrary bytes as a packed stream. The first four bytes choose the
// recorded size (so damaged streams meet both small and large limits) and, in
// their top bit, whether the decoder also holds the stream to the encoder's
// own form; the decoder must end with some status, never write past the size
// and never touch memory outside its buffers. A stream that decodes cleanly
// must encode and decode back to the same bytes, and what the encoder wrote
// must pass as its own form.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codec/LZSHCompressor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    uint32_t recorded;
    std::memcpy(&recorded, data, sizeof recorded);
    const int64_t outputSize = recorded % (1u << 20);
    const uint8_t* stream = data + 4;
    const std::size_t length = size - 4;

    TLZSHCompressor compressor;
    LZSHMemoryReader reader(stream, length);
    LZSHVectorWriter writer;
    LZSHJob job{static_cast<int64_t>(length), outputSize, {}};
    job.asEncoded = (recorded >> 31) != 0;
    const LZSHStatus status = compressor.Decode(writer, reader, job);
    if (static_cast<int64_t>(writer.bytes.size()) > outputSize ||
        compressor.BytesWritten() != static_cast<int64_t>(writer.bytes.size()) ||
        compressor.BytesRead() > static_cast<int64_t>(length)) {
        std::abort();
    }
    if (status != LZSHStatus::Ok) {
        return 0;
    }
    LZSHMemoryReader again(writer.bytes.data(), writer.bytes.size());
    LZSHVectorWriter packed;
    compressor.SearchLimit = 64;
    if (compressor.Encode(packed, again, {static_cast<int64_t>(writer.bytes.size()), 0, {}}) != LZSHStatus::Ok) {
        std::abort();
    }
    LZSHMemoryReader packedReader(packed.bytes.data(), packed.bytes.size());
    LZSHVectorWriter expanded;
    LZSHJob exact{static_cast<int64_t>(packed.bytes.size()), outputSize, {}};
    exact.asEncoded = true;
    if (compressor.Decode(expanded, packedReader, exact) != LZSHStatus::Ok || expanded.bytes != writer.bytes) {
        std::abort();
    }
    return 0;
}
