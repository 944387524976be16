// Decodes arbitrary bytes as a file index, as a backup meets whatever its
// cache holds: no input may crash the decoder or make it reserve beyond what
// its bytes can hold, and an index that decodes encodes to bytes that decode
// to the same index. Random bytes almost never end in their own hash, so each
// input is also decoded with its hash put right after it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "archive/ChecksumTrailer.h"
#include "run/FileIndex.h"

namespace {

void CheckDecode(const std::string& bytes) {
    const std::optional<TFileIndex> index = TFileIndex::Decode(bytes);
    if (!index) return;
    const std::optional<TFileIndex> again = TFileIndex::Decode(index->Encode());
    if (!again || again->SetFolder != index->SetFolder || again->Archive != index->Archive ||
        again->StartedNs != index->StartedNs || again->Files != index->Files)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckDecode(bytes);
    TContentHasher hasher;
    hasher.Update(bytes);
    const TContentHash own = hasher.Digest();
    std::string sealed = bytes;
    for (const uint64_t half : {own.Low, own.High})
        for (int i = 0; i < 8; ++i) sealed += static_cast<char>((half >> (8 * i)) & 0xFF);
    CheckDecode(sealed);
    return 0;
}
