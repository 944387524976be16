// Creates restored files below a root directory. The root and the directories
// on the way are made when missing; a symbolic link below the root, as a directory or as the
// file itself, is never followed, so an archive cannot write outside its
// target through links planted there. The directories of the last file stay
// open, so the files of one folder, and the folders beside it, cost no
// repeated lookups.
//
// A file is written under a hidden name beside its place (a work file,
// WorkFile.h) and takes its name only once it is complete
// (TTargetFile::Commit): a file restored in part, after a full disk, a cancel
// or damaged data, never replaces the file its name held, and leaves nothing
// behind. The rename replaces a name without following it, and a file with a
// second hard link keeps its content there.
//
// A file may also be made to keep what its name holds (TTakenName::Keep): a
// taken name refuses it, and its rename into place replaces nothing, so a
// name taken while it was written wins over it.
//
// A restore that was killed cannot remove its work files; they are locked
// while written, so the next restore into a folder, as it first writes
// there, removes those that no live process holds.
//
// A file costs as few system calls as the rules allow: the folder's
// descriptor is shared with the file rather than duplicated, and in a folder
// the tree made itself (which holds nothing but what the tree wrote) no name
// is looked at before the rename, which replaces no folder and follows no
// link. (A file made without a name and linked to its own through /proc
// costs more than the hidden name and the rename.)
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/DirectoryListing.h"
#include "platform/FileHandle.h"

// An open folder of the tree, closed when neither the tree nor a file uses it.
struct TOpenFolder {
    explicit TOpenFolder(int descriptor, bool made) : Descriptor(descriptor), Made(made) {}
    ~TOpenFolder();
    TOpenFolder(const TOpenFolder&) = delete;
    TOpenFolder& operator=(const TOpenFolder&) = delete;
    const int Descriptor;
    const bool Made;  // made by the tree: it holds nothing but what the tree wrote
};

// What a file does with a name already taken.
enum class TTakenName {
    Replace,  // a regular file the caller may write is replaced
    Keep,     // anything is kept, and the file refused
};

// A restored file on its way to its place. Destroyed without Commit, it is
// removed and its place keeps what it held.
class TTargetFile {
public:
    TTargetFile() = default;
    TTargetFile(TTargetFile&& other) noexcept;
    TTargetFile& operator=(TTargetFile&& other) noexcept;
    TTargetFile(const TTargetFile&) = delete;
    TTargetFile& operator=(const TTargetFile&) = delete;
    ~TTargetFile();

    bool IsOpen() const { return handle_.IsOpen(); }
    TFileHandle& Handle() { return handle_; }
    // Closes the file and renames it into place, replacing the regular file
    // its name held (none with TTakenName::Keep); false when either fails,
    // and the file is gone then.
    bool Commit();
    void Discard();
    // Whether the file was refused, or its commit failed, because its name
    // was taken and was to be kept.
    bool NameTaken() const { return nameTaken_; }

private:
    friend class TTargetTree;

    std::shared_ptr<const TOpenFolder> directory_;  // kept open, whatever the tree closes meanwhile
    std::string temporaryName_;
    std::string name_;
    TFileHandle handle_;
    TTakenName taken_ = TTakenName::Replace;
    bool nameTaken_ = false;
};

class TTargetTree {
public:
    explicit TTargetTree(std::filesystem::path root);
    TTargetTree(const TTargetTree&) = delete;
    TTargetTree& operator=(const TTargetTree&) = delete;
    ~TTargetTree();

    // components: native names, the last one the file's. A name held by a
    // link, a directory, or anything but a regular file the caller may write
    // is refused, as is a name that leaves the tree: a closed file then.
    // With TTakenName::Keep any taken name is refused.
    TTargetFile CreateFile(const std::vector<std::string>& components, TTakenName taken = TTakenName::Replace);

private:
    // The deepest directory open, or null; sweepDue_ tells whether it was just opened and
    // not made by this tree (a folder just made holds no abandoned work files).
    const TOpenFolder* OpenDirectories(const std::vector<std::string>& directories);
    void CloseFrom(std::size_t level);
    // Removes the abandoned work files of a folder the first time a file is made in it.
    void SweepOnce(int directory);
    std::string TemporaryName(const std::string& name);

    std::filesystem::path root_;
    std::vector<std::string> openPath_;
    std::vector<std::shared_ptr<const TOpenFolder>> openFolders_;
    std::set<TDirectoryId> swept_;
    std::set<TDirectoryId> made_;  // the folders below the root that the tree made
    bool sweepDue_ = false;
    std::minstd_rand random_;
};
