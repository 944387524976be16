/*
 * Cleans typed names byte by byte with regard to double-byte characters, and asks the file system
 * about Shift-JIS paths. The two queries convert through NativePath first and report a path that
 * has no native form, or an error, as false or 0.
 */
#include "util/FileNames.h"

#include <filesystem>
#include <system_error>

#include "util/Encoding.h"
#include "util/Sjis.h"

std::string MakeValidFileName(std::string_view text) {
    static constexpr std::string_view kInvalid = "\\/:;,*?\"<>|";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (IsSjisLeadByte(b)) {
            out += text[i];
            // The second byte is copied untested, as it may equal a forbidden one: 0x95 0x5C is
            // one character, though 0x5C alone is '\'.
            if (i + 1 < text.size()) out += text[++i];
        } else if (b < 0x20 || b == 0x7F || kInvalid.find(text[i]) != std::string_view::npos) {
            out += '_';
        } else {
            out += text[i];
        }
    }
    if (out.size() >= 256) out.resize(255);
    return out;
}

bool IsExistingDirectory(std::string_view path) {
    if (path.empty() || FindFirstSjisOf(path, "*?") != std::string_view::npos) return false;
    auto native = NativePath(path);
    if (!native) return false;
    // A trailing separator leaves an empty last component.
    if (path.back() == '/') return false;
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(*native, ec).lexically_normal();
    if (ec) return false;
    // "a/.." normalises to "dir/": the directory named is still "dir".
    if (!full.has_filename()) full = full.parent_path();
    // The root has no last component; "/a/.." ends up here as "/".
    if (full == full.root_path()) return false;
    return std::filesystem::is_directory(full, ec);
}

int64_t FileSize(std::string_view path) {
    auto native = NativePath(path);
    std::error_code error;
    auto size = native ? std::filesystem::file_size(*native, error) : 0;
    // An empty file gives 0 as well, so callers cannot tell it from a failure.
    return native && !error ? static_cast<int64_t>(size) : 0;
}
