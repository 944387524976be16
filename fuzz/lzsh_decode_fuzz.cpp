// Decodes arbitrary bytes as a packed stream. The first four bytes choose the
// recorded size (so damaged streams meet both small and large limits); the
// decoder must end with some status, never write past the size and never
// touch memory outside its buffers. A stream that decodes cleanly must encode
// and decode back to the same bytes.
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
    const LZSHStatus status = compressor.Decode(writer, reader, {static_cast<int64_t>(length), outputSize, {}});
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
    if (compressor.Decode(expanded, packedReader, {static_cast<int64_t>(packed.bytes.size()), outputSize, {}}) !=
            LZSHStatus::Ok ||
        expanded.bytes != writer.bytes) {
        std::abort();
    }
    return 0;
}
