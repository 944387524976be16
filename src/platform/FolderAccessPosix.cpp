/*
 * Climbs from the folder to the nearest existing path, then checks its type and access rights,
 * returning the first obstacle.
 */
#include "platform/FolderAccess.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace fs = std::filesystem;

TFolderProblem FolderWriteProblem(const fs::path& folder) {
    fs::path path = folder;
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    // With only /a existing, /a/b/c leads to /a/b and then /a, where the loop stops.
    while (status.type() == fs::file_type::not_found && path.has_relative_path() && path.has_parent_path() &&
           path.parent_path() != path) {
        path = path.parent_path();
        status = fs::status(path, error);
    }
    // A missing path may set error too, so it is told apart here and reported below.
    if (error && status.type() != fs::file_type::not_found) return {path, error};
    if (status.type() == fs::file_type::not_found)
        return {path, std::make_error_code(std::errc::no_such_file_or_directory)};
    if (!fs::is_directory(status)) return {path, std::make_error_code(std::errc::not_a_directory)};
    // The effective ids decide, as they will when the archive is created.
    if (faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return {path, std::error_code(errno, std::system_category())};
    return {path, {}};
}
