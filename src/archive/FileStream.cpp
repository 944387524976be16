#include "archive/FileStream.h"

std::unique_ptr<TByteSource> OpenArchiveFile(const std::filesystem::path& path) {
    TFileHandle file = OpenForReading(path);
    if (!file.IsOpen()) return nullptr;
    auto size = file.Size();
    if (!size) return nullptr;
    return std::make_unique<TFileSource>(std::move(file), *size);
}
