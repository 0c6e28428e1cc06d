// linestrike's seeded generator: shared by the tests, the fuzz checks, the benchmarks and the checking kit.
#pragma once
#include <cassert>
#include <cstdint>
#include <stdexcept>
#include <string>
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

// A case of `kind`, one of the descriptor's kinds.
inline LinestrikeCase linestrike_kind_case(Rng& rng, const std::string& kind, int32_t n, int32_t m) {
    if (kind == "wide") return linestrike_random_case(rng, n, m, LinestrikeShape::wide);
    if (kind == "thin") return linestrike_random_case(rng, n, m, LinestrikeShape::thin);
    if (kind == "dense") return linestrike_random_case(rng, n, m, LinestrikeShape::dense, draw_int(rng, 1, 8 + n / 4));
    throw std::invalid_argument("no generator kind '" + kind + "' for linestrike");
}

// One whole input of test `test` of a run with `seed`: a case count and its cases.
inline std::string linestrike_generate_input(const std::string& kind, SizeClass size, uint64_t seed, uint64_t test) {
    Rng rng = test_rng(seed, test);
    const bool small = size == SizeClass::small;
    const bool max = size == SizeClass::max;
    std::vector<LinestrikeCase> cases;
    const int32_t count = max ? 1 : draw_int(rng, 1, small ? 4 : 3);
    for (int32_t t = 0; t < count; ++t) {
        const int32_t top = small ? 8 : 1000;
        const int32_t n = max ? MAX_RECTS : draw_int(rng, 0, top);
        const int32_t m = max ? MAX_SHOTS : draw_int(rng, 0, top);
        cases.push_back(linestrike_kind_case(rng, kind, n, m));
    }
    return linestrike_format(cases);
}

}  // namespace linestrike
