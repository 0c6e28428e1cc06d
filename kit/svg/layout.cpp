#include "layout.h"

#include <algorithm>

namespace {

// Share of the font size per character: generous for digits (0.64 in DejaVu Sans) and lower case, so a
// clamped box stays inside the picture whichever sans-serif face renders it.
constexpr double CHAR_WIDTH = 0.65;

}  // namespace

double scale_at(const Scale& s, double v) {
    if (s.hi == s.lo) return s.single;
    return s.from + (v - s.lo) / (s.hi - s.lo) * (s.to - s.from);
}

std::vector<Wide> round_ticks(Wide hi, int most, bool halves) {
    std::vector<Wide> ticks;
    if (hi <= 1 || most < 1) return ticks;
    const int factors[] = {1, 2, halves ? 4 : 5};
    Wide step = 1;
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

double text_width(const std::string& s, double size) { return CHAR_WIDTH * size * static_cast<double>(s.size()); }

double text_left(double x, Anchor anchor, double w) {
    return anchor == Anchor::middle ? x - w / 2 : anchor == Anchor::end ? x - w : x;
}
