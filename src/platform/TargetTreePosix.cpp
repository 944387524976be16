#include "platform/TargetTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/NativeFile.h"

TTargetTree::TTargetTree(std::filesystem::path root) : root_(std::move(root)) {}

TTargetTree::~TTargetTree() { CloseFrom(0); }

void TTargetTree::CloseFrom(std::size_t level) {
    while (openDescriptors_.size() > level) {
        close(openDescriptors_.back());
        openDescriptors_.pop_back();
    }
}

int TTargetTree::OpenDirectories(const std::vector<std::string>& directories) {
    // openDescriptors_[0] is the root, [k] the directory directories[k - 1].
    std::size_t kept = 0;
    while (kept < directories.size() && kept + 1 < openDescriptors_.size() && openPath_[kept] == directories[kept])
        ++kept;
    CloseFrom(kept + 1);
    openPath_.resize(openDescriptors_.empty() ? 0 : openDescriptors_.size() - 1);
    if (openDescriptors_.empty()) {
        // The root is the caller's choice and may itself be a link; below it
        // nothing is followed. A missing root is made with the first file, so
        // an archive without files leaves no trace.
        int root = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root < 0 && errno == ENOENT) {
            std::error_code error;
            std::filesystem::create_directories(root_, error);
            root = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (root < 0) return -1;
        openDescriptors_.push_back(root);
    }
    for (std::size_t level = openPath_.size(); level < directories.size(); ++level) {
        int parent = openDescriptors_.back();
        const char* name = directories[level].c_str();
        int next = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && mkdirat(parent, name, 0777) == 0)
            next = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return -1;
        openDescriptors_.push_back(next);
        openPath_.push_back(directories[level]);
    }
    return openDescriptors_.back();
}

TFileHandle TTargetTree::CreateFile(const std::vector<std::string>& components) {
    if (components.empty()) return TFileHandle();
    std::vector<std::string> directories(components.begin(), components.end() - 1);
    int directory = OpenDirectories(directories);
    if (directory < 0) return TFileHandle();
    const char* name = components.back().c_str();
    constexpr int kFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Not truncated on opening: a file with a second hard link may share its
    // content with a file outside the target, so it is replaced, not emptied.
    int descriptor = openat(directory, name, kFlags, 0666);
    TFileHandle file = TNativeFile::Adopt(descriptor);
    struct stat st;
    if (!file.IsOpen() || fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode)) return TFileHandle();
    if (st.st_nlink > 1) {
        file.Close();
        if (unlinkat(directory, name, 0) != 0) return TFileHandle();
        // O_EXCL: a new, empty regular file or nothing.
        return TNativeFile::Adopt(openat(directory, name, kFlags | O_EXCL, 0666));
    }
    if (st.st_size > 0 && !file.SetLength(0)) return TFileHandle();
    return file;
}
