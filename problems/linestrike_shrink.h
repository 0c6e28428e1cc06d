// linestrike's model for shrinking (kit/shrink/shrink.h): rectangles and lines to take out (items numbered
// rectangles first, then lines), values to lower (the ignored header number, every corner coordinate, weight
// and line coordinate, each toward 0) and three bold rewrites. Any values of 32 bits are valid.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "linestrike_case.h"
#include "value_slot.h"

namespace linestrike {

inline size_t linestrike_item_count(const LinestrikeCase& c) {
    return c.rects.size() + c.lines.size();
}

// The others keep their values and their order.
inline bool linestrike_without(const LinestrikeCase& c, size_t from, size_t count, LinestrikeCase& out) {
    out = LinestrikeCase{};
    out.skipped = c.skipped;
    for (size_t k = 0; k < c.rects.size(); ++k)
        if (k < from || k >= from + count) out.rects.push_back(c.rects[k]);
    for (size_t j = 0; j < c.lines.size(); ++j) {
        const size_t item = c.rects.size() + j;
        if (item < from || item >= from + count) out.lines.push_back(c.lines[j]);
    }
    return true;
}

inline int32_t linestrike_rank(const std::vector<int32_t>& sorted, int32_t x) {
    return static_cast<int32_t>(std::lower_bound(sorted.begin(), sorted.end(), x) - sorted.begin());
}

inline void linestrike_sort_unique(std::vector<int32_t>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Every value of one axis replaced by its rank among that axis's values, so coordinates become 0, 1, 2, ...:
// which line meets which rectangle (edges and corners too) stays as it was.
inline void linestrike_pack(LinestrikeCase& c) {
    std::vector<int32_t> xs, ys;
    for (const LinestrikeRect& r : c.rects) {
        xs.insert(xs.end(), {r.x1, r.x2});
        ys.insert(ys.end(), {r.y1, r.y2});
    }
    for (const LinestrikeLine& l : c.lines) (l.axis != 0 ? xs : ys).push_back(l.coord);
    linestrike_sort_unique(xs);
    linestrike_sort_unique(ys);
    for (LinestrikeRect& r : c.rects) {
        r.x1 = linestrike_rank(xs, r.x1);
        r.x2 = linestrike_rank(xs, r.x2);
        r.y1 = linestrike_rank(ys, r.y1);
        r.y2 = linestrike_rank(ys, r.y2);
    }
    for (LinestrikeLine& l : c.lines) l.coord = linestrike_rank(l.axis != 0 ? xs : ys, l.coord);
}

// 0: coordinates packed to ranks; 1: weights packed to ranks, 0 staying 0 and the negative ones below it, so
// every comparison of weights and with 0 stays; 2: the ignored number 0 and every axis flag 0 or 1.
inline bool linestrike_rewrite(LinestrikeCase& c, size_t which) {
    if (which == 0) {
        linestrike_pack(c);
    } else if (which == 1) {
        std::vector<int32_t> positive, negative;
        for (const LinestrikeRect& r : c.rects) (r.weight > 0 ? positive : negative).push_back(r.weight);
        linestrike_sort_unique(positive);
        for (int32_t& w : negative) w = w == INT32_MIN ? INT32_MAX : -w;
        linestrike_sort_unique(negative);
        for (LinestrikeRect& r : c.rects) {
            if (r.weight > 0) r.weight = linestrike_rank(positive, r.weight) + 1;
            else if (r.weight < 0) r.weight = -(linestrike_rank(negative, r.weight == INT32_MIN ? INT32_MAX : -r.weight) + 1);
        }
    } else {
        c.skipped = 0;
        for (LinestrikeLine& l : c.lines) l.axis = l.axis != 0 ? 1 : 0;
    }
    return true;
}

// Every coordinate and weight times 2^shift: which line meets which rectangle, and every comparison of weights,
// stay as they were.
inline bool linestrike_scale(LinestrikeCase& c, unsigned shift) {
    auto scaled = [shift](int32_t& v) {
        const int64_t w = static_cast<int64_t>(v) * (int64_t{1} << shift);
        if (shift > 31 || w < INT32_MIN || w > INT32_MAX) return false;
        v = static_cast<int32_t>(w);
        return true;
    };
    LinestrikeCase d = c;
    for (LinestrikeRect& r : d.rects)
        if (!scaled(r.x1) || !scaled(r.y1) || !scaled(r.x2) || !scaled(r.y2) || !scaled(r.weight)) return false;
    for (LinestrikeLine& l : d.lines)
        if (!scaled(l.coord)) return false;
    c = d;
    return true;
}

// Slot 0: the ignored number; then x1, y1, x2, y2 and weight of each rectangle; then each line's coordinate.
// All toward 0. The axis flags are left to rewrite 2: between two flags of one axis lie flags of the other.
inline size_t linestrike_slots(const LinestrikeCase& c) {
    return 1 + 5 * c.rects.size() + c.lines.size();
}

// The value of slot i, in a case or a const one.
template <typename C>
auto linestrike_value(C& c, size_t i) -> decltype(&c.skipped) {
    if (i == 0) return &c.skipped;
    --i;
    if (i < 5 * c.rects.size()) {
        auto& r = c.rects[i / 5];
        decltype(&c.skipped) field[] = {&r.x1, &r.y1, &r.x2, &r.y2, &r.weight};
        return field[i % 5];
    }
    return &c.lines[i - 5 * c.rects.size()].coord;
}

inline ValueSlot linestrike_slot(const LinestrikeCase& c, size_t i) {
    return {*linestrike_value(c, i), 0};
}

inline bool linestrike_set_value(LinestrikeCase& c, size_t i, int64_t v) {
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *linestrike_value(c, i) = static_cast<int32_t>(v);
    return true;
}

}  // namespace linestrike
