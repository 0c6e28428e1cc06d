// linestrike's seeded generator: shared by the tests, the fuzz checks, the benchmarks and the checking kit.
#pragma once
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "linestrike_case.h"
#include "linestrike_limits.h"
#include "rng.h"
#include "size_class.h"

namespace linestrike {

enum class LinestrikeShape {
    dense,   // few distinct coordinates: shared values, degenerate rectangles, repeated lines
    wide,    // coordinates spread over the 32-bit range, 7 lines in 10 on x: about 2n + 0.7m distinct x values
    wide_x,  // as wide, every line on the x axis: 2n + m distinct x values
    thin,    // long thin rectangles across most of the x ranks: many tree entries each
};

inline int32_t linestrike_axis(Rng& rng) {
    static const int32_t axes[] = {0, 1, 0, 1, 2, -1, 7, 0};
    return axes[draw_below(rng, 8)];
}

inline LinestrikeCase linestrike_random_case(Rng& rng, int32_t n, int32_t m, LinestrikeShape shape,
                                             int32_t spread = 4) {
    LinestrikeCase c;
    c.skipped = draw_int(rng, -5, 1000000);
    auto any = [&] { return draw_int(rng, INT32_MIN, INT32_MAX); };
    auto coord = [&] { return shape == LinestrikeShape::dense ? draw_int(rng, -spread, spread) : any(); };
    for (int32_t k = 0; k < n; ++k) {
        LinestrikeRect r;
        r.x1 = coord();
        r.y1 = coord();
        r.x2 = coord();
        r.y2 = coord();
        r.weight = shape == LinestrikeShape::dense ? draw_int(rng, -3, 20) : any();
        if (shape == LinestrikeShape::dense && draw_chance(rng, 5)) r.x2 = r.x1;
        if (shape == LinestrikeShape::dense && draw_chance(rng, 5)) r.y2 = r.y1;
        if (shape == LinestrikeShape::thin) {
            // Ends near the two extremes, so the range crosses nearly every level of the tree.
            r.x1 = draw_int(rng, INT32_MIN, INT32_MIN / 2);
            r.x2 = draw_int(rng, INT32_MAX / 2, INT32_MAX);
            r.y2 = r.y1 + draw_int(rng, 0, 3) * (r.y1 < INT32_MAX - 3 ? 1 : 0);
        }
        c.rects.push_back(r);
    }
    for (int32_t j = 0; j < m; ++j) {
        int32_t axis = shape == LinestrikeShape::wide_x ? 1
                       : shape == LinestrikeShape::wide ? (draw_below(rng, 10) < 7 ? 1 : 0)
                                                        : linestrike_axis(rng);
        int32_t value = coord();
        // Lines often lie on a rectangle's edge or corner value; the wide shapes keep every value distinct.
        bool wide = shape == LinestrikeShape::wide || shape == LinestrikeShape::wide_x;
        if (!wide && !c.rects.empty() && draw_chance(rng, 3)) {
            const LinestrikeRect& r = c.rects[draw_below(rng, c.rects.size())];
            int side = static_cast<int>(draw_below(rng, 2));
            value = axis != 0 ? (side == 0 ? r.x1 : r.x2) : (side == 0 ? r.y1 : r.y2);
        }
        c.lines.push_back({value, axis});
    }
    return c;
}

// Any 32-bit value, one in `one_in` at an edge (within a few of -2^31 or 2^31 - 1, or next to 0).
inline int32_t linestrike_edgy(Rng& rng, uint64_t one_in) {
    return draw_edgy_int(rng, INT32_MIN, INT32_MAX, one_in);
}

// An axis that names x: 1 mostly, else another nonzero value up to the ends of 32 bits.
inline int32_t linestrike_x_axis(Rng& rng) {
    static const int32_t axes[] = {1, 1, 1, 1, 2, -1, INT32_MAX, INT32_MIN};
    return axes[draw_below(rng, 8)];
}

// Extreme values in one case in three of every kind: coordinates, weights, the skipped integer and axes at the
// edges of 32 bits, so that a difference or a sum of two of them wraps; equal values among them.
inline void linestrike_edges(Rng& rng, LinestrikeCase& c) {
    if (!draw_chance(rng, 3)) return;
    c.skipped = linestrike_edgy(rng, 2);
    for (LinestrikeRect& r : c.rects) {
        for (int32_t* v : {&r.x1, &r.y1, &r.x2, &r.y2})
            if (draw_chance(rng, 4)) *v = linestrike_edgy(rng, 1);
        if (draw_chance(rng, 3)) r.weight = linestrike_edgy(rng, 1);
    }
    for (LinestrikeLine& l : c.lines) {
        if (draw_chance(rng, 4)) l.coord = linestrike_edgy(rng, 1);
        if (l.axis != 0 && draw_chance(rng, 4)) l.axis = linestrike_x_axis(rng);
    }
}

// Against slow solutions, lines that meet no rectangle, so that a solution that tries each line on every
// rectangle still present does n m checks. Rectangle k stands in the first half of lane k of n + 1 lanes across
// x, and within |y| <= 2^30; a line on x lies in a lane's second half, in the empty lane 0 or next to a
// rectangle's edge (up to the ends of 32 bits), one on y beyond 2^30. One line in 64 meets a rectangle.
inline LinestrikeCase linestrike_miss_case(Rng& rng, int32_t n, int32_t m) {
    LinestrikeCase c;
    c.skipped = linestrike_edgy(rng, 2);
    const int64_t width = (int64_t{1} << 32) / (int64_t{n} + 1);
    auto lane_start = [&](int64_t k) { return int64_t{INT32_MIN} + k * width; };
    auto in_rect_part = [&](int64_t k) { return static_cast<int32_t>(draw_edgy(rng, lane_start(k) + 1, lane_start(k) + width / 2, 4)); };
    constexpr int32_t Y = 1 << 30;
    for (int32_t k = 1; k <= n; ++k) {
        LinestrikeRect r;
        r.x1 = in_rect_part(k);
        r.x2 = in_rect_part(k);
        r.y1 = draw_edgy_int(rng, -Y, Y, 4);
        r.y2 = draw_edgy_int(rng, -Y, Y, 4);
        r.weight = linestrike_edgy(rng, 3);
        c.rects.push_back(r);
    }
    for (int32_t j = 0; j < m; ++j) {
        const auto k = static_cast<int32_t>(draw_below(rng, static_cast<uint64_t>(n) + 1));
        if (draw_below(rng, 10) < 3) {
            const int32_t y = draw_chance(rng, 2) ? draw_edgy_int(rng, Y + 1, INT32_MAX, 2) : draw_edgy_int(rng, INT32_MIN, -Y - 1, 2);
            c.lines.push_back({y, 0});
            continue;
        }
        int32_t x = 0;
        const LinestrikeRect* r = k > 0 ? &c.rects[static_cast<size_t>(k - 1)] : nullptr;
        if (r && draw_chance(rng, 64)) x = r->x1;
        else if (r && draw_chance(rng, 4)) x = draw_chance(rng, 2) ? std::max(r->x1, r->x2) + 1 : std::min(r->x1, r->x2) - 1;
        else if (k == 0) x = static_cast<int32_t>(draw_edgy(rng, INT32_MIN, lane_start(1) - 1, 2));
        else x = static_cast<int32_t>(draw_edgy(rng, lane_start(k) + width / 2 + 1, k == n ? INT32_MAX : lane_start(k + 1) - 1, 4));
        c.lines.push_back({x, linestrike_x_axis(rng)});
    }
    return c;
}

// Against slow solutions, rectangles that every line passes over: most span both axes to within a few of the
// ends of 32 bits (corners in either order), and every line lies inside them. The first line removes them all,
// so a solution that keeps trying removed rectangles does n m checks.
inline LinestrikeCase linestrike_cover_case(Rng& rng, int32_t n, int32_t m) {
    LinestrikeCase c = linestrike_random_case(rng, n, m, LinestrikeShape::wide);
    for (LinestrikeRect& r : c.rects) {
        if (draw_chance(rng, 8)) continue;
        const bool swap_x = draw_chance(rng, 2), swap_y = draw_chance(rng, 2);
        const int32_t x_lo = INT32_MIN + draw_int(rng, 0, 3), x_hi = INT32_MAX - draw_int(rng, 0, 3);
        const int32_t y_lo = INT32_MIN + draw_int(rng, 0, 3), y_hi = INT32_MAX - draw_int(rng, 0, 3);
        r = {swap_x ? x_hi : x_lo, swap_y ? y_hi : y_lo, swap_x ? x_lo : x_hi, swap_y ? y_lo : y_hi, linestrike_edgy(rng, 3)};
    }
    for (LinestrikeLine& l : c.lines) {
        l.coord = draw_edgy_int(rng, INT32_MIN + 3, INT32_MAX - 3, 4);
        l.axis = draw_chance(rng, 2) ? 0 : linestrike_x_axis(rng);
    }
    return c;
}

// Against slow solutions, lines crowded at one coordinate: most at one x value v, some at v - 1 or v + 1 and at
// one y value w; every rectangle has an edge at v, holds it, or ends next to it.
inline LinestrikeCase linestrike_crowd_case(Rng& rng, int32_t n, int32_t m) {
    LinestrikeCase c;
    c.skipped = linestrike_edgy(rng, 2);
    const int32_t v = linestrike_edgy(rng, 2), w = linestrike_edgy(rng, 2);
    auto around = [&](int32_t at) {
        const uint64_t how = draw_below(rng, 4);
        const int32_t other = linestrike_edgy(rng, 4);
        if (how == 0 && at < INT32_MAX) return std::pair{at + 1, std::max(at + 1, other)};  // next to it, above
        if (how == 1 && at > INT32_MIN) return std::pair{std::min(at - 1, other), at - 1};  // next to it, below
        if (how == 2) return std::pair{at, other};                                          // an edge at it
        return std::pair{std::min(at, other), std::max(at, other)};                         // holds it
    };
    for (int32_t k = 0; k < n; ++k) {
        const auto [x1, x2] = around(v);
        const auto [y1, y2] = around(w);
        const bool swap = draw_chance(rng, 2);
        c.rects.push_back({swap ? x2 : x1, y1, swap ? x1 : x2, y2, linestrike_edgy(rng, 3)});
    }
    for (int32_t j = 0; j < m; ++j) {
        const uint64_t where = draw_below(rng, 8);
        if (where == 0) c.lines.push_back({w, 0});
        else if (where == 1) c.lines.push_back({v < INT32_MAX ? v + 1 : v - 1, linestrike_x_axis(rng)});
        else if (where == 2) c.lines.push_back({v > INT32_MIN ? v - 1 : v + 1, linestrike_x_axis(rng)});
        else c.lines.push_back({v, linestrike_x_axis(rng)});
    }
    return c;
}

// A case of `kind`, one of the descriptor's kinds.
inline LinestrikeCase linestrike_kind_case(Rng& rng, const std::string& kind, int32_t n, int32_t m) {
    LinestrikeCase c;
    if (kind == "wide") c = linestrike_random_case(rng, n, m, LinestrikeShape::wide);
    else if (kind == "thin") c = linestrike_random_case(rng, n, m, LinestrikeShape::thin);
    else if (kind == "dense") c = linestrike_random_case(rng, n, m, LinestrikeShape::dense, draw_int(rng, 1, 8 + n / 4));
    else if (kind == "miss") return linestrike_miss_case(rng, n, m);
    else if (kind == "cover") return linestrike_cover_case(rng, n, m);
    else if (kind == "crowd") return linestrike_crowd_case(rng, n, m);
    else throw std::invalid_argument("no generator kind '" + kind + "' for linestrike");
    linestrike_edges(rng, c);
    return c;
}

// The kind whose max input holds as many cases as a judge's input may: each of at most two rectangles and two
// lines, so that n and m summed over them stay within their bounds. A solution that clears whole tables per case
// is slow there alone.
constexpr const char* LINESTRIKE_MANY_KIND = "cover";
static_assert(2 * int64_t{MAX_CASES} <= MAX_TOTAL_RECTS && 2 * int64_t{MAX_CASES} <= MAX_TOTAL_SHOTS,
              "the many cases' rectangles and lines within their bounds");

// One whole input of test `test` of a run with `seed`: a case count and its cases. A max input is a small case and
// then one at the limits (drawn first, as it was when it stood alone), so that what a solution forgets to reset
// between cases meets full tables: in the one at the limits of kind wide every line is on x, of kind thin on y,
// so that the small case's values and that axis's 2n + m overrun a table sized for one case. Of
// LINESTRIKE_MANY_KIND, the most cases instead.
inline std::string linestrike_generate_input(const std::string& kind, SizeClass size, uint64_t seed, uint64_t test) {
    Rng rng = test_rng(seed, test);
    const bool small = size == SizeClass::small;
    const bool max = size == SizeClass::max;
    std::vector<LinestrikeCase> cases;
    if (max && kind == LINESTRIKE_MANY_KIND) {
        for (int32_t t = 0; t < MAX_CASES; ++t) {
            const int32_t n = draw_int(rng, 0, 2);
            cases.push_back(linestrike_kind_case(rng, kind, n, draw_int(rng, 0, 2)));
        }
        return linestrike_format(cases);
    }
    if (max) {
        LinestrikeCase full = linestrike_kind_case(rng, kind, MAX_RECTS, MAX_SHOTS);
        if (kind == "wide" || kind == "thin")
            for (LinestrikeLine& l : full.lines) l.axis = kind == "wide" ? linestrike_x_axis(rng) : 0;
        cases.push_back(linestrike_kind_case(rng, kind, draw_int(rng, 2, 8), draw_int(rng, 2, 8)));
        cases.push_back(std::move(full));
        return linestrike_format(cases);
    }
    const int32_t count = draw_int(rng, 1, small ? 4 : 3);
    for (int32_t t = 0; t < count; ++t) {
        const int32_t top = small ? 8 : 1000;
        const int32_t n = draw_int(rng, 0, top);
        const int32_t m = draw_int(rng, 0, top);
        cases.push_back(linestrike_kind_case(rng, kind, n, m));
    }
    return linestrike_format(cases);
}

// Inputs a careful setter writes that the draws rarely make: lines at an axis's least and greatest coordinate (of
// every value on that axis in the case) and next to them, and rectangles whose range ends exactly there, on small
// dense cases. The three cases of an input put at the end, in turn, a line alone (a value no other holds), a
// rectangle's range alone with a line next to it, and both with a rectangle only that value wide. `count` inputs.
inline std::vector<std::string> linestrike_axis_end_inputs(uint64_t seed, uint64_t count) {
    std::vector<std::string> inputs;
    for (uint64_t k = 0; k < count; ++k) {
        Rng rng = test_rng(seed, 1000000 + k);
        std::vector<LinestrikeCase> cases;
        for (int t = 0; t < 3; ++t) {
            LinestrikeCase c = linestrike_random_case(rng, draw_int(rng, 2, 5), draw_int(rng, 0, 3), LinestrikeShape::dense, 3);
            // Each axis's least and greatest value in the case: x holds the lines of a nonzero axis.
            int32_t lo[2] = {INT32_MAX, INT32_MAX}, hi[2] = {INT32_MIN, INT32_MIN};
            auto see = [&](int a, int32_t v) { lo[a] = std::min(lo[a], v), hi[a] = std::max(hi[a], v); };
            for (const LinestrikeRect& r : c.rects) see(1, r.x1), see(1, r.x2), see(0, r.y1), see(0, r.y2);
            for (const LinestrikeLine& l : c.lines) see(l.axis != 0, l.coord);
            const int a = static_cast<int>(draw_below(rng, 2));  // the axis whose ends this case tries
            const bool low = (k + static_cast<uint64_t>(t)) % 2 == 0;
            // One past the values there are, so that the end is a value of its own (dense values are small).
            const int32_t end = low ? lo[a] - 1 : hi[a] + 1, next = low ? end + 1 : end - 1;
            const int32_t axis = a ? linestrike_x_axis(rng) : 0;
            const LinestrikeLine at_end{end, axis}, beside{next, axis}, other_end{low ? hi[a] : lo[a], axis};
            auto range_end = [&](LinestrikeRect& r) -> int32_t& {
                int32_t &p = a ? r.x1 : r.y1, &q = a ? r.x2 : r.y2;
                return (p < q) == low ? p : q;
            };
            std::vector<LinestrikeLine> lines;
            if (t == 0) {
                lines = {at_end, other_end};
            } else {
                range_end(c.rects[0]) = end;
                lines = t == 1 ? std::vector{beside, other_end} : std::vector{at_end, beside, other_end};
                if (t == 2) (a ? c.rects[1].x1 : c.rects[1].y1) = end, (a ? c.rects[1].x2 : c.rects[1].y2) = end;
            }
            if (draw_chance(rng, 2)) std::swap(lines.front(), lines.back());
            c.lines.insert(c.lines.end(), lines.begin(), lines.end());
            cases.push_back(std::move(c));
        }
        inputs.push_back(linestrike_format(cases));
    }
    return inputs;
}

}  // namespace linestrike
