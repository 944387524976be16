#include "archive/LZSHCodeBuilder.h"

#include <utility>

namespace {

// Entries are sorted as keys weight << 16 | entry, compared by weight alone.
constexpr uint32_t KeyOf(uint32_t weight, int entry) { return weight << 16 | static_cast<uint32_t>(entry); }

// Quicksort with the middle element as pivot; its order of equal weights is
// part of the stream format.
void SortByWeight(uint32_t* keys, int lo, int hi) {
    const uint32_t pivot = keys[(lo + hi) / 2] >> 16;
    const uint32_t below = pivot << 16;            // key < below  <=> weight < pivot
    const uint32_t above = below | 0xFFFFu;        // key > above  <=> weight > pivot
    int i = lo;
    int j = hi;
    for (;;) {
        while (keys[i] < below) {
            ++i;
        }
        while (keys[j] > above) {
            --j;
        }
        if (j <= i) {
            break;
        }
        std::swap(keys[i], keys[j]);
        ++i;
        --j;
    }
    if (i - 1 > lo) {
        SortByWeight(keys, lo, i - 1);
    }
    if (j + 1 < hi) {
        SortByWeight(keys, j + 1, hi);
    }
}

// Calls visit(entry, depth, code) for every entry of the tree, root first.
template <typename Visit>
void WalkTree(const LZSHCodeTree& tree, Visit visit) {
    struct Step {
        int entry;
        int depth;
        uint32_t code;
    };
    std::vector<Step> stack{{tree.root, 0, 0}};
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        visit(step.entry, step.depth, step.code);
        if (tree.child0[step.entry] >= 0) {
            const uint32_t branch = step.depth < 32 ? uint32_t{1} << step.depth : 0;
            stack.push_back({tree.child0[step.entry], step.depth + 1, step.code});
            stack.push_back({tree.child1[step.entry], step.depth + 1, step.code | branch});
        }
    }
}

}  // namespace

LZSHCodeTree::LZSHCodeTree(int symbolCount)
    : symbols(symbolCount), child0(2 * symbolCount), child1(2 * symbolCount), weight(2 * symbolCount) {}

void PairEntries(LZSHCodeTree& tree, bool plusOne) {
    const int n = tree.symbols;
    std::fill(tree.child0.begin(), tree.child0.end(), int16_t{-1});
    std::fill(tree.child1.begin(), tree.child1.end(), int16_t{-1});
    std::vector<uint32_t> keys(n);
    for (int k = 0; k < n; ++k) {
        keys[k] = KeyOf(tree.weight[k], k);
    }
    int next = n;
    int s = 0;
    while (s < n - 1) {
        SortByWeight(keys.data(), s, n - 1);
        const uint32_t first = keys[s] >> 16;
        if (first == 0) {
            ++s;
            continue;
        }
        const uint32_t second = keys[s + 1] >> 16;
        tree.child0[next] = static_cast<int16_t>(keys[s] & 0xFFFF);
        tree.child1[next] = static_cast<int16_t>(keys[s + 1] & 0xFFFF);
        const uint16_t merged = static_cast<uint16_t>(plusOne ? first + 1 : first + second);
        tree.weight[next] = merged;
        keys[s + 1] = KeyOf(merged, next);
        ++s;
        ++next;
    }
    tree.root = static_cast<int>(keys[n - 1] & 0xFFFF);
}

void RebuildTree(LZSHCodeTree& tree, const uint8_t* lengths) {
    for (int k = 0; k < tree.symbols; ++k) {
        tree.weight[k] = static_cast<uint16_t>(lengths[k] == 0 ? 0 : 256 - lengths[k]);
    }
    PairEntries(tree, true);
}

LZSHCode BuildCode(const uint32_t* frequencies, int symbols) {
    LZSHCodeTree tree(symbols);
    for (int k = 0; k < symbols; ++k) {
        tree.weight[k] = static_cast<uint16_t>(frequencies[k]);
    }
    PairEntries(tree, false);

    // Pass one: depths become lengths; a lone (or absent) symbol at the root
    // still needs one bit.
    LZSHCode code{std::vector<uint8_t>(symbols, 0), std::vector<uint32_t>(symbols, 0)};
    WalkTree(tree, [&](int entry, int depth, uint32_t) {
        if (entry < symbols) {
            code.lengths[entry] = static_cast<uint8_t>(depth);
        }
    });
    if (tree.root < symbols) {
        code.lengths[tree.root] = 1;
    }

    // Pass two: the reader's tree, rebuilt from the lengths alone, gives the
    // codes. Its depths equal the lengths because they form a complete code.
    RebuildTree(tree, code.lengths.data());
    WalkTree(tree, [&](int entry, int, uint32_t bits) {
        if (entry < symbols) {
            code.codes[entry] = bits;
        }
    });
    return code;
}
