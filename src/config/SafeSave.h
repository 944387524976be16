// Replaces a file's content without ever leaving it half-written: the bytes go
// to a new file beside the target, are flushed to disk, and only then is the
// new file renamed over the target (the platform's pending file). A symbolic
// link stays a link and the file keeps its permissions.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// fileName is a Shift-JIS path. Raises EFCreateError when the new file cannot
// be created (or the target is not a writable regular file), EFWriteError when
// writing, flushing or the final rename fails; in both cases the target is as
// it was and no temporary file remains.
void SaveFileSafely(const std::string& fileName, std::string_view bytes);
// The same for a native path; displayName names it in the messages.
void SaveFileSafely(const std::filesystem::path& native, const std::string& displayName, std::string_view bytes);
