// Helpers for names the user types and paths the user picks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Replaces control bytes and \ / : ; , * ? " < > | with '_' (double-byte
// characters are kept whole) and cuts the result to 255 bytes.
std::string MakeValidFileName(std::string_view text);

// True when the Shift-JIS path names an existing directory whose last
// component is not empty; a path with wildcards or a trailing separator is
// false, as on the platform where paths are search patterns.
bool IsExistingDirectory(std::string_view path);

// The size in bytes of the file at the Shift-JIS path; 0 when it cannot be told.
int64_t FileSize(std::string_view path);
