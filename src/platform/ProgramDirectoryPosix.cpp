/*
 * Resolves the /proc/self/exe link and drops the file name; a failed read or a relative target
 * gives none.
 */
#include "platform/ProgramDirectory.h"

#include <system_error>

std::optional<std::filesystem::path> ProgramDirectory() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute()) return std::nullopt;
    return program.parent_path();
}
