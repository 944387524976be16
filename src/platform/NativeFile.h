// For the platform's POSIX units only: the handle that takes over a descriptor
// the system handed out (-1, a failed open, gives a closed handle).
#pragma once

#include <optional>

#include "platform/DirectoryListing.h"
#include "platform/FileHandle.h"

// The lock of TFileHandle::TryLock on any descriptor the platform holds.
LockResult TryLockDescriptor(int descriptor);

// The length and times of an open descriptor, from one statx; none when
// the look fails or the descriptor is not a regular file.
std::optional<TFileFacts> FactsOfRegularFile(int descriptor);
// The same for the entry `name` of an open directory, looked at without
// opening it (flags as statx takes them: AT_SYMLINK_NOFOLLOW leaves a link a link).
std::optional<TFileFacts> FactsOfRegularFile(int directory, const char* name, int flags);

struct TNativeFile {
    static TFileHandle Adopt(int descriptor) { return TFileHandle(descriptor); }
    static TDirectoryHandle AdoptDirectory(int descriptor) { return TDirectoryHandle(descriptor); }
};
