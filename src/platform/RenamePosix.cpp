#include "platform/Rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace {

RenameResult ResultOfError(int error) { return error == EEXIST ? RenameResult::TargetExists : RenameResult::Failed; }

// link() refuses an existing target as renameat2 does; the first name goes
// only once the second exists.
RenameResult RenameByLink(int folder, const char* from, const char* to) {
    if (linkat(folder, from, folder, to, 0) != 0) return ResultOfError(errno);
    if (unlinkat(folder, from, 0) == 0) return RenameResult::Renamed;
    unlinkat(folder, to, 0);
    return RenameResult::Failed;
}

}  // namespace

RenameResult RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    return RenameNoReplaceIn(AT_FDCWD, from.c_str(), to.c_str());
}

RenameResult RenameNoReplaceIn(int folder, const char* from, const char* to) {
    if (renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return RenameResult::Renamed;
    // EINVAL or ENOSYS: the file system or the kernel does not know the flag.
    if (errno == EINVAL || errno == ENOSYS) return RenameByLink(folder, from, to);
    return ResultOfError(errno);
}
