// Shrinking moves for linestrike cases: fewer rectangles and lines, then smaller values.
// Items are numbered rectangles first, then lines.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "linestrike_gen.h"

inline size_t linestrike_item_count(const LinestrikeCase& c) {
    return c.rects.size() + c.shots.size();
}

inline bool linestrike_without(const LinestrikeCase& c, size_t from, size_t count, LinestrikeCase& out) {
    out = LinestrikeCase{};
    out.skipped = c.skipped;
    for (size_t k = 0; k < c.rects.size(); ++k)
        if (k < from || k >= from + count) out.rects.push_back(c.rects[k]);
    for (size_t j = 0; j < c.shots.size(); ++j) {
        const size_t item = c.rects.size() + j;
        if (item < from || item >= from + count) out.shots.push_back(c.shots[j]);
    }
    return true;
}

// Every value of one axis replaced by its rank among that axis's values, so coordinates become 0, 1, 2, ...
inline LinestrikeCase linestrike_packed(const LinestrikeCase& c) {
    std::vector<int32_t> xs, ys;
    for (const auto& r : c.rects) {
        xs.insert(xs.end(), {r[0], r[2]});
        ys.insert(ys.end(), {r[1], r[3]});
    }
    for (const auto& l : c.shots) (l[1] != 0 ? xs : ys).push_back(l[0]);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    auto rank = [](const std::vector<int32_t>& v, int32_t x) {
        return static_cast<int32_t>(std::lower_bound(v.begin(), v.end(), x) - v.begin());
    };
    LinestrikeCase d = c;
    for (auto& r : d.rects) {
        r[0] = rank(xs, r[0]);
        r[2] = rank(xs, r[2]);
        r[1] = rank(ys, r[1]);
        r[3] = rank(ys, r[3]);
    }
    for (auto& l : d.shots) l[0] = rank(l[1] != 0 ? xs : ys, l[0]);
    return d;
}

inline std::vector<LinestrikeCase> linestrike_smaller_values(const LinestrikeCase& c) {
    std::vector<LinestrikeCase> out;
    auto add = [&](const LinestrikeCase& d) {
        if (d.skipped != c.skipped || d.rects != c.rects || d.shots != c.shots) out.push_back(d);
    };
    add(linestrike_packed(c));
    LinestrikeCase plain = c;
    plain.skipped = 0;
    for (auto& l : plain.shots) l[1] = l[1] != 0 ? 1 : 0;
    add(plain);
    for (size_t k = 0; k < c.rects.size(); ++k) {
        for (int32_t w : {1, 0, c.rects[k][4] / 2}) {
            if (w == c.rects[k][4] || (w != 0 && std::abs(static_cast<int64_t>(w)) >= std::abs(static_cast<int64_t>(c.rects[k][4]))))
                continue;  // only toward 0, so no two moves undo each other
            LinestrikeCase d = c;
            d.rects[k][4] = w;
            add(d);
        }
        for (int corner = 0; corner < 4; ++corner) {
            LinestrikeCase d = c;
            d.rects[k][static_cast<size_t>(corner)] = c.rects[k][static_cast<size_t>(corner) ^ 2];  // degenerate
            add(d);
        }
    }
    for (size_t j = 0; j < c.shots.size(); ++j) {
        LinestrikeCase d = c;
        d.shots[j][0] = c.shots[j][0] / 2;
        add(d);
    }
    return out;
}
