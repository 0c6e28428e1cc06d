// The pictures' layout arithmetic by tables: scales, round ticks, labels pushed apart, overlaps, and the text
// width estimate against the advances of a real face.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "layout.h"
#include "number_text.h"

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
