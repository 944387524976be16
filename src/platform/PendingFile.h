// A file written under a hidden name beside its final path (a work file,
// WorkFile.h) that takes the final name only once it is complete: Commit flushes it to
// disk, renames it into place and makes the rename durable; anything else (a
// failure, a cancel, destruction) removes it. Whoever reads the final path
// sees the old file or the new one, never a part.
//
// The hidden file is locked while it exists (FileHandle.h), so the work file
// of a killed process can be told from one still being written and removed.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/DirectoryListing.h"
#include "platform/FileHandle.h"
#include "platform/Rename.h"

// What a pending file does with a file its final path already names.
enum class PendingTarget {
    // Replaces it, whatever it is; the new file gets the permissions any new file gets.
    Replace,
    // Updates it as a write in place would: a symbolic link is followed and
    // stays, the permissions stay, and a target that is not a writable regular
    // file is refused.
    Update,
    // Keeps it: the new file takes a final name only while that name is free
    // (CommitAs). The new file is readable by its owner only (0600).
    Keep,
};

// How far Commit makes the new file safe from a crash.
enum class PendingDurability {
    // On disk, under its name, before Commit returns.
    Durable,
    // Only whole or not at all for any reader that lives on (no flush): for a
    // cache whose reader checks every byte, which after a crash is the old
    // file, the new one or one it refuses, never one it trusts wrongly.
    Cache,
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
    // The hidden name while the file is pending; empty otherwise.
    const std::filesystem::path& TemporaryPath() const { return temporaryPath_; }
    // False when flushing, closing or the rename fails (or, for Keep, the
    // final name is taken); the new file is gone then. Keep is always durable.
    bool Commit(PendingDurability durability = PendingDurability::Durable);
    // For Keep: flushes the file and gives it the name `finalPath`, in the
    // same folder, unless anything bears that name. On TargetExists the file
    // stays pending, so another name can be tried; on Failed it is gone.
    RenameResult CommitAs(const std::filesystem::path& finalPath);
    void Discard();

private:
    std::filesystem::path finalPath_;
    std::filesystem::path temporaryPath_;
    PendingTarget target_ = PendingTarget::Replace;
    TFileHandle handle_;
};

// Removes from a folder the hidden files that pending files leave behind
// when their process dies: names as Create makes them, or as earlier
// versions made them, whose final name `isFinalName` accepts, regular files
// that no live pending file holds. Returns how many went.
int RemoveAbandonedPendingFiles(const TDirectoryHandle& folder,
                                const std::function<bool(std::string_view finalName)>& isFinalName);
