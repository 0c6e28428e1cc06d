#include "cover_tree.h"

#include <cassert>
#include <cstddef>

namespace linestrike {

CoverTree tree_x;
CoverTree tree_y;
int32_t leaf_base = 0;
uint8_t struck[MAX_RECT_NO + 1];

// Entries each node will receive, filled by count_range and used up by reserve_counted.
static std::vector<int32_t> node_counts;

static size_t node(int32_t x) {
    return static_cast<size_t>(x);
}

// Resizes the table to `lists` lists, all empty; the lists keep their storage for reserve_counted to judge.
static void reset_tree(CoverTree& tree, size_t lists) {
    tree.resize(lists);
    for (CoverList& list : tree) list.clear();
}

void rebuild_trees(int32_t x_count, int32_t y_count) {
    int32_t c = 2;
    while (c < x_count || c < y_count) c *= 2;
    reset_tree(tree_x, node(2 * c));
    reset_tree(tree_y, node(2 * c));
    node_counts.assign(node(2 * c), 0);
    leaf_base = c - 1;
}

// The bottom-up decomposition of leaves first..last: the left test before the right test on every level.
template <typename Visit>
static void for_each_node(int32_t first, int32_t last, Visit visit) {
    int32_t l = first;
    int32_t r = last;
    while (l <= r) {
        if (l & 1) visit(l++);
        if (!(r & 1)) visit(r--);
        l >>= 1;
        r >>= 1;
    }
}

void count_range(int32_t first, int32_t last) {
    assert(first > last || (first > leaf_base && last <= 2 * leaf_base + 1));
    for_each_node(first, last, [](int32_t x) { ++node_counts[node(x)]; });
}

void reserve_counted(CoverTree& tree) {
    assert(tree.size() == node_counts.size());
    for (size_t x = 0; x < tree.size(); ++x) {
        size_t need = static_cast<size_t>(node_counts[x]);
        CoverList& list = tree[x];
        // Storage far above this case's need would let memory outgrow the largest case; give it back.
        if (list.capacity() < need || list.capacity() > 2 * need) {
            CoverList sized;
            sized.reserve(need);
            list.swap(sized);
        }
        node_counts[x] = 0;
    }
}

void insert_range(CoverTree& tree, int32_t first, int32_t last, int32_t weight, int32_t rect_no) {
    assert(first > last || (first > leaf_base && last <= 2 * leaf_base + 1));
    assert(rect_no >= 1 && rect_no <= MAX_RECT_NO);
    for_each_node(first, last, [&](int32_t x) { tree[node(x)].push_back(CoverEntry{weight, rect_no}); });
}

int32_t strike(CoverTree& tree, int32_t leaf) {
    assert(leaf > leaf_base && leaf <= 2 * leaf_base + 1);
    int32_t best = 0;
    for (int32_t x = leaf; x != 0; x >>= 1) {
        CoverList& list = tree[node(x)];
        while (!list.empty()) {
            CoverEntry e = list.back();
            if (struck[e.rect_no] == 0 && e.weight > best) best = e.weight;
            struck[e.rect_no] = 1;
            list.pop_back();
        }
    }
    return best;
}

}  // namespace linestrike
