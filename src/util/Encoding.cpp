#include "util/Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace {

constexpr const char* kSjisCodeset = "CP932";

// One iconv pass; fails on any byte sequence the converter rejects.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view input) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string output(input.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t used = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* out = output.data() + used;
        std::size_t outLeft = output.size() - used;
        std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        used = output.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1)) {
            // Irreversible conversions are substitutions: refuse them.
            ok = rc == 0;
            break;
        }
        if (errno != E2BIG) {
            ok = false;
            break;
        }
        output.resize(output.size() * 2);
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    output.resize(used);
    return output;
}

}  // namespace

std::optional<std::string> Utf8ToSjis(std::string_view utf8) {
    auto sjis = Convert(kSjisCodeset, "UTF-8", utf8);
    if (!sjis) return std::nullopt;
    auto back = Convert("UTF-8", kSjisCodeset, *sjis);
    if (!back || *back != utf8) return std::nullopt;
    return sjis;
}

std::optional<std::string> SjisToUtf8(std::string_view sjis) {
    auto utf8 = Convert("UTF-8", kSjisCodeset, sjis);
    if (!utf8) return std::nullopt;
    auto back = Convert(kSjisCodeset, "UTF-8", *utf8);
    if (!back || *back != sjis) return std::nullopt;
    return utf8;
}

std::string SjisLiteral(std::string_view utf8) {
    auto sjis = Utf8ToSjis(utf8);
    if (!sjis) throw std::logic_error("literal has no Shift-JIS form: " + std::string(utf8));
    return *sjis;
}

std::optional<std::filesystem::path> NativePath(std::string_view sjis) {
    auto utf8 = SjisToUtf8(sjis);
    if (!utf8) return std::nullopt;
    return std::filesystem::path(*utf8);
}

std::optional<std::string> SjisPath(const std::filesystem::path& path) {
    return Utf8ToSjis(path.native());
}
