#include "codec/LZSHMatchFinder.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t MaxMatch = LZSHWindow::MaxMatch;

// How the 258 bytes at a and b compare, given that their first eight bytes
// are equal.
struct Comparison {
    int32_t equal;  // leading bytes equal, at most MaxMatch
    int32_t diff;   // first unequal byte of a minus that of b; 0 when all are equal
};

#if defined(__SSE2__)
Comparison CompareTail(const uint8_t* a, const uint8_t* b) {
    for (int32_t k = 8; k < MaxMatch; k += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
        const uint32_t unequal = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
        if (unequal != 0) {
            const int32_t at = k + __builtin_ctz(unequal);
            if (at >= MaxMatch) {
                break;
            }
            return {at, int32_t{a[at]} - int32_t{b[at]}};
        }
    }
    return {MaxMatch, 0};
}
#else
uint64_t LoadWord(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

Comparison CompareTail(const uint8_t* a, const uint8_t* b) {
    for (int32_t k = 8; k < MaxMatch; k += 8) {
        const uint64_t x = LoadWord(a + k) ^ LoadWord(b + k);
        if (x != 0) {
            const int32_t at = k + (__builtin_ctzll(x) >> 3);
            if (at >= MaxMatch) {
                break;
            }
            return {at, int32_t{a[at]} - int32_t{b[at]}};
        }
    }
    return {MaxMatch, 0};
}
#endif

}  // namespace

LZSHMatchFinder::LZSHMatchFinder()
    : nodes_(NodeMask + 1), roots_(HashCount), results_(ResultMask + 1), queue_(QueueMask + 1) {
    Reset();
}

void LZSHMatchFinder::Reset() {
    std::fill(roots_.begin(), roots_.end(), -1);
    queueStart_ = 0;
    queueEnd_ = 0;
}

void LZSHMatchFinder::Search(const LZSHWindow& window, const LZSHSearchRange& range, const uint8_t* owner,
                             uint8_t self) {
    // Our positions of the range join the queue, picked without a branch:
    // which finder owns a position changes unpredictably from byte to byte.
    const uint32_t first = queueEnd_;
    for (int32_t position = range.begin; position < range.end; ++position) {
        const int32_t hash = window.HashAt(position);
        queue_[queueEnd_ & QueueMask] = {position, hash};
        queueEnd_ += owner[hash] == self ? 1 : 0;
    }
    for (uint32_t k = first; k != queueEnd_; ++k) {
        const Queued next = queue_[k & QueueMask];
        // Positions a history back leave their trees before the next one
        // goes in. Between two of our positions nothing touches our trees,
        // so taking them out now is the same as at their own turn. A node
        // that a newer position with the same 258 bytes replaced is no
        // longer in a tree.
        for (Queued old = queue_[queueStart_ & QueueMask]; old.position <= next.position - HistorySize;
             old = queue_[++queueStart_ & QueueMask]) {
            if (nodes_[old.position & NodeMask].position == old.position) {
                Remove(old.position, old.hash);
            }
        }
        const int32_t maxLength = range.inputEnd < 0 ? MaxMatch : std::min(MaxMatch, range.inputEnd - next.position);
        results_[next.position & ResultMask] =
            FindAndInsert(window, next.position, next.hash, maxLength, range.searchLimit);
    }
}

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

void LZSHMatchFinder::Remove(int32_t position, int32_t hash) {
    const int32_t x = position & NodeMask;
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
    Relink(x, replacement, hash);
    SetParent(replacement, parent);
}

uint32_t LZSHMatchFinder::FindAndInsert(const LZSHWindow& window, int32_t position, int32_t hash, int32_t maxLength,
                                        int32_t searchLimit) {
    const int32_t x = position & NodeMask;
    const uint64_t head = window.HeadAt(position);
    Node& fresh = nodes_[x];
    fresh = {head, position, -1, -1, -1};
    int32_t c = roots_[hash];
    if (c < 0) {
        roots_[hash] = x;
        return 0;
    }

    const uint8_t* current = window.At(position);
    int32_t best = 0;
    int32_t bestPosition = 0;
    for (int32_t steps = 0;; ++steps) {
        Node& node = nodes_[c];
        // Big-endian heads compare like the bytes they hold.
        Comparison cmp;
        if (head != node.head) {
            cmp = {__builtin_clzll(head ^ node.head) >> 3, head < node.head ? -1 : 1};
        } else {
            cmp = CompareTail(current, window.At(node.position));
        }
        const int32_t length = std::min(cmp.equal, maxLength);
        // Masks rather than a branch (which the compiler may make of a
        // conditional): which node improves is unpredictable.
        const int32_t better = -static_cast<int32_t>(length > best);
        bestPosition ^= (bestPosition ^ node.position) & better;
        best ^= (best ^ length) & better;
        if (cmp.diff == 0) {
            // Same 258 bytes: the new node takes the old one's place, so a run
            // keeps one node instead of a chain.
            fresh.parent = node.parent;
            fresh.smaller = node.smaller;
            fresh.larger = node.larger;
            Relink(c, x, hash);
            SetParent(fresh.smaller, x);
            SetParent(fresh.larger, x);
            node.position = -1;
            break;
        }
        int32_t& link = cmp.diff < 0 ? node.smaller : node.larger;
        if (link < 0) {
            link = x;
            fresh.parent = c;
            break;
        }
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
    return static_cast<uint32_t>(best) | static_cast<uint32_t>(position - bestPosition) << 16;
}
