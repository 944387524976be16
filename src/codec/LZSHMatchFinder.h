// The encoder's match finder: one binary search tree per 3-byte hash over the
// last 16 KB of positions, every position inserted in order, the oldest taken
// out as the history moves on.
//
// A search compares a full 258 bytes at every node, also past the bytes read
// so far: the first difference decides where the new position goes, and the
// shape of the trees is part of what fixes the packed stream. Only the
// reported match length is cut to the input's end.
//
// The trees never share a node, and a position touches only the tree of its
// own hash (and, 16 KB later, takes itself out of it). So the trees can be
// split between finders that walk the same positions side by side, each
// keeping the trees of the hashes it owns, with results identical to one
// finder keeping them all. Each finder has its own nodes, indexed by position
// modulo twice the history, so no two finders ever write the same memory and
// a node is never reused while its position can still be taken out.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/LZSHWindow.h"

// Positions to search, and what caps their match lengths.
struct LZSHSearchRange {
    int32_t begin = 0;
    int32_t end = 0;
    int32_t inputEnd = -1;  // the input's length once known, else -1
    int32_t searchLimit = 0;
};

class LZSHMatchFinder {
public:
    static constexpr int32_t HistorySize = 16384;
    static constexpr int32_t HashCount = 16384;
    static constexpr int32_t MaxRange = 8192;

    LZSHMatchFinder();

    // Empties the trees.
    void Reset();

    // Runs every position of the range (at most MaxRange of them) whose tree
    // hash `owner` maps to `self`: takes positions 16 KB back out of their
    // trees, inserts the new one and records the longest match met on the
    // way (first of equal lengths) in Result. `owner` must stay the same for
    // the whole stream.
    void Search(const LZSHWindow& window, const LZSHSearchRange& range, const uint8_t* owner, uint8_t self);

    // Length (0 when nothing was compared) in the low 16 bits, distance in
    // the high ones, for a position of the last two ranges that this finder
    // owns. Ranges start at multiples of MaxRange.
    uint32_t Result(int32_t position) const { return results_[position & ResultMask]; }

private:
    // The bytes a node compares never change while it is in a tree (they lie
    // within a history and 258 bytes of the oldest position, and the window
    // is twice the history), so a node keeps its first eight: most nodes are
    // decided by that number alone, without reading the window.
    struct Node {
        uint64_t head;     // the first eight bytes at the position, big-endian
        int32_t position;  // -1 once taken out of its tree
        int32_t parent;    // -1 for a root
        int32_t smaller;
        int32_t larger;
    };
    static constexpr int32_t NodeMask = 2 * HistorySize - 1;
    // Our positions not yet taken out: at most a history and a range.
    static constexpr uint32_t QueueMask = 2 * HistorySize - 1;
    struct Queued {
        int32_t position;
        int32_t hash;
    };

    uint32_t FindAndInsert(const LZSHWindow& window, int32_t position, int32_t hash, int32_t maxLength,
                           int32_t searchLimit);
    void Remove(int32_t position, int32_t hash);
    // Points the link that led to `old` (its parent's or the root of `hash`) at `node`.
    void Relink(int32_t old, int32_t node, int32_t hash);
    void SetParent(int32_t node, int32_t parent) {
        if (node >= 0) {
            nodes_[node].parent = parent;
        }
    }

    std::vector<Node> nodes_;
    std::vector<int32_t> roots_;  // per hash value
    static constexpr int32_t ResultMask = 2 * MaxRange - 1;
    std::vector<uint32_t> results_;  // by position, for two ranges
    // The positions whose trees we keep, in order, from the oldest still to
    // be taken out; the hash goes with them because the window no longer
    // holds their bytes when their turn to leave comes late.
    std::vector<Queued> queue_;
    uint32_t queueStart_ = 0;
    uint32_t queueEnd_ = 0;
};
