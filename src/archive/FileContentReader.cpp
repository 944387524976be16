/*
 * Serves a file's bytes up to a fixed size, hashing them on the way and handing new ones to the
 * hook. Read fetches or zero-fills, then Pass hashes and forwards before offset_ moves on. Rewind
 * resets offset_ but keeps passed_, which is how a second run knows what the hook has had.
 */
#include "archive/FileContentReader.h"

#include <algorithm>
#include <cstring>

TFileContentReader::TFileContentReader(TFileHandle& file, int32_t size, TContentHasher& hasher, const DataHook& onData)
    : file_(file), hasher_(hasher), onData_(onData), size_(size) {
    hasher_.Reset();
}

std::ptrdiff_t TFileContentReader::Read(uint8_t* buffer, std::size_t size) {
    std::size_t wanted = static_cast<std::size_t>(std::min<int64_t>(size_ - offset_, static_cast<int64_t>(size)));
    if (wanted == 0) return 0;
    // Once the file has ended early it is not read again in this run, so zeros follow even if it
    // grows.
    int64_t got = shrank_ ? 0 : file_.Read(buffer, wanted);
    if (got < 0) return -1;
    if (got == 0) {
        shrank_ = true;
        std::memset(buffer, 0, wanted);
        got = static_cast<int64_t>(wanted);
    }
    Pass(buffer, got);
    offset_ += got;
    return static_cast<std::ptrdiff_t>(got);
}

void TFileContentReader::Pass(const uint8_t* bytes, int64_t count) {
    hasher_.Update(std::span<const char>(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count)));
    // Reads always run on from offset 0, so passed_ is never behind offset_.
    int64_t end = offset_ + count;
    if (end <= passed_) return;
    if (onData_) {
        // If passed_ is 100 after a first run, a second run's read of 150 bytes from offset 0
        // skips 100 and hands on 50.
        auto fresh = static_cast<std::size_t>(passed_ - offset_);
        onData_(std::span<const char>(reinterpret_cast<const char*>(bytes) + fresh,
                                      static_cast<std::size_t>(end - passed_)));
    }
    passed_ = end;
}

bool TFileContentReader::Rewind() {
    hasher_.Reset();
    offset_ = 0;
    shrank_ = false;
    return file_.Seek(0);
}

bool TFileContentReader::SizeChanged() {
    if (shrank_) return true;
    char probe = 0;
    return file_.Read(&probe, 1) > 0;
}
