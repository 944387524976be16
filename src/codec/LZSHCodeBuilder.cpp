#include "codec/LZSHCodeBuilder.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

namespace {

// Entries are sorted as keys weight << 16 | entry, compared by weight alone.
constexpr uint32_t KeyOf(uint32_t weight, int entry) { return weight << 16 | static_cast<uint32_t>(entry); }
constexpr uint32_t WeightOf(uint32_t key) { return key >> 16; }

// The pairing re-sorts the remaining entries before every pairing, with a
// quicksort (middle pivot) whose order of equal weights is part of the stream
// format. Done literally that costs milliseconds per block, so the sorts are
// run in an equivalent, cheaper way that relies on what their input looks
// like:
// - After the first sort the remaining entries stay sorted, except for the one
//   node a pairing has just put in.
// - On sorted input the quicksort moves entries only within stretches of
//   equal weight, and each stretch of length m ends up permuted exactly as the
//   quicksort permutes m equal weights, whatever lies around it: a stretch
//   holding the pivot is reversed and split at its middle, and a half that
//   ends up at the end of a subrange is, by induction on its length, treated
//   like a whole range of equal weights. So a sorted range is sorted by
//   applying precomputed permutations, one per stretch.
// - A range holding one misplaced entry (a "stray") is partitioned literally;
//   a partition swaps the stray at most once, leaving at most one stray on
//   either side, and a side without one is sorted input again.
// - Entries of weight 0 stay out of the tree, so their mutual order matters
//   only when every weight is 0 (then everything is done literally).
//   Otherwise skipping them re-sorts the sorted rest once per skipped entry:
//   the stretch permutations are applied that many times at once.
// - The partitions' scans pass sorted stretches, so they are searches, and
//   the swaps within the pivot's stretch are one reversal.
// - A short range with a stray is sorted by a permutation looked up by the
//   pattern of its weights, found once by the literal sort.
// - In trees rebuilt from code lengths (the new node weighs its first
//   child's weight plus one, so it stays near the front), each re-sort after
//   a pairing starts with partitions whose pivot weighs more than the node.
//   They treat the node like a weight below all others, so they act as on
//   sorted input, and the stretches they leave behind need no more than
//   their permutation. Those permutations are not applied at once: a stretch
//   remembers how many re-sorts it is behind and catches up (all at once, by
//   powers of its permutation) when the node, the pairing or a later
//   partition reaches it. Only the part of the range where the node takes
//   part is sorted each time (after the splits of the one stretch that
//   reaches into it are done literally), and there the node weighs at most
//   one more than the lightest entries: the partitions are reversals whose
//   bounds follow from the lengths of the two lightest stretches (see
//   Pairing::SortNodeRange), and heavier stretches there again only fall
//   one re-sort behind.

// For each length m, where the quicksort takes the entries of a range of m
// equal weights: position t of the result holds the entry from position
// Of(m)[t].
class EqualRangeOrders {
public:
    EqualRangeOrders();
    const std::vector<int16_t>& Of(int length) const { return orders_[length]; }

private:
    std::vector<std::vector<int16_t>> orders_;
};

const EqualRangeOrders& EqualOrders() {
    static const EqualRangeOrders orders;
    return orders;
}

struct Stretch {
    int first;
    int last;
};

class Pairing {
public:
    // Without `knownOrders` every sort is done literally (that is how the
    // equal-range orders themselves are found).
    explicit Pairing(std::vector<uint32_t>& keys, bool knownOrders = true)
        : keys_(keys),
          n_(static_cast<int>(keys.size())),
          knownOrders_(knownOrders),
          scratch_(n_),
          cycle_(n_),
          visited_(n_),
          sortedAt_(n_, 0) {
        ahead_.reserve(n_);
        reached_.reserve(n_);
    }

    // Sort of keys[lo..hi], for input in any order.
    void SortAny(int lo, int hi) {
        const uint32_t pivot = WeightOf(keys_[(lo + hi) / 2]);
        const uint32_t below = pivot << 16;      // key < below  <=> weight < pivot
        const uint32_t above = below | 0xFFFFu;  // key > above  <=> weight > pivot
        if (knownOrders_ && hi - lo < MaxOrder && AllBetween(lo, hi, below, above)) {
            // Typically the unused symbols: a range of one weight.
            PermuteEqualRange(lo, hi - lo + 1, 1);
            return;
        }
        int i = lo;
        int j = hi;
        for (;;) {
            while (keys_[i] < below) {
                ++i;
            }
            while (keys_[j] > above) {
                --j;
            }
            if (j <= i) {
                break;
            }
            std::swap(keys_[i], keys_[j]);
            ++i;
            --j;
        }
        if (i - 1 > lo) {
            SortAny(lo, i - 1);
        }
        if (j + 1 < hi) {
            SortAny(j + 1, hi);
        }
    }

    // Sorts the sorted keys[lo..hi] `times` times over.
    void SortSorted(int lo, int hi, int times) {
        for (int start = lo; start < hi;) {
            const uint32_t weight = WeightOf(keys_[start]);
            const int end = StretchEnd(start, hi, weight << 16 | 0xFFFFu);
            if (end > start && weight != 0) {
                PermuteEqualRange(start, end - start + 1, times);
            }
            start = end + 1;
        }
    }

    // Before the first re-sort: keys[from..n-1] are sorted, and then sorted
    // `behind` times more (by the skipping of weightless entries).
    void StartResorts(int from, int behind) {
        resorts_ = static_cast<uint32_t>(behind);
        for (int last = n_ - 1; last >= from;) {
            const int first = FirstNotBelow(from, last, keys_[last] & ~0xFFFFu);
            ahead_.push_back({first, last});
            last = first - 1;
        }
        if (from < n_ - 1) {
            CatchUp(ahead_.back().first, ahead_.back().last);
            CatchUpFront(from);
        }
    }

    // The sort of keys[lo..n-1] after a pairing: keys[lo] is the new node,
    // the rest is sorted. Afterwards keys[lo] and keys[lo + 1] are in place;
    // stretches the node does not reach may be left behind (see CatchUp).
    void Resort(int lo) {
        // The pairing has taken the entries up to lo.
        while (ahead_.back().last <= lo) {
            ahead_.pop_back();
        }
        ahead_.back().first = std::max(ahead_.back().first, lo + 1);
        const uint32_t node = WeightOf(keys_[lo]);
        // While the pivot weighs more than the node, a partition passes the
        // node over as if it weighed nothing: the range is sorted input,
        // every stretch ends up permuted by its equal-range order, and only
        // the left side goes on. `split` is the last pivot stretch; splitEnds_
        // holds the range's end each time it was split.
        int hi = n_ - 1;
        int splitFirst = -1;
        int splitLast = -1;
        while (hi > lo) {
            const int mid = (lo + hi) / 2;
            if (WeightOf(keys_[mid]) <= node) {
                break;
            }
            const Stretch& pivot = Containing(mid);
            if (pivot.first != splitFirst) {
                splitFirst = pivot.first;
                splitLast = pivot.last;
                splitEnds_.clear();
            }
            splitEnds_.push_back(hi);
            const int length = std::min(hi, splitLast) - splitFirst + 1;
            hi = splitFirst + length / 2 - 1;
        }
        if (hi > lo) {
            // A stretch heavier than the node ends up on the right side of
            // the first partition, sorted input again: unless it is the
            // split one, it merely falls one more re-sort behind. Only the
            // lighter stretches (no more than two) are taken out and put
            // back.
            reached_.clear();
            while (!ahead_.empty() && ahead_.back().first <= hi && WeightOf(keys_[ahead_.back().first]) <= node) {
                reached_.push_back(ahead_.back());
                ahead_.pop_back();
                CatchUp(reached_.back().first, reached_.back().last);
            }
            const bool split = splitFirst >= 0 && splitFirst <= hi;
            if (split) {
                // The node takes part in sorting the first half of a split
                // stretch: the splits so far are done literally.
                CatchUp(splitFirst, splitLast);
                for (const int rangeEnd : splitEnds_) {
                    const int to = std::min(rangeEnd, splitLast);
                    std::reverse(&keys_[splitFirst], &keys_[to] + 1);
                    const int j = splitFirst + (to - splitFirst) / 2;
                    PermuteEqualRange(j + 1, to - j, 1);
                }
                sortedAt_[splitLast] = resorts_ + 1;
            }
            PutBackReached(lo, node);
            SortNodeRange(lo, hi);
            if (split && hi > splitFirst) {
                PermuteEqualRange(splitFirst, hi - splitFirst + 1, 1);
            }
        }
        ++resorts_;
        CatchUpFront(lo);
    }

    // Brings the stretch holding keys[lo + 1] up to date, where keys[lo] is.
    void CatchUpFront(int lo) {
        const Stretch& next = ahead_.back().last > lo ? ahead_.back() : ahead_[ahead_.size() - 2];
        CatchUp(next.first, next.last);
    }

    // Where the sort puts the reached stretches and the node: the node joins
    // the stretch of its weight or makes one of its own, in order of weight.
    // They will be up to date.
    void PutBackReached(int lo, uint32_t node) {
        int next = lo + static_cast<int>(reached_.size()) + 1;  // past the end, counting the node
        for (const Stretch& stretch : reached_) {
            next += stretch.last - stretch.first;
        }
        bool placed = false;
        for (auto stretch = reached_.rbegin(); stretch != reached_.rend(); ++stretch) {
            const uint32_t weight = WeightOf(keys_[stretch->first]);
            int length = stretch->last - stretch->first + 1;
            if (!placed && node >= weight) {
                placed = true;
                if (node == weight) {
                    ++length;
                } else {
                    ahead_.push_back({next - 1, next - 1});
                    sortedAt_[next - 1] = resorts_ + 1;
                    --next;
                }
            }
            ahead_.push_back({next - length, next - 1});
            sortedAt_[next - 1] = resorts_ + 1;
            next -= length;
        }
        if (!placed) {
            ahead_.push_back({lo, lo});
            sortedAt_[lo] = resorts_ + 1;
        }
    }

    // The stretch holding position k (past the front).
    const Stretch& Containing(int k) const {
        return *std::partition_point(ahead_.begin(), ahead_.end(), [k](const Stretch& s) { return s.first > k; });
    }

    // The quicksort on keys[lo..hi] where only keys[stray] may be out of
    // order.
    void SortWithStray(int lo, int hi, int stray) {
        const uint32_t pivot = WeightOf(keys_[(lo + hi) / 2]);
        const uint32_t below = pivot << 16;
        const uint32_t above = below | 0xFFFFu;
        // The pivot itself stops both first scans inside the range.
        int i = ScanUp(lo, hi, below, stray);
        int j = ScanDown(lo, hi, above, stray);
        int leftStray = -1;
        int rightStray = -1;
        while (i < j) {
            std::swap(keys_[i], keys_[j]);
            if (i == stray || j == stray) {
                leftStray = i;
                rightStray = j;
                stray = -1;
            }
            // keys[j] now stops a scan up and keys[i] a scan down; between
            // them nothing has moved yet.
            const int from = i + 1;
            const int to = j - 1;
            if ((stray < from || stray > to) && from < to && keys_[from] >= below && keys_[to] <= above) {
                // Only pivot weights left in between: the swaps go on from
                // both ends inwards until the scans cross, a reversal.
                std::reverse(&keys_[from], &keys_[to] + 1);
                i = from + (to - from + 1) / 2;
                j = to - (to - from + 1) / 2;
                break;
            }
            i = ScanUp(from, to, below, stray);
            j = ScanDown(from, to, above, stray);
        }
        if (stray >= 0) {
            (stray < i ? leftStray : rightStray) = stray;
        }
        if (i - 1 > lo) {
            Sort(lo, i - 1, leftStray);
        }
        if (j + 1 < hi) {
            Sort(j + 1, hi, rightStray);
        }
    }

private:
    // Searches in a sorted keys[from..to] start with a few steps, as most
    // stretches and scans are short.
    static constexpr int Probes = 4;

    // The first k in [from, to] with keys[k] >= below, or to + 1.
    int FirstNotBelow(int from, int to, uint32_t below) const {
        const int probeEnd = std::min(to + 1, from + Probes);
        for (int k = from; k < probeEnd; ++k) {
            if (keys_[k] >= below) {
                return k;
            }
        }
        return static_cast<int>(std::lower_bound(&keys_[0] + probeEnd, &keys_[0] + to + 1, below) - &keys_[0]);
    }

    // The last k in [from, to] with keys[k] <= above, or from - 1.
    int LastNotAbove(int from, int to, uint32_t above) const {
        const int probeEnd = std::max(from - 1, to - Probes);
        for (int k = to; k > probeEnd; --k) {
            if (keys_[k] <= above) {
                return k;
            }
        }
        return static_cast<int>(std::upper_bound(&keys_[0] + from, &keys_[0] + probeEnd + 1, above) - &keys_[0]) - 1;
    }

    // The last k in [start, to] with keys[k] <= above, for keys[start] <= above.
    int StretchEnd(int start, int to, uint32_t above) const {
        const int probeEnd = std::min(to + 1, start + Probes);
        for (int k = start + 1; k < probeEnd; ++k) {
            if (keys_[k] > above) {
                return k - 1;
            }
        }
        return static_cast<int>(std::upper_bound(&keys_[0] + probeEnd, &keys_[0] + to + 1, above) - &keys_[0]) - 1;
    }

    // Where `while (keys[i] < below) ++i` stops from i = from, when keys[from..to]
    // are sorted apart from keys[stray]; to + 1 when it would leave the range.
    int ScanUp(int from, int to, uint32_t below, int stray) const {
        if (stray < from || stray > to) {
            return FirstNotBelow(from, to, below);
        }
        const int k = FirstNotBelow(from, stray - 1, below);
        if (k < stray) {
            return k;
        }
        return keys_[stray] >= below ? stray : FirstNotBelow(stray + 1, to, below);
    }

    // Where `while (keys[j] > above) --j` stops from j = to; from - 1 when it
    // would leave the range.
    int ScanDown(int from, int to, uint32_t above, int stray) const {
        if (stray < from || stray > to) {
            return LastNotAbove(from, to, above);
        }
        const int k = LastNotAbove(stray + 1, to, above);
        if (k > stray) {
            return k;
        }
        return keys_[stray] <= above ? stray : LastNotAbove(from, stray - 1, above);
    }

    static constexpr int MaxOrder = 512;

    bool AllBetween(int lo, int hi, uint32_t below, uint32_t above) const {
        for (int k = lo; k <= hi; ++k) {
            if (keys_[k] < below || keys_[k] > above) {
                return false;
            }
        }
        return true;
    }

    // Ranges with a stray shorter than this are sorted by their shape.
    static constexpr int SmallRange = 32;

    void Sort(int lo, int hi, int stray) {
        if (stray >= lo && stray <= hi) {
            if (hi - lo < SmallRange) {
                SortSmall(lo, hi);
            } else {
                SortWithStray(lo, hi, stray);
            }
        } else {
            SortSorted(lo, hi, 1);
        }
    }

    // A shape holds 4 bits per key of a short range: 1 + its weight less the
    // first key's weight plus ShapeBelow (the range's new node may be a
    // little lighter than the first key), 0 past the range's end.
    static constexpr uint32_t ShapeBelow = 2;
    using Shape = std::array<uint64_t, SmallRange / 16>;
    struct ShapeHash {
        std::size_t operator()(const Shape& shape) const {
            uint64_t hash = 0;
            for (const uint64_t word : shape) {
                hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
            }
            return static_cast<std::size_t>(hash >> 20);
        }
    };
    using SmallOrder = std::array<uint8_t, SmallRange>;  // as in EqualRangeOrders
    static constexpr std::size_t MaxKnownShapes = 1 << 14;

    // False when the weights of keys[lo..hi] spread too far for a shape.
    bool ShapeOf(int lo, int hi, Shape& shape) const {
        const uint32_t base = WeightOf(keys_[lo]) - ShapeBelow;
        for (int word = 0; word < static_cast<int>(shape.size()); ++word) {
            uint64_t bits = 0;
            const int end = std::min(hi, lo + 16 * word + 15);
            for (int k = lo + 16 * word; k <= end; ++k) {
                const uint32_t slot = WeightOf(keys_[k]) - base;  // wraps for lighter weights
                if (slot >= 15) {
                    return false;
                }
                bits |= uint64_t{slot + 1} << (k - lo - 16 * word) * 4;
            }
            shape[word] = bits;
        }
        return true;
    }

    // The sort only compares weights within the range, so the order it
    // leaves follows from the range's shape. The same shapes recur from block
    // to block, so the orders found are kept (per thread, as many as
    // MaxKnownShapes).
    void SortSmall(int lo, int hi) {
        Shape shape;
        if (!ShapeOf(lo, hi, shape)) {
            SortAny(lo, hi);
            return;
        }
        thread_local std::unordered_map<Shape, SmallOrder, ShapeHash> known;
        const int length = hi - lo + 1;
        uint32_t* range = &keys_[lo];
        std::array<uint32_t, SmallRange> before;
        std::copy(range, range + length, before.begin());
        const auto found = known.find(shape);
        if (found != known.end()) {
            for (int t = 0; t < length; ++t) {
                range[t] = before[found->second[t]];
            }
            return;
        }
        // Sorted with positions in place of entries, the keys name the order.
        for (int t = 0; t < length; ++t) {
            range[t] = KeyOf(WeightOf(range[t]), t);
        }
        SortAny(lo, hi);
        if (known.size() == MaxKnownShapes) {
            known.clear();
        }
        SmallOrder& order = known[shape];
        for (int t = 0; t < length; ++t) {
            order[t] = static_cast<uint8_t>(range[t] & 0xFFFF);
            range[t] = before[order[t]];
        }
    }

    // A sorted stretch that the node does not reach is permuted the same way
    // by every re-sort, so it is left as it is until the node or the pairing
    // reaches it. sortedAt_ (at its last position) counts the re-sorts its
    // entries have been through. Brings keys[start..last] up to date.
    void CatchUp(int start, int last) {
        const uint32_t behind = resorts_ - sortedAt_[last];
        if (behind > 0 && last > start) {
            PermuteEqualRange(start, last - start + 1, static_cast<int>(behind));
        }
        sortedAt_[last] = resorts_;
    }

    // The sort of keys[lo..hi] once no partition pivot weighs more than the
    // node: keys[lo] is the node, of weight v, and the rest is sorted and up
    // to date. The rest weighs at least v - 1, the weight the pairing took,
    // so a pivot weighs v - 1 or v. Past the first swap the scans stop at
    // once on every entry until they cross, so the swaps are a reversal.
    // With a pivot of v - 1 both sides are then sorted input; with a pivot
    // of v the right side is, and the left side has the form of the range
    // again, shorter, with an entry of weight v in front. Heavier entries
    // all go to the right side of the first partition; their stretches are
    // left for the caller to sort.
    void SortNodeRange(int lo, int hi) {
        const uint32_t node = WeightOf(keys_[lo]);
        // The reached stretches follow the node, the lightest first.
        std::size_t next = 0;
        int firstEqual = lo + 1;  // past the lighter entries
        if (!reached_.empty() && WeightOf(keys_[reached_[0].first]) < node) {
            firstEqual = reached_[0].last + 1;
            next = 1;
        }
        int lastEqual = firstEqual - 1;
        if (next < reached_.size() && WeightOf(keys_[reached_[next].first]) == node) {
            lastEqual = reached_[next].last;
        }
        if (firstEqual == lo + 1) {
            PermuteStretch(lo, lastEqual);
            return;
        }
        while (hi > lo) {
            int i;
            int j;
            if (WeightOf(keys_[(lo + hi) / 2]) < node) {
                // The front entry and the lighter ones change places end for
                // end. The left side holds lighter entries, the right side
                // the rest of them, then the front entry with those of its
                // weight.
                ReverseRange(lo, firstEqual - 1, i, j);
                PermuteStretch(lo, i - 1);
                PermuteStretch(j + 1, firstEqual - 2);
                PermuteStretch(firstEqual - 1, lastEqual);
                return;
            }
            if (lastEqual < firstEqual) {
                // The pivot is the front entry itself, and one lighter entry
                // follows.
                std::swap(keys_[lo], keys_[lo + 1]);
                return;
            }
            // The front entry changes places with the last entry of weight
            // v, the scan up passes the lighter entries, and the right side
            // holds entries of weight v.
            std::swap(keys_[lo], keys_[lastEqual]);
            ReverseRange(firstEqual, lastEqual - 1, i, j);
            PermuteStretch(j + 1, lastEqual);
            hi = i - 1;
            lastEqual = hi;
        }
    }

    // The sort of the sorted keys[first..last], all of one weight.
    void PermuteStretch(int first, int last) {
        if (last > first) {
            PermuteEqualRange(first, last - first + 1, 1);
        }
    }

    // The swaps of a partition whose scans stop on every entry of
    // keys[from..to]: i and j are where the scans cross.
    void ReverseRange(int from, int to, int& i, int& j) {
        std::reverse(&keys_[0] + from, &keys_[0] + to + 1);
        const int half = (to - from + 1) / 2;
        i = from + half;
        j = to - half;
    }

    // Applies the equal-range order of `length` `times` times to keys[start..].
    void PermuteEqualRange(int start, int length, int times) {
        const std::vector<int16_t>& order = EqualOrders().Of(length);
        uint32_t* range = &keys_[start];
        std::copy(range, range + length, scratch_.begin());
        if (times == 1) {
            for (int t = 0; t < length; ++t) {
                range[t] = scratch_[order[t]];
            }
            return;
        }
        // Along each cycle of the order, `times` applications move every
        // entry `times` steps.
        std::fill(visited_.begin(), visited_.begin() + length, char{0});
        for (int first = 0; first < length; ++first) {
            int count = 0;
            for (int t = first; visited_[t] == 0; t = order[t]) {
                visited_[t] = 1;
                cycle_[count++] = t;
            }
            for (int k = 0; k < count; ++k) {
                range[cycle_[k]] = scratch_[cycle_[(k + times) % count]];
            }
        }
    }

    std::vector<uint32_t>& keys_;
    const int n_;
    const bool knownOrders_;
    std::vector<uint32_t> scratch_;
    std::vector<int> cycle_;
    std::vector<char> visited_;
    std::vector<uint32_t> sortedAt_;
    uint32_t resorts_ = 0;
    // The stretches of equal weights past the front between re-sorts, the
    // last one first; the node is not in one until it is sorted.
    std::vector<Stretch> ahead_;
    std::vector<Stretch> reached_;  // those a re-sort takes out (no heavier than the node), the first one first
    std::vector<int> splitEnds_;
};

EqualRangeOrders::EqualRangeOrders() : orders_(513) {
    for (int length = 1; length <= 512; ++length) {
        std::vector<uint32_t> keys(length);
        for (int t = 0; t < length; ++t) {
            keys[t] = KeyOf(1, t);
        }
        Pairing(keys, false).SortAny(0, length - 1);
        orders_[length].resize(length);
        for (int t = 0; t < length; ++t) {
            orders_[length][t] = static_cast<int16_t>(keys[t] & 0xFFFF);
        }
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
    bool anyWeight = false;
    for (int k = 0; k < n; ++k) {
        keys[k] = KeyOf(tree.weight[k], k);
        anyWeight = anyWeight || tree.weight[k] != 0;
    }
    Pairing pairing(keys);
    int next = n;
    int s = 0;
    if (!anyWeight) {
        // Only here does the order of weightless entries decide the root.
        for (; s < n - 1; ++s) {
            pairing.SortAny(s, n - 1);
        }
    } else {
        pairing.SortAny(0, n - 1);
        // Skipping the weightless entries, each skip followed by a sort.
        const int skipped = static_cast<int>(std::count(tree.weight.begin(), tree.weight.begin() + n, 0));
        // Sums soon outweigh most of the range, so the whole range is sorted
        // every time and is better sorted at once.
        const bool lazy = plusOne;
        if (lazy) {
            pairing.StartResorts(skipped, skipped);
        } else if (skipped > 0 && skipped < n) {
            pairing.SortSorted(skipped, n - 1, skipped);
        }
        for (s = skipped; s < n - 1;) {
            const uint32_t first = WeightOf(keys[s]);
            const uint32_t second = WeightOf(keys[s + 1]);
            tree.child0[next] = static_cast<int16_t>(keys[s] & 0xFFFF);
            tree.child1[next] = static_cast<int16_t>(keys[s + 1] & 0xFFFF);
            const uint16_t merged = static_cast<uint16_t>(plusOne ? first + 1 : first + second);
            tree.weight[next] = merged;
            keys[s + 1] = KeyOf(merged, next);
            ++s;
            ++next;
            if (s < n - 1 && lazy) {
                pairing.Resort(s);
            } else if (s < n - 1) {
                pairing.SortWithStray(s, n - 1, s);
            }
        }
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
