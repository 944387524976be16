// The system's own wildcard matcher: name and mask are split at their last
// dot and each half is compared on its own; "*" ends a half's comparison
// without backtracking, "?" takes one (possibly double-byte) character, ASCII
// letters compare without case. Mask lists are separated by ';' or ','.
#pragma once

#include <cstddef>
#include <string_view>

bool MatchMaskList(std::string_view name, std::string_view list);
bool MatchMask(std::string_view name, std::string_view mask);

// 1-based position of the last occurrence of part in text that does not begin
// on the second byte of a double-byte character; 0 when there is none.
std::size_t LastPos(std::string_view part, std::string_view text);
