#include "platform/Rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace {

RenameResult ResultOfError(int error) { return error == EEXIST ? RenameResult::TargetExists : RenameResult::Failed; }

// link() refuses an existing target as renameat2 does; the first name goes
// only once the second exists.
RenameResult RenameByLink(const char* from, const char* to) {
    if (link(from, to) != 0) return ResultOfError(errno);
    if (unlink(from) == 0) return RenameResult::Renamed;
    unlink(to);
    return RenameResult::Failed;
}

}  // namespace

RenameResult RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return RenameResult::Renamed;
    // EINVAL or ENOSYS: the file system or the kernel does not know the flag.
    if (errno == EINVAL || errno == ENOSYS) return RenameByLink(from.c_str(), to.c_str());
    return ResultOfError(errno);
}
