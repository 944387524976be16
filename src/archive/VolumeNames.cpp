/*
 * Builds a later volume's file name from the first volume's and takes such a name apart again;
 * both functions must keep to the same extension and number form.
 */
#include "archive/VolumeNames.h"

#include <charconv>

namespace {

constexpr std::string_view kExtension = ".bck";

}  // namespace

std::string VolumeFileName(std::string_view firstFileName, uint32_t number) {
    if (number <= 1) return std::string(firstFileName);
    std::string_view base = firstFileName;
    // "X" and "X.bck" both give "X_2.bck" for number 2.
    if (base.ends_with(kExtension)) base.remove_suffix(kExtension.size());
    return std::string(base) + "_" + std::to_string(number) + std::string(kExtension);
}

std::optional<TVolumeName> SplitVolumeFileName(std::string_view fileName) {
    if (!fileName.ends_with(kExtension)) return std::nullopt;
    const std::string_view base = fileName.substr(0, fileName.size() - kExtension.size());
    // The last '_' counts, so "a_b_3.bck" gives "a_b.bck" and 3; "_3.bck" has nothing before it
    // and is refused.
    const std::size_t mark = base.rfind('_');
    if (mark == std::string_view::npos || mark == 0) return std::nullopt;
    const std::string_view digits = base.substr(mark + 1);
    if (digits.empty() || digits.front() == '0') return std::nullopt;
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Refuses trailing characters ("2x"), a number beyond 32 bits (4294967296) and 1, which has no
    // suffix.
    if (error != std::errc() || end != digits.data() + digits.size() || number < 2) return std::nullopt;
    return TVolumeName{std::string(base.substr(0, mark)) + std::string(kExtension), number};
}
