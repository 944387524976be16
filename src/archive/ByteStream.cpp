/*
 * Keeps a sink's first failure so that later writes are skipped, and serves reads from memory by
 * copying from an offset that stays within the span.
 */
#include "archive/ByteStream.h"

#include <algorithm>
#include <cstring>

bool TByteSink::Write(const char* data, std::size_t size) {
    if (!failed_) failed_ = !WriteBytes(data, size);
    return !failed_;
}

int64_t TMemorySource::Read(char* buffer, std::size_t size) {
    std::size_t count = std::min(size, bytes_.size() - offset_);
    if (count > 0) std::memcpy(buffer, bytes_.data() + offset_, count);
    offset_ += count;
    return static_cast<int64_t>(count);
}

bool TMemorySource::Seek(int64_t position) {
    if (position < 0 || position > Size()) return false;
    offset_ = static_cast<std::size_t>(position);
    return true;
}
