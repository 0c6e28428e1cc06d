#include "cover_tree.h"

#include <cassert>
#include <cstddef>

CoverTree tree_x;
CoverTree tree_y;
int32_t leaf_base = 0;
uint8_t struck[100005];

static size_t node(int32_t x) {
    return static_cast<size_t>(x);
}

void rebuild_trees(int32_t x_count, int32_t y_count) {
    int32_t c = 2;
    while (c < x_count || c < y_count) c *= 2;
    // Release the old tables before building the new ones, so both never stand in memory at once.
    tree_x = CoverTree();
    tree_y = CoverTree();
    tree_x = CoverTree(node(2 * c));
    tree_y = CoverTree(node(2 * c));
    leaf_base = c - 1;
}

void insert_range(CoverTree& tree, int32_t first, int32_t last, int32_t weight, int32_t rect_no) {
    assert(first > last || (first > leaf_base && last <= 2 * leaf_base + 1));
    assert(rect_no >= 1 && rect_no <= MAX_RECT_NO);
    int32_t l = first;
    int32_t r = last;
    while (l <= r) {
        if (l & 1) {
            tree[node(l)].push_back(CoverEntry{weight, rect_no});
            ++l;
        }
        if (!(r & 1)) {
            tree[node(r)].push_back(CoverEntry{weight, rect_no});
            --r;
        }
        l >>= 1;
        r >>= 1;
    }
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
