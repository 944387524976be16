/*
 * Lets the codec run on plain memory, reading from a borrowed buffer and appending its output to a
 * vector.
 */
#include "codec/LZSHStream.h"

#include <algorithm>
#include <cstring>

std::ptrdiff_t LZSHMemoryReader::Read(uint8_t* buffer, std::size_t size) {
    const std::size_t count = std::min(size, size_ - offset_);
    // An empty source may carry a null pointer, which memcpy must not get even for zero bytes.
    if (count > 0) {
        std::memcpy(buffer, data_ + offset_, count);
    }
    offset_ += count;
    return static_cast<std::ptrdiff_t>(count);
}

bool LZSHVectorWriter::Write(const uint8_t* data, std::size_t size) {
    bytes.insert(bytes.end(), data, data + size);
    return true;
}
