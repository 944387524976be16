// Packs inputs built from arbitrary bytes with the match search on one core
// and on two: the streams must be identical and expand back to the input.
// Short fuzz inputs are tiled into long ones (first byte: depth, next two:
// copies, next: how much each copy is altered), so searches span several
// ranges and histories and meet long matches, runs and near-repeats.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/LZSHCompressor.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pack(TLZSHCompressor& compressor, const Bytes& input, int threads) {
    compressor.SearchThreads = threads;
    LZSHMemoryReader reader(input.data(), input.size());
    LZSHVectorWriter writer;
    if (compressor.Encode(writer, reader, {static_cast<int64_t>(input.size()), 0, {}}) != LZSHStatus::Ok) {
        std::abort();
    }
    return writer.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr std::size_t MaxInput = 200000;
    if (size < 5) {
        return 0;
    }
    static constexpr int32_t Depths[] = {1, 2, 64, 256, TLZSHCompressor::Unlimited};
    const int32_t depth = Depths[data[0] % 5];
    const std::size_t copies = std::max<std::size_t>(1, data[1] << 8 | data[2]);
    const uint8_t alter = data[3];
    const uint8_t* tile = data + 4;
    const std::size_t tileSize = size - 4;
    Bytes input(std::min(MaxInput, tileSize * copies));
    for (std::size_t k = 0; k < input.size(); ++k) {
        const std::size_t copy = k / tileSize;
        input[k] = static_cast<uint8_t>(tile[k % tileSize] ^ (copy & alter));
    }

    TLZSHCompressor compressor;
    compressor.SearchLimit = depth;
    const Bytes one = Pack(compressor, input, 1);
    if (Pack(compressor, input, 2) != one) {
        std::abort();
    }
    LZSHMemoryReader reader(one.data(), one.size());
    LZSHVectorWriter expanded;
    const LZSHStatus status =
        compressor.Decode(expanded, reader, {static_cast<int64_t>(one.size()), static_cast<int64_t>(input.size()), {}});
    if (status != LZSHStatus::Ok || expanded.bytes != input) {
        std::abort();
    }
    return 0;
}
