// A file written under a hidden name beside its final path (".NAME.XXXXXX")
// that takes the final name only once it is complete: Commit flushes it to
// disk, renames it into place and makes the rename durable; anything else (a
// failure, a cancel, destruction) removes it. Whoever reads the final path
// sees the old file or the new one, never a part.
#pragma once

#include <filesystem>

#include "platform/FileHandle.h"

class TPendingFile {
public:
    TPendingFile() = default;
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;
    ~TPendingFile();

    // Replaces whatever the final path names once committed.
    bool Create(const std::filesystem::path& finalPath);
    TFileHandle& Handle() { return handle_; }
    // False when flushing, closing or the rename fails; the new file is gone then.
    bool Commit();
    void Discard();

private:
    std::filesystem::path finalPath_;
    std::filesystem::path temporaryPath_;
    TFileHandle handle_;
};
