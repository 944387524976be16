// Creates restored files below a root directory. The root and the directories
// on the way are made when missing; a symbolic link below the root, as a directory or as the
// file itself, is never followed, so an archive cannot write outside its
// target through links planted there. The directories of the last file stay
// open, so the files of one folder, and the folders beside it, cost no
// repeated lookups.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileHandle.h"

class TTargetTree {
public:
    explicit TTargetTree(std::filesystem::path root);
    TTargetTree(const TTargetTree&) = delete;
    TTargetTree& operator=(const TTargetTree&) = delete;
    ~TTargetTree();

    // components: native names, the last one the file's; replaces an existing
    // regular file of that name. A closed handle on failure.
    TFileHandle CreateFile(const std::vector<std::string>& components);

private:
    int OpenDirectories(const std::vector<std::string>& directories);
    void CloseFrom(std::size_t level);

    std::filesystem::path root_;
    std::vector<std::string> openPath_;
    std::vector<int> openDescriptors_;
};
