/*
 * Converts between UTF-8 and CP932 with iconv and accepts a result only if it converts back to the
 * input. Both public directions use the same two per-thread converters, one for the way there and
 * the other for the check. Literals and paths are built on these two functions and differ in how
 * they report failure.
 */
#include "util/Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace {

constexpr const char* kSjisCodeset = "CP932";

// One converter per direction and thread, opened on first use: opening an
// iconv descriptor costs far more than converting a file name.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (Valid()) iconv_close(cd_);
    }
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Fails on any byte sequence the converter rejects and on substitutions.
    std::optional<std::string> Convert(std::string_view input) {
        if (!Valid()) return std::nullopt;
        // The descriptor is reused, so it is put back to its initial state in case an earlier
        // conversion stopped halfway.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // A first guess that may be too small: 100 half-width katakana bytes need 300 in UTF-8,
        // while the buffer starts at 216 and doubles to 432.
        std::string output(input.size() * 2 + 16, '\0');
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::size_t used = 0;
        for (;;) {
            char* out = output.data() + used;
            std::size_t outLeft = output.size() - used;
            std::size_t rc = iconv(cd_, &in, &inLeft, &out, &outLeft);
            // Counted before the result is looked at, because a call that runs out of room has
            // still written output and moved `in` forward; the next round continues from both.
            used = output.size() - outLeft;
            if (rc != static_cast<std::size_t>(-1)) {
                // Irreversible conversions are substitutions: refuse them.
                if (rc != 0) return std::nullopt;
                output.resize(used);
                return output;
            }
            // Other errors mean an invalid sequence or a character cut off at the end of the
            // input.
            if (errno != E2BIG) return std::nullopt;
            output.resize(output.size() * 2);
        }
    }

private:
    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t cd_;
};

Converter& ToSjis() {
    // An iconv descriptor holds conversion state, so threads must not use one at the same time.
    thread_local Converter converter(kSjisCodeset, "UTF-8");
    return converter;
}

Converter& FromSjis() {
    thread_local Converter converter("UTF-8", kSjisCodeset);
    return converter;
}

}  // namespace

std::optional<std::string> Utf8ToSjis(std::string_view utf8) {
    auto sjis = ToSjis().Convert(utf8);
    if (!sjis) return std::nullopt;
    auto back = FromSjis().Convert(*sjis);
    if (!back || *back != utf8) return std::nullopt;
    return sjis;
}

std::optional<std::string> SjisToUtf8(std::string_view sjis) {
    auto utf8 = FromSjis().Convert(sjis);
    if (!utf8) return std::nullopt;
    auto back = ToSjis().Convert(*utf8);
    // CP932 has more than one code for some characters; a code that comes back as another is
    // refused, which keeps the bytes of a name exact.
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

std::optional<std::string> SjisPath(const std::filesystem::path& path) { return Utf8ToSjis(path.native()); }
