// The pictures' layout arithmetic by tables: scales, round ticks, labels pushed apart, overlaps, and the text
// width estimate against the advances of a real face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "layout.h"
#include "number_text.h"

using namespace kit;

namespace {

TEST(KitLayout, ScalesMapValuesOntoPixels) {
    const struct {
        Scale scale;
        double value;
        double pixel;
    } rows[] = {
        {{0, 10, 100, 200, 0}, 0, 100},
        {{0, 10, 100, 200, 0}, 10, 200},
        {{0, 10, 100, 200, 0}, 5, 150},
        {{0, 10, 100, 200, 0}, 20, 300},   // beyond the range it goes on in a straight line
        {{-5, 5, 0, 100, 0}, 0, 50},
        {{0, 10, 640, 80, 0}, 10, 80},     // growing upward: the greatest value at the top
        {{0, 10, 640, 80, 0}, 2.5, 500},
        {{-2147483648.0, 2147483647.0, 110, 670, 0}, -2147483648.0, 110},
        {{-2147483648.0, 2147483647.0, 110, 670, 0}, 2147483647.0, 670},
        {{3, 3, 100, 200, 77}, 3, 77},     // one value: nothing to stretch
        {{3, 3, 100, 200, 77}, 1000, 77},
    };
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(scale_at(row.scale, row.value), row.pixel)
            << row.scale.lo << ".." << row.scale.hi << " onto " << row.scale.from << ".." << row.scale.to << " at " << row.value;
}

bool same_pieces(const BrokenScale& got, const std::vector<Scale>& want) {
    if (got.pieces.size() != want.size()) return false;
    for (size_t k = 0; k < want.size(); ++k) {
        const Scale &g = got.pieces[k], &w = want[k];
        for (auto [a, b] : {std::pair{g.lo, w.lo}, {g.hi, w.hi}, {g.from, w.from}, {g.to, w.to}})
            if (std::fabs(a - b) > 1e-9 * std::max(1.0, std::fabs(b))) return false;
        if (g.lo == g.hi && std::fabs(g.single - w.single) > 1e-9) return false;
    }
    return true;
}

std::string pieces_text(const std::vector<Scale>& pieces) {
    std::string s;
    for (const Scale& p : pieces)
        s += std::to_string(p.lo) + ".." + std::to_string(p.hi) + " onto " + std::to_string(p.from) + ".." +
             std::to_string(p.to) + " (single " + std::to_string(p.single) + "); ";
    return s;
}

// Onto 110..670 (or 640..80 upward), breaks of 20 px, at most 3, cut where a stretch is over 6 times the rest.
TEST(KitLayout, BrokenScaleCutsOutLongEmptyStretches) {
    const double G = 2e9;
    const struct {
        std::vector<double> values;
        double from, to;
        int max_breaks;
        std::vector<Scale> pieces;
    } rows[] = {
        {{}, 110, 670, 3, {{0, 0, 110, 670, 390}}},
        {{4, 4}, 110, 670, 3, {{4, 4, 110, 670, 390}}},
        {{10, 0, 5}, 110, 670, 3, {{0, 10, 110, 670, 390}}},
        {{0, 3, 7, 12, 20}, 110, 670, 3, {{0, 20, 110, 670, 390}}},      // no stretch stands out
        {{0, 1, 7}, 110, 670, 3, {{0, 7, 110, 670, 390}}},               // 6 is not over 6 times 1
        {{0, 1, 8}, 110, 670, 3, {{0, 1, 110, 650, 110}, {8, 8, 670, 670, 670}}},
        {{0, 5, 10, G}, 110, 670, 0, {{0, G, 110, 670, 390}}},           // no breaks allowed
        // One far value: the rest gets all the room but the break, the far value a point.
        {{0, 5, 10, G}, 110, 670, 3, {{0, 10, 110, 650, 110}, {G, G, 670, 670, 670}}},
        {{0, 10, G}, 640, 80, 3, {{0, 10, 640, 100, 640}, {G, G, 80, 80, 80}}},
        {{G, 0, 10, -G}, 110, 670, 3, {{-G, -G, 110, 110, 110}, {0, 10, 130, 650, 130}, {G, G, 670, 670, 670}}},
        // Two runs far apart share the room half by span, half alike.
        {{0, 10, 1e9, 1e9 + 30}, 110, 670, 3, {{0, 10, 110, 312.5, 110}, {1e9, 1e9 + 30, 332.5, 670, 332.5}}},
        // Of four long stretches only the three longest are cut: 0..1000 keeps its own.
        {{0, 1, 1e3, 1e6, 1e9, 1e12}, 110, 670, 3, {{0, 1e3, 110, 610, 110}, {1e6, 1e6, 630, 630, 630},
                                                    {1e9, 1e9, 650, 650, 650}, {1e12, 1e12, 670, 670, 670}}},
    };
    for (const auto& row : rows) {
        std::string values;
        for (double v : row.values) values += std::to_string(v) + " ";
        const BrokenScale s = broken_scale(row.values, row.from, row.to, 20, row.max_breaks, 6);
        EXPECT_TRUE(same_pieces(s, row.pieces)) << values << "\n got " << pieces_text(s.pieces) << "\nwant "
                                                << pieces_text(row.pieces);
    }
}

TEST(KitLayout, BrokenScaleMapsThroughItsPieces) {
    const BrokenScale s = broken_scale({0, 5, 10, 2e9, 2e9 + 10}, 110, 670, 20, 3, 6);
    const struct {
        double value, pixel;
    } rows[] = {
        {0, 110}, {5, 110 + 135.0}, {10, 380}, {2e9, 400}, {2e9 + 5, 535}, {2e9 + 10, 670},
        {1e9 + 5, 390},   // halfway across the break
        {-10, 110 - 270}, // beyond the ends, on from the end piece
        {2e9 + 20, 940},
    };
    for (const auto& row : rows) EXPECT_NEAR(broken_at(s, row.value), row.pixel, 1e-6) << row.value;
    const BrokenScale none = broken_scale({}, 10, 20, 5, 3, 6);
    EXPECT_EQ(broken_at(none, 123), 15);
}

TEST(KitLayout, RoundTicksBetweenTheEnds) {
    Wide e30 = 1;
    for (int i = 0; i < 30; ++i) e30 *= 10;
    const struct {
        Wide hi;
        int most;
        bool halves;
        std::vector<Wide> ticks;
    } rows[] = {
        {0, 5, false, {}},
        {1, 5, false, {}},
        {2, 5, false, {1}},
        {7, 10, false, {1, 2, 3, 4, 5, 6}},
        {10, 10, false, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {10, 8, false, {2, 4, 6, 8}},
        {10, 4, false, {5}},                     // steps of 2 would make five steps of 0..10
        {10, 3, false, {5}},
        {100, 10, false, {10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {1000, 3, false, {500}},
        {999, 8, false, {200, 400, 600, 800}},
        {10, 0, false, {}},
        {e30, 3, false, {e30 / 2}},
        // Doubled values: steps of a half, 1, 2, 5, 10, ... of the real value.
        {10, 10, true, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {30, 10, true, {4, 8, 12, 16, 20, 24, 28}},
        {100, 10, true, {10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {100, 3, true, {40, 80}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(round_ticks(row.hi, row.most, row.halves), row.ticks)
            << wide_text(row.hi) << " at most " << row.most << (row.halves ? " in halves" : "");
}

TEST(KitLayout, SpreadPushesLabelsApartInOrder) {
    const struct {
        std::vector<double> in;
        double gap, lo, hi;
        std::vector<double> out;
    } rows[] = {
        {{}, 5, 0, 100, {}},
        {{50}, 10, 0, 100, {50}},
        {{-5}, 3, 0, 10, {0}},                          // kept within lo..hi
        {{10, 30, 60}, 5, 0, 100, {10, 30, 60}},        // apart already: untouched
        {{10, 12, 30}, 5, 0, 100, {10, 15, 30}},
        {{20, 21, 22}, 4, 0, 100, {20, 24, 28}},
        {{98, 99}, 5, 0, 100, {95, 100}},               // pushed back from the far end
        {{90, 95, 99}, 5, 0, 100, {90, 95, 100}},
        {{0, 0, 0}, 10, 0, 15, {0, 7.5, 15}},           // no room for the gap: evenly over lo..hi
        {{40, 40, 40, 40, 40}, 30, 0, 100, {0, 25, 50, 75, 100}},
    };
    for (const auto& row : rows) {
        std::string context;
        for (double v : row.in) context += std::to_string(v) + " ";
        EXPECT_EQ(spread(row.in, row.gap, row.lo, row.hi), row.out) << context << "gap " << row.gap;
    }
}

TEST(KitLayout, ClearOfTakenStretches) {
    const std::vector<std::pair<double, double>> taken{{0, 10}, {20, 30}};
    const struct {
        double left, right;
        bool clear;
    } rows[] = {
        {10, 20, true},   // touching both, overlapping neither
        {-5, 0, true},
        {30, 40, true},
        {5, 15, false},
        {25, 26, false},
        {-100, 100, false},
        {9.99, 10.5, false},
    };
    for (const auto& row : rows) EXPECT_EQ(clear_of(taken, row.left, row.right), row.clear) << row.left << ".." << row.right;
    EXPECT_TRUE(clear_of({}, -1, 1));
}

TEST(KitLayout, BoxClearOfTakenBoxes) {
    const std::vector<LabelBox> taken{{0, 0, 10, 10}, {20, 0, 30, 10}};
    const struct {
        LabelBox box;
        bool clear;
    } rows[] = {
        {{10, 0, 20, 10}, true},    // between, touching both
        {{0, 10, 30, 20}, true},    // below, touching
        {{5, 5, 15, 15}, false},
        {{25, -5, 26, 1}, false},
        {{-10, -10, 40, 40}, false}, // around both
        {{2, 2, 3, 3}, false},       // inside one
        {{11, 11, 19, 19}, true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(box_clear(taken, row.box), row.clear)
            << row.box.x0 << "," << row.box.y0 << ".." << row.box.x1 << "," << row.box.y1;
    EXPECT_TRUE(box_clear({}, {0, 0, 1, 1}));
}

// Advances in DejaVu Sans (librsvg's usual sans-serif here) at 10 px, summed from the face's own metrics.
// The estimate must cover each, so a box kept inside the picture stays inside, and not by more than half
// again, so that labels are not thinned out for room they do not need.
TEST(KitLayout, TextWidthCoversARealFace) {
    const struct {
        const char* text;
        double advance;
    } rows[] = {
        {"0123456789", 63.62},
        {"-2147483648", 67.23},
        {"legend", 34.12},
        {"position", 39.61},
        {"removed nothing", 85.90},
        {"R12 (5)", 37.02},
        {"L1,2,3,4 +46", 64.84},
        {"t=12", 25.02},
        {"12: -3", 29.24},
        {"0 = L", 26.67},
        {"3-5", 16.33},
        {"heads right at t = 0", 98.28},
        {"departure, rank: label", 109.07},
        {"abcdefghijklmnopqrstuvwxyz", 146.46},
    };
    for (const auto& row : rows) {
        const double w = text_width(row.text, 10);
        EXPECT_GE(w, row.advance) << row.text;
        EXPECT_LE(w, 1.5 * row.advance) << row.text;
        // The estimate grows with the size, whatever the size.
        EXPECT_DOUBLE_EQ(text_width(row.text, 20), 2 * w) << row.text;
    }
    EXPECT_EQ(text_width("", 12), 0);
}

TEST(KitLayout, TextBoxLeftEdgeByAnchor) {
    EXPECT_EQ(text_left(100, Anchor::start, 50), 100);
    EXPECT_EQ(text_left(100, Anchor::middle, 50), 75);
    EXPECT_EQ(text_left(100, Anchor::end, 50), 50);
}

}  // namespace
