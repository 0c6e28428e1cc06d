/*
 * Turns values into pixel positions and finds room for labels, by arithmetic alone with nothing
 * kept between calls. An axis is built once by broken_scale and then read through broken_at, which
 * leaves values inside or beyond the pieces to scale_at and bridges the breaks itself. Labels are
 * handled apart from axes: spread moves them, while clear_of and box_clear just test a place
 * against a list the caller keeps.
 */
#include "layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kit {

namespace {

// Share of the font size per character: generous for digits (0.64 in DejaVu Sans) and lower case, so a
// clamped box stays inside the picture whichever sans-serif face renders it.
constexpr double CHAR_WIDTH = 0.65;

}  // namespace

double scale_at(const Scale& s, double v) {
    // Also keeps the division below from being by zero. Values outside lo..hi are not clamped but
    // run on along the same line.
    if (s.hi == s.lo) return s.single;
    return s.from + (v - s.lo) / (s.hi - s.lo) * (s.to - s.from);
}

BrokenScale broken_scale(std::vector<double> values, double from, double to, double break_px, int max_breaks,
                         double ratio) {
    BrokenScale s;
    s.break_px = break_px;
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    if (values.empty()) {
        s.pieces.push_back({0, 0, from, to, (from + to) / 2});
        return s;
    }
    std::vector<size_t> longest;  // gap g lies between values[g] and values[g + 1]
    double total = 0;
    for (size_t g = 0; g + 1 < values.size(); ++g) {
        longest.push_back(g);
        total += values[g + 1] - values[g];
    }
    auto gap = [&](size_t g) { return values[g + 1] - values[g]; };
    // Stable, so among equal gaps the leftmost is cut first.
    std::stable_sort(longest.begin(), longest.end(), [&](size_t a, size_t b) { return gap(a) > gap(b); });
    size_t breaks = 0;
    double cut = 0;
    // A b that fails does not end the search, since a later one may pass: gaps 50, 50, 1 with
    // ratio 2 fail at b = 1 (50 against 2 * 51) but pass at b = 2 (50 against 2 * 1).
    for (size_t b = 1; b <= longest.size() && b <= static_cast<size_t>(std::max(0, max_breaks)); ++b) {
        cut += gap(longest[b - 1]);
        const double kept = total - cut;
        if (kept > 0 && gap(longest[b - 1]) > ratio * kept) breaks = b;
    }
    if (breaks == 0) {
        s.pieces.push_back({values.front(), values.back(), from, to, (from + to) / 2});
        return s;
    }
    std::vector<size_t> cuts(longest.begin(), longest.begin() + static_cast<std::ptrdiff_t>(breaks));
    // Back from order of length to order of value, so that the runs come out left to right.
    std::sort(cuts.begin(), cuts.end());
    std::vector<std::pair<double, double>> runs;
    size_t first = 0;
    for (size_t g : cuts) {
        runs.push_back({values[first], values[g]});
        first = g + 1;
    }
    runs.push_back({values[first], values.back()});
    double span = 0;
    size_t wide = 0;
    for (const auto& [lo, hi] : runs) {
        span += hi - lo;
        if (hi > lo) ++wide;
    }
    const double dir = to >= from ? 1 : -1;
    const double room = std::fabs(to - from) - break_px * static_cast<double>(breaks);
    double at = from;
    for (const auto& [lo, hi] : runs) {
        // The shares add up to 1, so the runs fill the room exactly: spans 8 and 2 in 100 pixels
        // get 65 and 35.
        const double width = hi > lo ? room * ((hi - lo) / span + 1 / static_cast<double>(wide)) / 2 : 0;
        s.pieces.push_back({lo, hi, at, at + dir * width, at});
        at += dir * (width + break_px);
    }
    return s;
}

double broken_at(const BrokenScale& s, double v) {
    const std::vector<Scale>& p = s.pieces;
    if (p.empty()) return 0;
    if (v <= p.front().hi || p.size() == 1) return scale_at(p.front(), v);
    for (size_t k = 1; k < p.size(); ++k) {
        // Earlier rounds have returned for anything up to p[k - 1].hi, so v lies strictly inside
        // the break and the divisor is positive.
        if (v < p[k].lo) {
            const double end = p[k - 1].to, start = p[k].from;
            return end + (v - p[k - 1].hi) / (p[k].lo - p[k - 1].hi) * (start - end);
        }
        if (v <= p[k].hi || k + 1 == p.size()) return scale_at(p[k], v);
    }
    return scale_at(p.back(), v);
}

std::vector<Wide> round_ticks(Wide hi, int most, bool halves) {
    std::vector<Wide> ticks;
    if (hi <= 1 || most < 1) return ticks;
    const int factors[] = {1, 2, halves ? 4 : 5};
    Wide step = 1;
    // The break leaves just the inner loop; the outer test then sees the same step and stops too.
    // For hi = 95 and most = 5, step 10 gives 9 and step 20 gives 4, so the ticks are 20, 40, 60,
    // 80.
    for (Wide decade = 1; hi / step > most; decade *= 10)
        for (int f : factors) {
            step = decade * f;
            if (hi / step <= most) break;
        }
    for (Wide t = step; t < hi; t += step) ticks.push_back(t);
    return ticks;
}

std::vector<double> spread(std::vector<double> positions, double gap, double lo, double hi) {
    std::vector<double>& ys = positions;
    const size_t n = ys.size();
    if (n == 0) return ys;
    for (double& y : ys) y = std::clamp(y, lo, hi);
    for (size_t i = 1; i < n; ++i) ys[i] = std::max(ys[i], ys[i - 1] + gap);
    // With gap 10 and hi 100, 85, 95, 97 is first pushed to 85, 95, 105, then back to 80, 90, 100.
    if (ys[n - 1] > hi) {
        ys[n - 1] = hi;
        for (size_t i = n - 1; i-- > 0;) ys[i] = std::min(ys[i], ys[i + 1] - gap);
    }
    if (ys[0] < lo) {
        for (size_t i = 0; i < n; ++i)
            ys[i] = n == 1 ? lo : lo + (hi - lo) * static_cast<double>(i) / static_cast<double>(n - 1);
    }
    return ys;
}

bool clear_of(const std::vector<std::pair<double, double>>& taken, double left, double right) {
    for (const auto& t : taken)
        if (left < t.second && right > t.first) return false;
    return true;
}

bool box_clear(const std::vector<LabelBox>& taken, const LabelBox& b) {
    for (const LabelBox& o : taken)
        if (b.x0 < o.x1 && b.x1 > o.x0 && b.y0 < o.y1 && b.y1 > o.y0) return false;
    return true;
}

// Counts bytes, so a character of several UTF-8 bytes widens the estimate.
double text_width(const std::string& s, double size) { return CHAR_WIDTH * size * static_cast<double>(s.size()); }

double text_left(double x, Anchor anchor, double w) {
    return anchor == Anchor::middle ? x - w / 2 : anchor == Anchor::end ? x - w : x;
}

}  // namespace kit
