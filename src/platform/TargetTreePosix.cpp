#include "platform/TargetTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/NativeFile.h"
#include "platform/Rename.h"
#include "platform/WorkFile.h"

namespace {

std::optional<TDirectoryId> FolderId(int descriptor) {
    struct stat st;
    if (fstat(descriptor, &st) != 0) return std::nullopt;
    return TDirectoryId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace

TTargetTree::TTargetTree(std::filesystem::path root) : root_(std::move(root)), random_(std::random_device()()) {}

TOpenFolder::~TOpenFolder() {
    if (Descriptor >= 0) close(Descriptor);
}

TTargetTree::~TTargetTree() { CloseFrom(0); }

void TTargetTree::CloseFrom(std::size_t level) {
    if (openFolders_.size() > level) openFolders_.resize(level);
}

const TOpenFolder* TTargetTree::OpenDirectories(const std::vector<std::string>& directories) {
    // openFolders_[0] is the root, [k] the directory directories[k - 1].
    std::size_t kept = 0;
    while (kept < directories.size() && kept + 1 < openFolders_.size() && openPath_[kept] == directories[kept]) ++kept;
    CloseFrom(kept + 1);
    openPath_.resize(openFolders_.empty() ? 0 : openFolders_.size() - 1);
    sweepDue_ = false;
    if (openFolders_.empty()) {
        // The root is the caller's choice and may itself be a link; below it
        // nothing is followed. A missing root is made with the first file, so
        // an archive without files leaves no trace.
        int root = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        sweepDue_ = root >= 0;
        const bool made = root < 0 && errno == ENOENT;
        if (made) {
            std::error_code error;
            std::filesystem::create_directories(root_, error);
            root = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (root < 0) return nullptr;
        openFolders_.push_back(std::make_shared<const TOpenFolder>(root, made));
    }
    for (std::size_t level = openPath_.size(); level < directories.size(); ++level) {
        int parent = openFolders_.back()->Descriptor;
        const char* name = directories[level].c_str();
        int next = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        sweepDue_ = next >= 0;
        bool made = next < 0 && errno == ENOENT && mkdirat(parent, name, 0777) == 0;
        if (made) next = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return nullptr;
        // A folder made earlier in the run, opened again after the tree went elsewhere, is still the tree's.
        if (made || !made_.empty()) {
            const std::optional<TDirectoryId> id = FolderId(next);
            if (made && id) made_.insert(*id);
            made = made || (id && made_.count(*id) > 0);
        }
        openFolders_.push_back(std::make_shared<const TOpenFolder>(next, made));
        openPath_.push_back(directories[level]);
    }
    return openFolders_.back().get();
}

namespace {

// Old files keep the rule they had when they were written over in place: a
// name held by anything but a regular file the caller may write is refused,
// never replaced.
bool MayTakeName(int directory, const char* name) {
    struct stat st;
    if (fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode) && faccessat(directory, name, W_OK, AT_EACCESS) == 0;
}

// Whether anything holds the name, a dangling link too; also true when that cannot be told.
bool Holds(int directory, const char* name, bool& told) {
    struct stat st;
    const bool holds = fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    told = holds || errno == ENOENT;
    return holds || !told;
}

}  // namespace

void TTargetTree::SweepOnce(int directory) {
    TDirectoryHandle folder = TNativeFile::AdoptDirectory(fcntl(directory, F_DUPFD_CLOEXEC, 0));
    auto id = folder.Id();
    if (id && swept_.insert(*id).second) RemoveUnlockedFiles(folder, IsWorkFileName);
}

std::string TTargetTree::TemporaryName(const std::string& name) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string temporary = WorkFileStem(name);
    for (std::size_t k = 0; k < kWorkFileUniqueLength; ++k) temporary += kLetters[random_() % (sizeof kLetters - 1)];
    return temporary;
}

TTargetFile TTargetTree::CreateFile(const std::vector<std::string>& components, TTakenName taken) {
    if (components.empty()) return TTargetFile();
    std::vector<std::string> directories(components.begin(), components.end() - 1);
    const TOpenFolder* folder = OpenDirectories(directories);
    if (!folder) return TTargetFile();
    const int directory = folder->Descriptor;
    if (sweepDue_) SweepOnce(directory);
    const std::string& name = components.back();
    TTargetFile file;
    file.taken_ = taken;
    // Even a folder the tree made may hold what the tree wrote there before.
    bool told = true;
    if (taken == TTakenName::Keep && Holds(directory, name.c_str(), told)) {
        file.nameTaken_ = told;
        return file;
    }
    if (!folder->Made && !MayTakeName(directory, name.c_str())) return TTargetFile();
    file.directory_ = openFolders_.back();
    file.name_ = name;
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    // A name taken by chance, even by a file of the archive itself, is tried again under another.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = TemporaryName(name);
        int descriptor = openat(directory, temporary.c_str(), kFlags, 0666);
        if (descriptor >= 0) {
            file.handle_ = TNativeFile::Adopt(descriptor);
            // Where the file system keeps no locks, nothing ever counts as abandoned.
            file.handle_.TryLock();
            file.temporaryName_ = std::move(temporary);
            return file;
        }
        if (errno != EEXIST) break;
    }
    return TTargetFile();
}

TTargetFile::TTargetFile(TTargetFile&& other) noexcept
    : directory_(std::move(other.directory_)),
      temporaryName_(std::move(other.temporaryName_)),
      name_(std::move(other.name_)),
      handle_(std::move(other.handle_)),
      taken_(other.taken_),
      nameTaken_(other.nameTaken_) {
    other.temporaryName_.clear();
}

TTargetFile& TTargetFile::operator=(TTargetFile&& other) noexcept {
    if (this != &other) {
        Discard();
        directory_ = std::move(other.directory_);
        temporaryName_ = std::move(other.temporaryName_);
        name_ = std::move(other.name_);
        handle_ = std::move(other.handle_);
        taken_ = other.taken_;
        nameTaken_ = other.nameTaken_;
        other.temporaryName_.clear();
    }
    return *this;
}

TTargetFile::~TTargetFile() { Discard(); }

bool TTargetFile::Commit() {
    if (temporaryName_.empty()) return false;
    bool closed = handle_.Close();
    const int folder = directory_->Descriptor;
    if (closed && taken_ == TTakenName::Keep) {
        const RenameResult renamed = RenameNoReplaceIn(folder, temporaryName_.c_str(), name_.c_str());
        nameTaken_ = renamed == RenameResult::TargetExists;
        if (renamed == RenameResult::Renamed) temporaryName_.clear();
    } else if (closed && renameat(folder, temporaryName_.c_str(), folder, name_.c_str()) == 0) {
        // renameat never follows the name it replaces, and refuses a directory.
        temporaryName_.clear();
    }
    bool committed = temporaryName_.empty();
    Discard();
    return committed;
}

void TTargetFile::Discard() {
    handle_.Close();
    if (!temporaryName_.empty()) unlinkat(directory_->Descriptor, temporaryName_.c_str(), 0);
    temporaryName_.clear();
    directory_.reset();
}
