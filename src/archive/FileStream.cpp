/*
 * Opens an archive for reading with its length taken once, and starts writeback in steps while one
 * is written.
 */
#include "archive/FileStream.h"

std::unique_ptr<TByteSource> OpenArchiveFile(const std::filesystem::path& path) {
    TFileHandle file = OpenForReading(path);
    if (!file.IsOpen()) return nullptr;
    auto size = file.Size();
    if (!size) return nullptr;
    return std::make_unique<TFileSource>(std::move(file), *size);
}

bool TFileSink::WriteBytes(const char* data, std::size_t size) {
    if (!file_.WriteAll(data, size)) return false;
    written_ += static_cast<int64_t>(size);
    // Three writes of 3 MiB start one writeback, of 9 MiB from offset 0.
    if (written_ - handedOn_ >= kWritebackBytes) {
        file_.StartWriteback(handedOn_, written_ - handedOn_);
        handedOn_ = written_;
    }
    return true;
}
