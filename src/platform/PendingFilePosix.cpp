#include "platform/PendingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <system_error>

#include "platform/NativeFile.h"

namespace fs = std::filesystem;

namespace {

// The file a write in place would reach: a symbolic link is followed, so the
// link stays a link.
fs::path FollowLink(const fs::path& path) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) return path;
    fs::path resolved = fs::weakly_canonical(path, error);
    return error ? path : resolved;
}

// mkostemp makes a private file; an ordinary new file gets 0666 less the umask.
mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The permissions the new file gets; none when the target may not be replaced.
std::optional<mode_t> ModeOfNewFile(const fs::path& target, PendingTarget kind) {
    struct stat existing {};
    if (kind == PendingTarget::Update && stat(target.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode) || access(target.c_str(), W_OK) != 0) return std::nullopt;
        return existing.st_mode & 07777;
    }
    return NewFileMode();
}

// Makes a rename durable; a failure here loses nothing that was not already
// written, so it is not reported.
void SyncDirectory(const fs::path& directory) {
    int descriptor = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

}  // namespace

TPendingFile::~TPendingFile() { Discard(); }

bool TPendingFile::Create(const fs::path& finalPath, PendingTarget target) {
    Discard();
    if (!finalPath.has_filename()) return false;
    finalPath_ = target == PendingTarget::Update ? FollowLink(finalPath) : finalPath;
    std::optional<mode_t> mode = ModeOfNewFile(finalPath_, target);
    if (!mode) return false;

    std::string name = ".";
    name += finalPath_.filename().native();
    name += ".XXXXXX";
    std::string pattern = (finalPath_.parent_path() / name).native();
    int descriptor = mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) return false;
    fchmod(descriptor, *mode);
    temporaryPath_ = pattern;
    handle_ = TNativeFile::Adopt(descriptor);
    return true;
}

bool TPendingFile::Commit() {
    if (temporaryPath_.empty()) return false;
    bool ok = handle_.Sync();
    ok = handle_.Close() && ok;
    if (ok && rename(temporaryPath_.c_str(), finalPath_.c_str()) == 0) {
        temporaryPath_.clear();
        SyncDirectory(finalPath_.parent_path());
        return true;
    }
    Discard();
    return false;
}

void TPendingFile::Discard() {
    handle_.Close();
    if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
}
