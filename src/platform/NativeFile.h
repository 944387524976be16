// For the platform's POSIX units only: the handle that takes over a descriptor
// the system handed out (-1, a failed open, gives a closed handle).
#pragma once

#include "platform/FileHandle.h"

// The lock of TFileHandle::TryLock on any descriptor the platform holds.
LockResult TryLockDescriptor(int descriptor);

struct TNativeFile {
    static TFileHandle Adopt(int descriptor) { return TFileHandle(descriptor); }
};
