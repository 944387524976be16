#include "codec/LZSHCodeBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The pairing exactly as described, quicksort and all, without the
// shortcuts of the real one; the two must build the very same trees.
void SortLiterally(std::vector<int>& a, const std::vector<uint16_t>& w, int lo, int hi) {
    const uint16_t v = w[a[(lo + hi) / 2]];
    int i = lo;
    int j = hi;
    for (;;) {
        while (w[a[i]] < v) {
            ++i;
        }
        while (w[a[j]] > v) {
            --j;
        }
        if (j <= i) {
            break;
        }
        std::swap(a[i], a[j]);
        ++i;
        --j;
    }
    if (i - 1 > lo) {
        SortLiterally(a, w, lo, i - 1);
    }
    if (j + 1 < hi) {
        SortLiterally(a, w, j + 1, hi);
    }
}

LZSHCodeTree PairLiterally(const std::vector<uint16_t>& weights, bool plusOne) {
    const int n = static_cast<int>(weights.size());
    LZSHCodeTree tree(n);
    std::fill(tree.child0.begin(), tree.child0.end(), int16_t{-1});
    std::fill(tree.child1.begin(), tree.child1.end(), int16_t{-1});
    std::copy(weights.begin(), weights.end(), tree.weight.begin());
    std::vector<int> a(n);
    for (int k = 0; k < n; ++k) {
        a[k] = k;
    }
    int next = n;
    for (int s = 0; s < n - 1;) {
        SortLiterally(a, tree.weight, s, n - 1);
        if (tree.weight[a[s]] == 0) {
            ++s;
            continue;
        }
        tree.child0[next] = static_cast<int16_t>(a[s]);
        tree.child1[next] = static_cast<int16_t>(a[s + 1]);
        tree.weight[next] =
            static_cast<uint16_t>(plusOne ? tree.weight[a[s]] + 1 : tree.weight[a[s]] + tree.weight[a[s + 1]]);
        a[s + 1] = next++;
        ++s;
    }
    tree.root = a[n - 1];
    return tree;
}

TEST(LZSHCodeBuilder, PairingBuildsTheTreesOfTheLiteralProcedure) {
    std::mt19937 random(1234);
    for (int round = 0; round < 700; ++round) {
        const int n = round % 3 == 0 ? 16 : 512;
        const bool plusOne = round % 2 == 1;
        // Few distinct values and many zeros give long runs of ties, the
        // case the shortcuts are about.
        const int used = static_cast<int>(random() % (n + 1));
        const int spread = 1 + static_cast<int>(random() % (round % 5 == 0 ? 200 : round % 5 == 2 ? 20 : 6));
        std::vector<uint16_t> weights(n, 0);
        for (int k = 0; k < used; ++k) {
            // Now and then a skewed table: a few heavy symbols among light ones.
            const uint32_t heavy = round % 7 == 3 && random() % 8 == 0 ? 1 + random() % 600 : 0;
            weights[random() % n] =
                static_cast<uint16_t>(plusOne ? 256 - (1 + random() % spread % 255) : 1 + random() % spread + heavy);
        }
        if (round % 6 == 1 || round % 6 == 3) {
            // The reader's case: the lengths of a real code, from flat
            // frequencies or from skewed ones as in text (the k-th most
            // frequent symbol about 1/k as frequent as the first).
            std::vector<uint32_t> ranks(n);
            std::iota(ranks.begin(), ranks.end(), 1u);
            std::shuffle(ranks.begin(), ranks.end(), random);
            std::vector<uint32_t> frequencies(n);
            for (int k = 0; k < n; ++k) {
                // Sums stay below 65536.
                frequencies[k] = weights[k] == 0 ? 0 : round % 6 == 1 ? weights[k] % 100 : 2000 / ranks[k];
            }
            const LZSHCode code = BuildCode(frequencies.data(), n);
            for (int k = 0; k < n; ++k) {
                weights[k] = static_cast<uint16_t>(code.lengths[k] == 0 ? 0 : 256 - code.lengths[k]);
            }
            // Now and then damaged on the way: a few lengths changed.
            for (int damage = round % 4 == 3 ? 1 + static_cast<int>(random() % 3) : 0; damage > 0; --damage) {
                weights[random() % n] = static_cast<uint16_t>(256 - (1 + random() % 16));
            }
        }
        const LZSHCodeTree expected = PairLiterally(weights, plusOne);
        // The second time, short ranges are sorted by the orders the first
        // time found.
        for (int pass = 0; pass < 2; ++pass) {
            LZSHCodeTree tree(n);
            std::copy(weights.begin(), weights.end(), tree.weight.begin());
            PairEntries(tree, plusOne);
            ASSERT_EQ(tree.root, expected.root) << "round " << round;
            ASSERT_EQ(tree.child0, expected.child0) << "round " << round;
            ASSERT_EQ(tree.child1, expected.child1) << "round " << round;
        }
    }
}

// Walks the reader's tree along each symbol's code and checks it lands on the
// symbol after exactly `length` branches.
void ExpectReaderAgrees(const LZSHCode& code, int symbols) {
    LZSHCodeTree tree(symbols);
    RebuildTree(tree, code.lengths.data());
    for (int s = 0; s < symbols; ++s) {
        if (code.lengths[s] == 0) {
            continue;
        }
        int node = tree.root;
        int depth = 0;
        while (tree.child0[node] >= 0) {
            node = (code.codes[s] >> depth & 1) != 0 ? tree.child1[node] : tree.child0[node];
            ++depth;
        }
        EXPECT_EQ(node, s);
        EXPECT_EQ(std::max(depth, 1), code.lengths[s]) << "symbol " << s;
    }
}

double KraftSum(const LZSHCode& code) {
    double sum = 0;
    for (const uint8_t length : code.lengths) {
        sum += length == 0 ? 0.0 : 1.0 / static_cast<double>(uint64_t{1} << length);
    }
    return sum;
}

TEST(LZSHCodeBuilder, FibonacciWeightsGiveCodesLongerThanSixteenBits) {
    std::vector<uint32_t> weights(512, 0);
    uint32_t a = 1;
    uint32_t b = 1;
    for (int s = 0; s < 21; ++s) {
        weights[100 + s] = a;
        b = a + b;
        a = b - a;
    }
    const LZSHCode code = BuildCode(weights.data(), 512);
    EXPECT_EQ(code.lengths[100], 20);
    EXPECT_EQ(code.lengths[101], 20);
    EXPECT_EQ(code.lengths[120], 1);
    EXPECT_DOUBLE_EQ(KraftSum(code), 1.0);
    ExpectReaderAgrees(code, 512);
}

TEST(LZSHCodeBuilder, RandomWeightsGiveCompleteCodesTheReaderRebuilds) {
    std::mt19937 random(42);
    for (int round = 0; round < 60; ++round) {
        const int symbols = round % 2 == 0 ? 512 : 16;
        std::vector<uint32_t> weights(symbols, 0);
        const int used = 2 + static_cast<int>(random() % (symbols - 1));
        for (int k = 0; k < used; ++k) {
            weights[random() % symbols] += 1 + random() % (round % 3 == 0 ? 3 : 60);
        }
        const LZSHCode code = BuildCode(weights.data(), symbols);
        int nonzero = 0;
        for (int s = 0; s < symbols; ++s) {
            EXPECT_EQ(code.lengths[s] != 0, weights[s] != 0);
            nonzero += weights[s] != 0;
        }
        EXPECT_DOUBLE_EQ(KraftSum(code), nonzero == 1 ? 0.5 : 1.0);
        ExpectReaderAgrees(code, symbols);
    }
}

// Ties decide codes: equal weights must be paired in the quicksort's order,
// not in index order. Expected values follow the pairing by hand.
TEST(LZSHCodeBuilder, EqualWeightsArePairedInTheSortsOrder) {
    // Three symbols of weight 1: the sort of {a,b,c} swaps the outer two
    // first, so c and b are paired and a joins at the top.
    std::vector<uint32_t> weights(16, 0);
    weights[0] = weights[1] = weights[2] = 1;
    const LZSHCode code = BuildCode(weights.data(), 16);
    EXPECT_EQ(code.lengths[0], 1);
    EXPECT_EQ(code.lengths[1], 2);
    EXPECT_EQ(code.lengths[2], 2);
}

TEST(LZSHCodeBuilder, LoneAndAbsentSymbolsGetOneBit) {
    std::vector<uint32_t> weights(16, 0);
    // Without any weight the sort leaves entry 2 at the root.
    LZSHCode code = BuildCode(weights.data(), 16);
    std::vector<uint8_t> expected(16, 0);
    expected[2] = 1;
    EXPECT_EQ(code.lengths, expected);

    weights[9] = 40;
    code = BuildCode(weights.data(), 16);
    expected.assign(16, 0);
    expected[9] = 1;
    EXPECT_EQ(code.lengths, expected);
    EXPECT_EQ(code.codes[9], 0u);
}

}  // namespace
