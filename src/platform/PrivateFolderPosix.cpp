#include "platform/PrivateFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

bool MakePrivateFolders(const std::filesystem::path& folder) {
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error)) return !folder.empty();
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && !MakePrivateFolders(parent)) return false;
    // EEXIST: made by someone else meanwhile, or not a folder at all.
    return mkdir(folder.c_str(), S_IRWXU) == 0 || (errno == EEXIST && std::filesystem::is_directory(folder, error));
}
