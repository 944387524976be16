/*
 * Measures a sequence, then decodes it; the decoder trusts the measured length and checks nothing
 * itself.
 */
#include "util/Utf8.h"

std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
    unsigned char lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = (lead >= 0xF0 && lead <= 0xF4)   ? 4
                         : (lead >= 0xE0 && lead < 0xF0)  ? 3
                         : (lead >= 0xC2 && lead <= 0xDF) ? 2
                                                          : 1;
    // A sequence cut off by the end of the text counts as a stray byte, so the loop below never
    // reads past the end.
    if (pos + length > text.size()) return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return 1;
    return length;
}

uint32_t Utf8CodePoint(std::string_view sequence) {
    // Indexed by sequence length, keeping the lead byte's value bits: E3 81 82 gives 3, then 0xC1,
    // then 0x3042.
    static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t value = static_cast<unsigned char>(sequence[0]) & kLeadMask[sequence.size()];
    for (std::size_t i = 1; i < sequence.size(); ++i) value = (value << 6) | (sequence[i] & 0x3F);
    return value;
}
