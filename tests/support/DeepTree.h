// A chain of folders whose path is longer than the system's path limit, made
// and removed from open folder to open folder, since no call that takes a
// whole path can reach its bottom (std::filesystem::remove_all included).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

class TDeepTree {
public:
    // `levels` folders named `folderName` below `root`, the file `fileName`
    // holding `content` at the bottom.
    TDeepTree(const std::filesystem::path& root, int levels, const std::string& folderName, const std::string& fileName,
              const std::string& content)
        : folderName_(folderName), fileName_(fileName) {
        int parent = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; parent >= 0 && level < levels; ++level) {
            descriptors_.push_back(parent);
            if (mkdirat(parent, folderName.c_str(), 0755) != 0)
                parent = -1;
            else
                parent = openat(parent, folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (parent < 0) throw std::runtime_error("cannot make the deep tree");
        descriptors_.push_back(parent);
        int file = openat(parent, fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        bool written = file >= 0 && write(file, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        if (file >= 0) close(file);
        if (!written) throw std::runtime_error("cannot write the deep file");
    }
    ~TDeepTree() {
        unlinkat(descriptors_.back(), fileName_.c_str(), 0);
        for (std::size_t level = descriptors_.size() - 1; level > 0; --level) {
            close(descriptors_[level]);
            unlinkat(descriptors_[level - 1], folderName_.c_str(), AT_REMOVEDIR);
        }
        close(descriptors_.front());
    }
    TDeepTree(const TDeepTree&) = delete;
    TDeepTree& operator=(const TDeepTree&) = delete;

    // The native relative path of the file, '/' between the parts.
    std::string FilePath() const {
        std::string path;
        for (std::size_t level = 1; level < descriptors_.size(); ++level) path += folderName_ + "/";
        return path + fileName_;
    }

private:
    std::string folderName_;
    std::string fileName_;
    std::vector<int> descriptors_;
};
