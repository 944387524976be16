// Huffman codes of the packed stream. The code shapes are not canonical: both
// sides pair entries with one particular quicksort whose treatment of equal
// weights decides which symbol gets which code, so the pairing below must stay
// exactly as it is for streams to remain readable.
#pragma once

#include <cstdint>
#include <vector>

// A tree over n symbols (entries 0..n-1) and up to n-1 internal nodes
// (entries n..2n-1).
struct LZSHCodeTree {
    explicit LZSHCodeTree(int symbols);

    int symbols;
    int root = 0;
    std::vector<int16_t> child0;  // -1: the entry is a leaf
    std::vector<int16_t> child1;
    std::vector<uint16_t> weight;  // 2 * symbols entries
};

// Pairs entries of `tree.weight` (symbols' weights set by the caller) into a
// tree. A new node weighs the sum of its children, or the first child's
// weight plus one when `plusOne` is set.
void PairEntries(LZSHCodeTree& tree, bool plusOne);

// Code lengths and codes (bit i = the branch at depth i) of one alphabet.
struct LZSHCode {
    std::vector<uint8_t> lengths;
    std::vector<uint32_t> codes;
};

// Builds the code the writer uses from symbol frequencies (their sum must be
// below 65536).
LZSHCode BuildCode(const uint32_t* frequencies, int symbols);

// Rebuilds the reader's tree from code lengths (0 = unused symbol, at most 255).
void RebuildTree(LZSHCodeTree& tree, const uint8_t* lengths);
