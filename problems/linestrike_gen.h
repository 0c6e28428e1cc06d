// linestrike's case record, its seeded generator and its input format: shared by the tests, the fuzz checks,
// the benchmarks and the checking kit.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rng.h"

struct LinestrikeCase {
    int32_t skipped = 0;
    std::vector<std::array<int32_t, 5>> rects;  // x1 y1 x2 y2 weight
    std::vector<std::array<int32_t, 2>> shots;  // coord axis
};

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
        std::array<int32_t, 5> r{coord(), coord(), coord(), coord(), shape == LinestrikeShape::dense ? draw_int(rng, -3, 20) : any()};
        if (shape == LinestrikeShape::dense && draw_chance(rng, 5)) r[2] = r[0];
        if (shape == LinestrikeShape::dense && draw_chance(rng, 5)) r[3] = r[1];
        if (shape == LinestrikeShape::thin) {
            // Ends near the two extremes, so the range crosses nearly every level of the tree.
            r[0] = draw_int(rng, INT32_MIN, INT32_MIN / 2);
            r[2] = draw_int(rng, INT32_MAX / 2, INT32_MAX);
            r[3] = r[1] + draw_int(rng, 0, 3) * (r[1] < INT32_MAX - 3 ? 1 : 0);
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
            const auto& r = c.rects[draw_below(rng, c.rects.size())];
            int side = static_cast<int>(draw_below(rng, 2));
            value = axis != 0 ? r[side == 0 ? 0 : 2] : r[side == 0 ? 1 : 3];
        }
        c.shots.push_back({value, axis});
    }
    return c;
}

inline std::string linestrike_format_case(const LinestrikeCase& c) {
    std::string s = std::to_string(c.skipped) + " " + std::to_string(c.rects.size()) + " " +
                    std::to_string(c.shots.size()) + "\n";
    for (const auto& r : c.rects)
        s += std::to_string(r[0]) + " " + std::to_string(r[1]) + " " + std::to_string(r[2]) + " " +
             std::to_string(r[3]) + " " + std::to_string(r[4]) + "\n";
    for (const auto& l : c.shots) s += std::to_string(l[0]) + " " + std::to_string(l[1]) + "\n";
    return s;
}

inline std::string linestrike_format(const std::vector<LinestrikeCase>& cases) {
    std::string s = std::to_string(cases.size()) + "\n";
    for (const LinestrikeCase& c : cases) s += linestrike_format_case(c);
    return s;
}
