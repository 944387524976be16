// The encoder's window and match finder: a 32 KB ring of input bytes and one
// binary search tree per 3-byte hash over the last 16 KB of positions.
//
// A search compares a full 258 bytes at every node, also past the bytes read
// so far (old data or the ring's initial zeros): the first difference decides
// where the new position goes, and the shape of the trees is part of what
// fixes the packed stream. Only the reported match length is cut to the
// lookahead. The ring keeps a copy of its first bytes after its end, so a
// compare never has to wrap.
//
// The bytes a node compares never change while it is in a tree (they lie at
// most 16 KB + 258 ahead of the oldest position, and the ring is 32 KB; after
// the end of the input nothing is written any more), so each node keeps its
// first eight bytes as a big-endian number: most searches decide a node from
// that number alone, without reading the window.
#pragma once

#include <cstdint>
#include <vector>

class LZSHMatchFinder {
public:
    static constexpr int32_t WindowSize = 32768;
    static constexpr int32_t HistorySize = 16384;
    static constexpr int32_t MaxMatch = 258;

    LZSHMatchFinder();

    // Empties the trees and zero-fills the window.
    void Reset();

    // Stores `size` input bytes at ring positions from `position` on.
    void Store(int32_t position, const uint8_t* data, int32_t size);

    uint8_t ByteAt(int32_t position) const { return window_[position & (WindowSize - 1)]; }

    struct Match {
        int32_t length;    // 0 when no node was compared
        int32_t distance;
    };

    // Inserts `position` into its tree and returns the longest match met on
    // the way, at most `lookahead` bytes (the first of equal lengths wins).
    // Descends at most `searchLimit` levels before the new node is put in.
    Match FindAndInsert(int32_t position, int32_t lookahead, int32_t searchLimit);

private:
    struct Node {
        uint64_t head;     // the first eight bytes at the position, big-endian
        int32_t position;  // -1 once taken out of its tree
        int32_t parent;    // -1 for a root
        int32_t smaller;
        int32_t larger;
    };

    int32_t HashAt(int32_t position) const;
    uint64_t HeadAt(int32_t position) const;
    void Remove(int32_t position);
    // Points the link that led to `old` (its parent's or the root of `hash`) at `node`.
    void Relink(int32_t old, int32_t node, int32_t hash);
    void SetParent(int32_t node, int32_t parent) {
        if (node >= 0) {
            nodes_[node].parent = parent;
        }
    }

    std::vector<uint8_t> window_;  // WindowSize bytes plus the mirrored head
    std::vector<Node> nodes_;      // node k serves the positions equal to k modulo HistorySize
    std::vector<int32_t> roots_;   // per hash value
};
