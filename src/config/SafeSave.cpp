#include "config/SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "config/ConfigExceptions.h"
#include "util/Encoding.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void RaiseCreateError(const std::string& fileName) {
    throw EFCreateError(fileName + SjisLiteral(" ← ファイルを作成出来ません。"));
}

[[noreturn]] void RaiseWriteError(const std::string& fileName) {
    throw EFWriteError(fileName + SjisLiteral(" ← ファイルに書き込めません。"));
}

// The file to replace: a symbolic link is followed, so the link stays a link.
fs::path ResolveTarget(const fs::path& path) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) return path;
    fs::path resolved = fs::weakly_canonical(path, error);
    return error ? path : resolved;
}

// Creates a new, empty file beside the target; its name is unique to this
// process and attempt, and O_EXCL keeps it from reusing anything that exists.
std::optional<std::pair<int, fs::path>> CreateTemporary(const fs::path& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = target;
        candidate += "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
        int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return std::make_pair(fd, candidate);
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the rename itself durable; a failure here loses nothing that was not
// already written, so it is not reported.
void SyncDirectory(const fs::path& directory) {
    int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

void SaveFileSafely(const std::string& fileName, std::string_view bytes) {
    std::optional<fs::path> native = NativePath(fileName);
    if (!native) RaiseCreateError(fileName);
    SaveFileSafely(*native, fileName, bytes);
}

void SaveFileSafely(const fs::path& native, const std::string& fileName, std::string_view bytes) {
    if (native.empty()) RaiseCreateError(fileName);
    fs::path target = ResolveTarget(native);

    // Only what could have been opened for writing in place may be replaced.
    struct stat existing {};
    bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && (!S_ISREG(existing.st_mode) || access(target.c_str(), W_OK) != 0)) RaiseCreateError(fileName);

    auto temporary = CreateTemporary(target);
    if (!temporary) RaiseCreateError(fileName);
    auto [fd, temporaryPath] = *temporary;

    // The replacement keeps the permissions of the file it replaces, where the
    // file system has any.
    if (exists) fchmod(fd, existing.st_mode & 07777);
    bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporaryPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temporaryPath.c_str());
        RaiseWriteError(fileName);
    }
    SyncDirectory(target.parent_path());
}
