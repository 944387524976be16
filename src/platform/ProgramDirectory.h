// The directory that holds the running program's file, where a portable copy
// keeps its settings.
#pragma once

#include <filesystem>
#include <optional>

// An absolute path; none when the system cannot tell.
std::optional<std::filesystem::path> ProgramDirectory();
