/*
 * Keeps the last 32 KB of input in a ring whose first 272 bytes are repeated behind its end; Store
 * maintains both copies.
 */
#include "codec/LZSHWindow.h"

#include <algorithm>
#include <cstring>

namespace {

// A 258-byte compare read in 16-byte blocks.
constexpr int32_t MirrorSize = 272;

}  // namespace

LZSHWindow::LZSHWindow() : bytes_(Size + MirrorSize) {}

void LZSHWindow::Reset() { std::fill(bytes_.begin(), bytes_.end(), uint8_t{0}); }

void LZSHWindow::Store(int32_t position, const uint8_t* data, int32_t size) {
    while (size > 0) {
        const int32_t at = position & (Size - 1);
        const int32_t chunk = std::min(size, Size - at);
        std::memcpy(&bytes_[at], data, chunk);
        // Twenty bytes stored at 32760 put 8 at the end of the ring, then 12 at slot 0 and again
        // at 32768.
        if (at < MirrorSize) {
            std::memcpy(&bytes_[Size + at], data, std::min(chunk, MirrorSize - at));
        }
        position += chunk;
        data += chunk;
        size -= chunk;
    }
}

uint64_t LZSHWindow::HeadAt(int32_t position) const {
    uint64_t word;
    std::memcpy(&word, At(position), sizeof word);
    // The swap gives big-endian order on a little-endian host.
    return __builtin_bswap64(word);
}
