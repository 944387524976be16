// The two borders where Shift-JIS texts meet UTF-8: the operating system's file
// names and environment, and the widgets. A conversion counts only when
// converting back gives the same bytes, so nothing is ever substituted (U+00A5
// would otherwise come back as '\').
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

std::optional<std::string> Utf8ToSjis(std::string_view utf8);
std::optional<std::string> SjisToUtf8(std::string_view sjis);

// Japanese literals are written as UTF-8 in the source; this turns one into the
// system's Shift-JIS bytes. A literal that cannot be converted is a programming
// error and throws std::logic_error.
std::string SjisLiteral(std::string_view utf8);

// Native file-system paths (UTF-8 bytes on POSIX) from and to Shift-JIS texts.
std::optional<std::filesystem::path> NativePath(std::string_view sjis);
std::optional<std::string> SjisPath(const std::filesystem::path& path);
