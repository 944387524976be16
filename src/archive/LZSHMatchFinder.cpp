/*
 * Finds earlier occurrences of the bytes at a position by walking down a tree sorted by content,
 * and links the position in at the end of the same walk. Store has to fill the ring first, since
 * the hash, the head and the compares all read from it. FindAndInsert frees the node slot it
 * shares with the position 16384 back, then searches from the root of the hash. Positions must be
 * inserted one after another without gaps: a slot whose old position is not exactly HistorySize
 * back is overwritten without being unlinked.
 */
#include "archive/LZSHMatchFinder.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The sizes are powers of two, so masking gives the remainder: 32768 + 5 lands on 5.
constexpr int32_t WindowMask = LZSHMatchFinder::WindowSize - 1;
constexpr int32_t HistoryMask = LZSHMatchFinder::HistorySize - 1;
// Bytes mirrored behind the ring: a 258-byte compare read in 16-byte blocks.
constexpr int32_t MirrorSize = 272;

uint64_t LoadWord(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// How the 258 bytes at a and b compare, given that their first eight bytes
// are equal.
struct Comparison {
    int32_t equal;  // leading bytes equal, at most MaxMatch
    int32_t diff;   // first unequal byte of a minus that of b; 0 when all are equal
};

#if defined(__SSE2__)
Comparison CompareTail(const uint8_t* a, const uint8_t* b) {
    // Blocks start at 8, 24 and so on up to 248, so the last one reads bytes 248 to 263 and needs
    // the mirror when a position is near the ring's end.
    for (int32_t k = 8; k < LZSHMatchFinder::MaxMatch; k += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
        // movemask gives one bit per equal byte; inverted and cut to 16 bits, the lowest set bit
        // marks the first unequal byte.
        const uint32_t unequal = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
        if (unequal != 0) {
            const int32_t at = k + __builtin_ctz(unequal);
            // A difference in bytes 258 to 263 lies outside the match and counts as equal.
            if (at >= LZSHMatchFinder::MaxMatch) {
                break;
            }
            return {at, int32_t{a[at]} - int32_t{b[at]}};
        }
    }
    return {LZSHMatchFinder::MaxMatch, 0};
}
#else
Comparison CompareTail(const uint8_t* a, const uint8_t* b) {
    for (int32_t k = 8; k < LZSHMatchFinder::MaxMatch; k += 8) {
        const uint64_t x = LoadWord(a + k) ^ LoadWord(b + k);
        if (x != 0) {
            // The lowest set bit sits in the first differing byte of a little-endian word: 16
            // trailing zeros mean bytes 0 and 1 agree, giving k + 2.
            const int32_t at = k + (__builtin_ctzll(x) >> 3);
            if (at >= LZSHMatchFinder::MaxMatch) {
                break;
            }
            return {at, int32_t{a[at]} - int32_t{b[at]}};
        }
    }
    return {LZSHMatchFinder::MaxMatch, 0};
}
#endif

}  // namespace

LZSHMatchFinder::LZSHMatchFinder()
    : window_(WindowSize + MirrorSize), nodes_(HistorySize), roots_(HistorySize) {
    Reset();
}

// The nodes are left as they are. With positions starting again at 0, each slot is rewritten
// before FindAndInsert first looks for an old position in it.
void LZSHMatchFinder::Reset() {
    std::fill(window_.begin(), window_.end(), uint8_t{0});
    std::fill(roots_.begin(), roots_.end(), -1);
}

void LZSHMatchFinder::Store(int32_t position, const uint8_t* data, int32_t size) {
    while (size > 0) {
        const int32_t at = position & WindowMask;
        // A chunk ends at the ring's end: 20 bytes at position 32760 go in as 8 there and 12 at
        // index 0, and those 12 are mirrored from index 32768.
        const int32_t chunk = std::min(size, WindowSize - at);
        std::memcpy(&window_[at], data, chunk);
        if (at < MirrorSize) {
            std::memcpy(&window_[WindowSize + at], data, std::min(chunk, MirrorSize - at));
        }
        position += chunk;
        data += chunk;
        size -= chunk;
    }
}

// Eight bits of the first byte and three of each of the next two make 14 bits, so values stay
// below the 16384 roots. Bytes 0x61, 0x62, 0x63 give 97 + 512 + 6144 = 6753.
int32_t LZSHMatchFinder::HashAt(int32_t position) const {
    return ByteAt(position) | (ByteAt(position + 1) & 7) << 8 | (ByteAt(position + 2) & 7) << 11;
}

uint64_t LZSHMatchFinder::HeadAt(int32_t position) const {
    return __builtin_bswap64(LoadWord(&window_[position & WindowMask]));
}

// Changes the downward link alone; the caller sets the parent of `node`, which may be -1 to leave
// the link empty.
void LZSHMatchFinder::Relink(int32_t old, int32_t node, int32_t hash) {
    const int32_t parent = nodes_[old].parent;
    if (parent < 0) {
        roots_[hash] = node;
    } else if (nodes_[parent].smaller == old) {
        nodes_[parent].smaller = node;
    } else {
        nodes_[parent].larger = node;
    }
}

// The hash is computed again from the window, so the position's first three bytes must still be
// there.
void LZSHMatchFinder::Remove(int32_t position) {
    const int32_t x = position & HistoryMask;
    const Node& node = nodes_[x];
    const int32_t parent = node.parent;
    const int32_t smaller = node.smaller;
    const int32_t larger = node.larger;
    // A root or a smaller child is replaced by its smaller subtree with the
    // larger one hung below that subtree's largest node; a larger child the
    // other way round.
    const bool fromSmaller = parent < 0 || nodes_[parent].smaller == x;
    const int32_t first = fromSmaller ? smaller : larger;
    const int32_t second = fromSmaller ? larger : smaller;
    // This is -1 for a leaf: Relink then empties the link and SetParent does nothing.
    const int32_t replacement = first >= 0 ? first : second;
    if (first >= 0 && second >= 0) {
        int32_t edge = first;
        if (fromSmaller) {
            while (nodes_[edge].larger >= 0) {
                edge = nodes_[edge].larger;
            }
            nodes_[edge].larger = second;
        } else {
            while (nodes_[edge].smaller >= 0) {
                edge = nodes_[edge].smaller;
            }
            nodes_[edge].smaller = second;
        }
        nodes_[second].parent = edge;
    }
    Relink(x, replacement, HashAt(position));
    SetParent(replacement, parent);
}

LZSHMatchFinder::Match LZSHMatchFinder::FindAndInsert(int32_t position, int32_t lookahead, int32_t searchLimit) {
    const int32_t x = position & HistoryMask;
    // Below HistorySize a slot may still hold a node from before a Reset. A node replaced by an
    // equal one has position -1 and so is not removed a second time.
    if (position >= HistorySize && nodes_[x].position == position - HistorySize) {
        Remove(position - HistorySize);
    }
    const int32_t hash = HashAt(position);
    const uint64_t head = HeadAt(position);
    Node& fresh = nodes_[x];
    fresh = {head, position, -1, -1, -1};
    int32_t c = roots_[hash];
    if (c < 0) {
        roots_[hash] = x;
        return {0, 0};
    }

    const int32_t maxLength = std::min(lookahead, MaxMatch);
    const uint8_t* current = &window_[position & WindowMask];
    int32_t best = 0;
    int32_t bestPosition = 0;
    for (int32_t steps = 0;; ++steps) {
        Node& node = nodes_[c];
        // Big-endian heads compare like the bytes they hold.
        Comparison cmp;
        if (head != node.head) {
            // The leading zero bits, divided by eight, count the equal bytes: a first difference
            // in the third byte leaves 16 to 23 zeros, so 2.
            cmp = {__builtin_clzll(head ^ node.head) >> 3, head < node.head ? -1 : 1};
        } else {
            cmp = CompareTail(current, &window_[node.position & WindowMask]);
        }
        const int32_t length = std::min(cmp.equal, maxLength);
        if (length > best) {
            best = length;
            bestPosition = node.position;
        }
        if (cmp.diff == 0) {
            // Same 258 bytes: the new node takes the old one's place, so a run
            // keeps one node instead of a chain.
            fresh.parent = node.parent;
            fresh.smaller = node.smaller;
            fresh.larger = node.larger;
            Relink(c, x, hash);
            SetParent(fresh.smaller, x);
            SetParent(fresh.larger, x);
            // Its slot comes up again HistorySize positions later; the -1 keeps Remove from
            // unlinking a node whose place has been taken.
            node.position = -1;
            break;
        }
        int32_t& link = cmp.diff < 0 ? node.smaller : node.larger;
        if (link < 0) {
            link = x;
            fresh.parent = c;
            break;
        }
        // Tested after the compare and when there is a further level to go to, so a limit of 0
        // still compares the root, and a limit of n compares up to n + 1 nodes.
        if (steps >= searchLimit) {
            // Depth exhausted: the new node goes in above this one.
            fresh.parent = node.parent;
            Relink(c, x, hash);
            (cmp.diff < 0 ? fresh.larger : fresh.smaller) = c;
            node.parent = x;
            break;
        }
        c = link;
    }
    // The distance means something when length is above 0; with a lookahead of 0 it is just
    // `position`.
    return {best, position - bestPosition};
}
