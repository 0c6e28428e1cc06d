/*
 * Checks the cover tree first on small trees worked out by hand, then against a plain array model.
 * The code under test keeps its state in globals: two trees, leaf_base, and struck flags indexed
 * by rectangle id and shared by both trees. A test therefore rebuilds the trees, resets the flags
 * it needs, inserts ranges of leaves and strikes single leaves. The last test covers the counting
 * pass that sizes the lists before insertion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "cover_tree.h"

namespace {

using namespace linestrike;

// Rank r has its leaf at node leaf_base + r, so the leaf of rank 1 is at index width(). At width
// 4, leaf_base is 3 and the leaves are nodes 4..7.
int32_t width() {
    return leaf_base + 1;
}

// Nodes of tree_x whose lists hold anything, in node order.
std::vector<int32_t> filled_nodes() {
    std::vector<int32_t> nodes;
    for (size_t x = 0; x < tree_x.size(); ++x)
        if (!tree_x[x].empty()) nodes.push_back(static_cast<int32_t>(x));
    return nodes;
}

// A flag left set by an earlier test would make strike drop a new entry with the same id without
// counting it.
void clear_flags() {
    for (uint8_t& f : struck) f = 0;
}

// Both trees take one common width, the least power of two that holds the larger count, and at
// least 2: 262144 stays as it is, 262145 doubles to 524288. There are twice as many lists because
// the root is node 1 and the last leaf is 2 * width - 1.
TEST(CoverTree, WidthFollowsTheLargerCount) {
    struct Case {
        int32_t x, y, c;
    } cases[] = {{0, 0, 2}, {1, 0, 2}, {2, 2, 2}, {3, 0, 4}, {0, 3, 4}, {4, 4, 4}, {5, 2, 8}, {2, 5, 8},
                 {262144, 1, 262144}, {1, 262145, 524288}, {300012, 300012, 524288}};
    for (const Case& k : cases) {
        rebuild_trees(k.x, k.y);
        EXPECT_EQ(width(), k.c) << k.x << "," << k.y;
        EXPECT_EQ(tree_x.size(), static_cast<size_t>(2 * k.c));
        EXPECT_EQ(tree_y.size(), static_cast<size_t>(2 * k.c));
    }
}

// A range must land on the fewest nodes that cover it exactly. At width 4, ranks 1..3 become node
// 2, which covers ranks 1 and 2, and leaf 6 for rank 3. The reversed range 3..2 is empty and must
// leave no entry.
TEST(CoverTree, DecompositionAtWidthFour) {
    struct Case {
        int32_t first, last;
        std::vector<int32_t> nodes;
    } cases[] = {{1, 2, {2}}, {2, 3, {5, 6}}, {1, 3, {2, 6}}, {1, 4, {1}}, {3, 3, {6}}, {4, 4, {7}},
                 {2, 4, {3, 5}}, {3, 2, {}}};
    for (const Case& k : cases) {
        rebuild_trees(4, 4);
        insert_range(tree_x, leaf_base + k.first, leaf_base + k.last, 1, 1);
        EXPECT_EQ(filled_nodes(), k.nodes) << k.first << ".." << k.last;
        EXPECT_TRUE(std::all_of(tree_y.begin(), tree_y.end(), [](const CoverList& l) { return l.empty(); }));
    }
}

TEST(CoverTree, WidthTwoRecordsOneEntry) {
    rebuild_trees(2, 1);
    insert_range(tree_x, leaf_base + 1, leaf_base + 2, 3, 1);
    EXPECT_EQ(filled_nodes(), std::vector<int32_t>{1});
}

TEST(CoverTree, StrikeOnFreshTreeFindsNothing) {
    rebuild_trees(4, 4);
    clear_flags();
    EXPECT_EQ(strike(tree_x, leaf_base + 3), 0);
    EXPECT_TRUE(filled_nodes().empty());
}

TEST(CoverTree, RemovalIsSharedAcrossTrees) {
    // Rectangle 1 spans x ranks 2..3 and y ranks 1..1; rectangle 2 spans x 4..4 and y 1..4.
    rebuild_trees(4, 4);
    clear_flags();
    insert_range(tree_x, leaf_base + 2, leaf_base + 3, 9, 1);
    insert_range(tree_y, leaf_base + 1, leaf_base + 1, 9, 1);
    insert_range(tree_x, leaf_base + 4, leaf_base + 4, 4, 2);
    insert_range(tree_y, leaf_base + 1, leaf_base + 4, 4, 2);
    // Rank 2 is leaf 5, which holds rectangle 1, so its weight 9 comes back. Rectangle 2 lies at
    // leaf 7, off the path from 5 to the root.
    EXPECT_EQ(strike(tree_x, leaf_base + 2), 9);
    EXPECT_EQ(struck[1], 1);
    EXPECT_EQ(struck[2], 0);
    // The y entry of rectangle 1 is still there but no longer counts.
    EXPECT_FALSE(tree_y[static_cast<size_t>(leaf_base + 1)].empty());
    // The path runs from leaf 4, where the flagged entry of weight 9 is discarded, to the root,
    // where rectangle 2 is stored for ranks 1..4, so the answer is 4 and not 9.
    EXPECT_EQ(strike(tree_y, leaf_base + 1), 4);
    EXPECT_TRUE(tree_y[static_cast<size_t>(leaf_base + 1)].empty());
    // Rectangle 2 went through tree_y; its x entry is dropped without counting.
    EXPECT_EQ(strike(tree_x, leaf_base + 4), 0);
    EXPECT_TRUE(tree_x[static_cast<size_t>(leaf_base + 4)].empty());
    // The other entry of rectangle 1 in tree_x (rank 3) is dropped too.
    EXPECT_EQ(strike(tree_x, leaf_base + 3), 0);
    EXPECT_TRUE(filled_nodes().empty());
}

TEST(CoverTree, SecondStrikeAndCommonAncestors) {
    rebuild_trees(4, 4);
    clear_flags();
    insert_range(tree_x, leaf_base + 1, leaf_base + 4, 5, 1);  // root
    insert_range(tree_x, leaf_base + 2, leaf_base + 3, 8, 2);  // nodes 5 and 6
    insert_range(tree_x, leaf_base + 1, leaf_base + 2, 6, 3);  // node 2
    // The path 5, 2, 1 meets weights 8, 6 and 5; strike returns the greatest and empties all three
    // lists, so rank 2 again, or rank 1 over nodes 4, 2, 1, finds nothing. What is left is the
    // copy of rectangle 2 at node 6, which goes uncounted when rank 3 is struck.
    EXPECT_EQ(strike(tree_x, leaf_base + 2), 8);
    EXPECT_EQ(strike(tree_x, leaf_base + 2), 0);
    EXPECT_EQ(strike(tree_x, leaf_base + 1), 0);
    EXPECT_EQ(filled_nodes(), std::vector<int32_t>{6});
    EXPECT_EQ(strike(tree_x, leaf_base + 3), 0);
    EXPECT_TRUE(filled_nodes().empty());
}

TEST(CoverTree, WeightsAtTheEdges) {
    rebuild_trees(2, 2);
    clear_flags();
    insert_range(tree_x, leaf_base + 1, leaf_base + 1, 0, 1);
    insert_range(tree_x, leaf_base + 1, leaf_base + 2, -7, 2);
    insert_range(tree_x, leaf_base + 2, leaf_base + 2, 2147483647, 3);
    insert_range(tree_x, leaf_base + 2, leaf_base + 2, 2147483647, 4);
    // The result has a floor of 0: weights 0 and -7 give 0, yet both rectangles are marked as
    // struck. Below, two entries of the greatest int32_t give that value itself, since strike
    // takes the maximum and not a sum.
    EXPECT_EQ(strike(tree_x, leaf_base + 1), 0);
    EXPECT_EQ(struck[1], 1);
    EXPECT_EQ(struck[2], 1);
    EXPECT_EQ(strike(tree_x, leaf_base + 2), 2147483647);
}

TEST(CoverTree, NothingSurvivesARebuild) {
    rebuild_trees(4, 4);
    clear_flags();
    insert_range(tree_x, leaf_base + 1, leaf_base + 4, 5, 1);
    insert_range(tree_y, leaf_base + 1, leaf_base + 4, 5, 1);
    rebuild_trees(4, 4);
    EXPECT_EQ(strike(tree_x, leaf_base + 1), 0);
    EXPECT_EQ(strike(tree_y, leaf_base + 4), 0);
    EXPECT_EQ(struck[1], 0);
}

// Against a naive model: a strike removes every present rectangle whose range on that axis holds the rank.
TEST(CoverTree, AgainstNaiveModel) {
    struct Range {
        int32_t lo, hi;
    };
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        std::mt19937_64 rng(seed);
        int32_t counts = std::uniform_int_distribution<int32_t>(0, 33)(rng);
        // The second count is drawn up to the first, so the first sets the width. Ranks are then
        // drawn over the whole width, past the counts too: a count of 33 gives ranks 1..64.
        rebuild_trees(counts, std::uniform_int_distribution<int32_t>(0, counts)(rng));
        int32_t c = width();
        std::uniform_int_distribution<int32_t> rank(1, c);
        int32_t rect_count = std::uniform_int_distribution<int32_t>(1, 25)(rng);
        // Slot 0 is filler, so that index k is the rectangle id, which starts at 1.
        std::vector<Range> xr(1), yr(1);
        std::vector<int32_t> weights(1);
        for (int32_t k = 1; k <= rect_count; ++k) {
            int32_t a = rank(rng), b = rank(rng), p = rank(rng), q = rank(rng);
            xr.push_back({std::min(a, b), std::max(a, b)});
            yr.push_back({std::min(p, q), std::max(p, q)});
            weights.push_back(std::uniform_int_distribution<int32_t>(-3, 12)(rng));
            struck[k] = 0;
            insert_range(tree_x, leaf_base + xr[k].lo, leaf_base + xr[k].hi, weights[k], k);
            insert_range(tree_y, leaf_base + yr[k].lo, leaf_base + yr[k].hi, weights[k], k);
        }
        std::vector<bool> gone(static_cast<size_t>(rect_count) + 1, false);
        for (int step = 0; step < 30; ++step) {
            bool on_x = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
            int32_t r = rank(rng);
            // Starts at 0 because negative weights must not show in the answer. The model keeps
            // one gone list for both axes, just as the trees share the struck flags.
            int32_t want = 0;
            for (int32_t k = 1; k <= rect_count; ++k) {
                const Range& range = on_x ? xr[static_cast<size_t>(k)] : yr[static_cast<size_t>(k)];
                if (gone[static_cast<size_t>(k)] || r < range.lo || r > range.hi) continue;
                gone[static_cast<size_t>(k)] = true;
                want = std::max(want, weights[static_cast<size_t>(k)]);
            }
            ASSERT_EQ(strike(on_x ? tree_x : tree_y, leaf_base + r), want)
                << "seed " << seed << " step " << step << " width " << c << (on_x ? " x" : " y") << " rank " << r;
        }
    }
}

// Sizing: after reserve_counted each list holds at least its counted need, so none moves while the entries
// go in; storage kept from an earlier case is reused exactly while it is at most twice this case's need, so
// memory follows the current case. The standard fixes only a lower bound on what reserve gives, so no exact
// capacity is asserted.
struct Storage {
    const CoverEntry* data;
    size_t capacity;
};

Storage storage_of(size_t x) {
    return {tree_x[x].data(), tree_x[x].capacity()};
}

void expect_sized(size_t x, size_t need, Storage before) {
    SCOPED_TRACE("node " + std::to_string(x) + ", need " + std::to_string(need) + ", capacity before " +
                 std::to_string(before.capacity));
    EXPECT_GE(tree_x[x].capacity(), need);
    // A need of 2 keeps storage for 2, 3 or 4 entries. Past that, either sign of replacement will
    // do: an allocator may hand back the same address, and reserve may give more than asked, so
    // neither pointer nor capacity is conclusive alone.
    if (before.capacity >= need && before.capacity <= 2 * need)
        EXPECT_EQ(tree_x[x].data(), before.data) << "storage within twice the need was not reused";
    else
        EXPECT_TRUE(tree_x[x].data() != before.data || tree_x[x].capacity() <= 2 * need)
            << "storage past twice the need was kept";
}

TEST(CoverTree, ReserveCountedSizesAndReusesLists) {
    // Case 1: node 2 needs 3, node 6 needs 1, the root nothing.
    rebuild_trees(4, 4);
    Storage before2 = storage_of(2), before6 = storage_of(6), before1 = storage_of(1);
    for (int i = 0; i < 3; ++i) count_range(leaf_base + 1, leaf_base + 2);
    count_range(leaf_base + 3, leaf_base + 3);
    reserve_counted(tree_x);
    expect_sized(2, 3, before2);
    expect_sized(6, 1, before6);
    expect_sized(1, 0, before1);
    Storage sized2 = storage_of(2), sized6 = storage_of(6);
    for (int k = 1; k <= 3; ++k) insert_range(tree_x, leaf_base + 1, leaf_base + 2, k, k);
    insert_range(tree_x, leaf_base + 3, leaf_base + 3, 4, 4);
    EXPECT_EQ(tree_x[2].data(), sized2.data) << "the storage moved while the counted entries went in";
    EXPECT_EQ(tree_x[6].data(), sized6.data) << "the storage moved while the counted entries went in";

    // Case 2: node 2 needs 2 (its storage for 3 or more is reused if within 4), node 6 nothing.
    rebuild_trees(4, 4);
    EXPECT_TRUE(tree_x[2].empty());
    before2 = storage_of(2);
    before6 = storage_of(6);
    // The three counts of case 1 must be gone by now: carried over, they would ask for 5 entries
    // instead of 2.
    count_range(leaf_base + 1, leaf_base + 2);
    count_range(leaf_base + 1, leaf_base + 2);
    reserve_counted(tree_x);
    expect_sized(2, 2, before2);
    expect_sized(6, 0, before6);
    sized2 = storage_of(2);
    insert_range(tree_x, leaf_base + 1, leaf_base + 2, 7, 1);
    insert_range(tree_x, leaf_base + 1, leaf_base + 2, 8, 2);
    EXPECT_EQ(tree_x[2].data(), sized2.data) << "the storage moved while the counted entries went in";
    clear_flags();
    EXPECT_EQ(strike(tree_x, leaf_base + 1), 8) << "only this case's entries are found";

    // Case 3: node 2 needs 1 against storage for 2 or more.
    rebuild_trees(4, 4);
    // A capacity of exactly 2 is still within twice the need of 1; 3 or more must be given up.
    before2 = storage_of(2);
    count_range(leaf_base + 1, leaf_base + 2);
    reserve_counted(tree_x);
    expect_sized(2, 1, before2);
}

}  // namespace
