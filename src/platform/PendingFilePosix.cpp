#include "platform/PendingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <system_error>

#include "platform/NativeFile.h"
#include "platform/WorkFile.h"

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
    if (kind == PendingTarget::Keep) return S_IRUSR | S_IWUSR;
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

// Earlier versions named a pending file "." + final name + ".XXXXXX", a
// shape a user's own hidden file may have too: only the caller's final names
// tell such a file as abandoned. The final name, or empty for any other name.
std::string_view FinalNameOfEarlierPendingFile(std::string_view name) {
    constexpr std::size_t tail = 1 + kWorkFileUniqueLength;
    if (name.size() < 2 + tail || name.front() != '.' || name[name.size() - tail] != '.') return {};
    if (!AreUniqueLetters(name.substr(name.size() - kWorkFileUniqueLength))) return {};
    return name.substr(1, name.size() - 1 - tail);
}

}  // namespace

TPendingFile::~TPendingFile() { Discard(); }

bool TPendingFile::Create(const fs::path& finalPath, PendingTarget target) {
    Discard();
    if (!finalPath.has_filename()) return false;
    finalPath_ = target == PendingTarget::Update ? FollowLink(finalPath) : finalPath;
    target_ = target;
    std::optional<mode_t> mode = ModeOfNewFile(finalPath_, target);
    if (!mode) return false;

    // mkostemp fills the X with ASCII letters and digits.
    std::string name = WorkFileStem(finalPath_.filename().native()) + std::string(kWorkFileUniqueLength, 'X');
    std::string pattern = (finalPath_.parent_path() / name).native();
    int descriptor = mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) return false;
    fchmod(descriptor, *mode);
    temporaryPath_ = pattern;
    handle_ = TNativeFile::Adopt(descriptor);
    // Where the file system keeps no locks, nothing ever counts as abandoned.
    handle_.TryLock();
    return true;
}

bool TPendingFile::Commit(PendingDurability durability) {
    if (target_ == PendingTarget::Keep) {
        if (CommitAs(finalPath_) == RenameResult::Renamed) return true;
        Discard();
        return false;
    }
    if (temporaryPath_.empty()) return false;
    const bool durable = durability == PendingDurability::Durable;
    bool ok = !durable || handle_.Sync();
    ok = handle_.Close() && ok;
    if (ok && rename(temporaryPath_.c_str(), finalPath_.c_str()) == 0) {
        temporaryPath_.clear();
        if (durable) SyncDirectory(finalPath_.parent_path());
        return true;
    }
    Discard();
    return false;
}

RenameResult TPendingFile::CommitAs(const fs::path& finalPath) {
    if (temporaryPath_.empty() || target_ != PendingTarget::Keep) return RenameResult::Failed;
    // Renamed while still open, so the lock holds until the file has its name.
    RenameResult result = handle_.Sync() ? RenameNoReplace(temporaryPath_, finalPath) : RenameResult::Failed;
    if (result == RenameResult::TargetExists) return result;
    if (result == RenameResult::Renamed) {
        temporaryPath_.clear();
        if (handle_.Close()) {
            SyncDirectory(finalPath.parent_path());
            return result;
        }
        // Synced but not closed cleanly: not trusted as complete.
        unlink(finalPath.c_str());
    }
    Discard();
    return RenameResult::Failed;
}

void TPendingFile::Discard() {
    handle_.Close();
    if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
}

int RemoveAbandonedPendingFiles(const TDirectoryHandle& folder,
                                const std::function<bool(std::string_view finalName)>& isFinalName) {
    return RemoveUnlockedFiles(folder, [&](std::string_view name) {
        std::string_view finalName = FinalNameOfWorkFile(name);
        if (finalName.empty()) finalName = FinalNameOfEarlierPendingFile(name);
        return !finalName.empty() && isFinalName(finalName);
    });
}
