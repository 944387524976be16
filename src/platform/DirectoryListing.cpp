/*
 * Compares names in one byte-wise pass, independent of the locale, before falling back to
 * tie-breakers.
 */
#include "platform/DirectoryListing.h"

#include <algorithm>

namespace {

unsigned char FoldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

}  // namespace

bool ListOrderLess(const std::string& a, const std::string& b) {
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        unsigned char x = FoldAscii(static_cast<unsigned char>(a[i]));
        unsigned char y = FoldAscii(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    // Reached only by names alike but for case: "README" sorts before "readme".
    return a < b;
}
