// Cover-list segment tree: closed ranges of ranks, each tagged with a rectangle's weight and number.
// Two trees (one per axis) share one table of removal flags, so a rectangle counts once, whichever tree
// reaches it first; entries of removed rectangles stay in place and are dropped when a walk meets them.
#pragma once
#include <cstdint>
#include <vector>

// In the program's namespace: the driver and the tree's tests share these, and nothing else may see them by name.
namespace linestrike {

struct CoverEntry {
    int32_t weight;
    int32_t rect_no;  // indexes struck
};

using CoverList = std::vector<CoverEntry>;  // appended to and taken from at the back only
using CoverTree = std::vector<CoverList>;   // 2c lists: root 1, children 2x and 2x+1, leaves c..2c-1

constexpr int32_t MAX_RECT_NO = 100004;

extern CoverTree tree_x;
extern CoverTree tree_y;
extern int32_t leaf_base;  // c - 1: rank i lives at node leaf_base + i in either tree
extern uint8_t struck[MAX_RECT_NO + 1];  // 1 once a rectangle is removed; cleared by the caller per case

// Sizes both trees to the least power-of-two width c >= 2 not below either count, every list empty:
// no entry of the previous case survives. O(c); may throw std::bad_alloc.
void rebuild_trees(int32_t x_count, int32_t y_count);

// Optional sizing of one tree between rebuild_trees and its inserts: count_range once for every range that
// will be inserted into it, then reserve_counted, and each list is allocated once at its final size.
// Storage a list kept from earlier cases is reused when it is at most twice what this case needs.
// count_range is O(log c); reserve_counted O(c); either may throw std::bad_alloc.
void count_range(int32_t first, int32_t last);
void reserve_counted(CoverTree& tree);

// Records (weight, rect_no) in every node of the bottom-up decomposition of leaves first..last
// (both within c..2c-1; nothing when first > last). O(log c); may throw std::bad_alloc or std::length_error.
void insert_range(CoverTree& tree, int32_t first, int32_t last, int32_t weight, int32_t rect_no);

// Empties every list from leaf (within c..2c-1) to the root, marks each rectangle met as struck, and
// returns the greatest weight among those not struck before, or 0. O(log c + entries taken); allocates nothing.
int32_t strike(CoverTree& tree, int32_t leaf);

}  // namespace linestrike
