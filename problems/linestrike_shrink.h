// Shrinking moves for linestrike cases: fewer rectangles and lines, then smaller values.
// Items are numbered rectangles first, then lines.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "linestrike_case.h"

inline size_t linestrike_item_count(const LinestrikeCase& c) {
    return c.rects.size() + c.lines.size();
}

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

// Every value of one axis replaced by its rank among that axis's values, so coordinates become 0, 1, 2, ...
inline LinestrikeCase linestrike_packed(const LinestrikeCase& c) {
    std::vector<int32_t> xs, ys;
    for (const LinestrikeRect& r : c.rects) {
        xs.insert(xs.end(), {r.x1, r.x2});
        ys.insert(ys.end(), {r.y1, r.y2});
    }
    for (const LinestrikeLine& l : c.lines) (l.axis != 0 ? xs : ys).push_back(l.coord);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    auto rank = [](const std::vector<int32_t>& v, int32_t x) {
        return static_cast<int32_t>(std::lower_bound(v.begin(), v.end(), x) - v.begin());
    };
    LinestrikeCase d = c;
    for (LinestrikeRect& r : d.rects) {
        r.x1 = rank(xs, r.x1);
        r.x2 = rank(xs, r.x2);
        r.y1 = rank(ys, r.y1);
        r.y2 = rank(ys, r.y2);
    }
    for (LinestrikeLine& l : d.lines) l.coord = rank(l.axis != 0 ? xs : ys, l.coord);
    return d;
}

inline std::vector<LinestrikeCase> linestrike_smaller_values(const LinestrikeCase& c) {
    std::vector<LinestrikeCase> out;
    auto add = [&](const LinestrikeCase& d) {
        if (!(d == c)) out.push_back(d);
    };
    add(linestrike_packed(c));
    LinestrikeCase plain = c;
    plain.skipped = 0;
    for (LinestrikeLine& l : plain.lines) l.axis = l.axis != 0 ? 1 : 0;
    add(plain);
    for (size_t k = 0; k < c.rects.size(); ++k) {
        const int32_t weight = c.rects[k].weight;
        for (int32_t w : {1, 0, weight / 2}) {
            if (w == weight || (w != 0 && std::abs(static_cast<int64_t>(w)) >= std::abs(static_cast<int64_t>(weight))))
                continue;  // only toward 0, so no two moves undo each other
            LinestrikeCase d = c;
            d.rects[k].weight = w;
            add(d);
        }
        // Degenerate: one corner moved onto the other on one axis.
        for (int corner = 0; corner < 4; ++corner) {
            LinestrikeCase d = c;
            LinestrikeRect& r = d.rects[k];
            if (corner == 0) r.x1 = r.x2;
            if (corner == 1) r.y1 = r.y2;
            if (corner == 2) r.x2 = r.x1;
            if (corner == 3) r.y2 = r.y1;
            add(d);
        }
    }
    for (size_t j = 0; j < c.lines.size(); ++j) {
        LinestrikeCase d = c;
        d.lines[j].coord = c.lines[j].coord / 2;
        add(d);
    }
    return out;
}
