// A file written under a hidden name beside its final path (".NAME.XXXXXX")
// that takes the final name only once it is complete: Commit flushes it to
// disk, renames it into place and makes the rename durable; anything else (a
// failure, a cancel, destruction) removes it. Whoever reads the final path
// sees the old file or the new one, never a part.
#pragma once

#include <filesystem>

#include "platform/FileHandle.h"

// What a pending file does with a file its final path already names.
enum class PendingTarget {
    // Replaces it, whatever it is; the new file gets the permissions any new file gets.
    Replace,
    // Updates it as a write in place would: a symbolic link is followed and
    // stays, the permissions stay, and a target that is not a writable regular
    // file is refused.
    Update,
};

class TPendingFile {
public:
    TPendingFile() = default;
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;
    ~TPendingFile();

    // False when the target is refused or the new file cannot be made.
    bool Create(const std::filesystem::path& finalPath, PendingTarget target = PendingTarget::Replace);
    TFileHandle& Handle() { return handle_; }
    // False when flushing, closing or the rename fails; the new file is gone then.
    bool Commit();
    void Discard();

private:
    std::filesystem::path finalPath_;
    std::filesystem::path temporaryPath_;
    TFileHandle handle_;
};
