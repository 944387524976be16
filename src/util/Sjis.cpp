#include "util/Sjis.h"

std::string TrimText(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return std::string(text.substr(begin, end - begin));
}

std::size_t FindLastSjisOf(std::string_view text, std::string_view chars) {
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); i += SjisCharLength(text, i)) {
        if (chars.find(text[i]) != std::string_view::npos && SjisCharLength(text, i) == 1) found = i;
    }
    return found;
}

std::size_t FindFirstSjisOf(std::string_view text, std::string_view chars, std::size_t from) {
    for (std::size_t i = 0; i < text.size(); i += SjisCharLength(text, i)) {
        if (i >= from && SjisCharLength(text, i) == 1 && chars.find(text[i]) != std::string_view::npos) return i;
    }
    return std::string_view::npos;
}
