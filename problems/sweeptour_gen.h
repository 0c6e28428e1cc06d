// sweeptour's seeded generator: shared by the tests, the fuzz checks, the benchmarks and the checking kit.
#pragma once
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "rng.h"
#include "size_class.h"
#include "sweeptour_case.h"
#include "sweeptour_limits.h"

namespace sweeptour {

// Gaps in 0..max_gap, a third of them 0 when zeros is set (points that share a position).
inline SweeptourCase sweeptour_random_case(Rng& rng, int32_t n, int64_t max_gap, bool zeros) {
    SweeptourCase c;
    c.start = draw_int(rng, 1, n);
    for (int32_t i = 1; i < n; ++i) c.gaps.push_back(zeros && draw_chance(rng, 3) ? 0 : draw_in(rng, 0, max_gap));
    return c;
}

// The highest position the validator takes for n points: above it the costs can wrap 64 bits.
inline int64_t sweeptour_top_position(int32_t n) {
    return n > 1 ? INT64_MAX / (3 * (static_cast<int64_t>(n) - 1)) : 0;
}

// The answers' cap, 10^16 - 1.
constexpr int64_t SWEEPTOUR_CAP = 9999999999999999;

// Extreme values in one case in three of every kind, one of: the last point at the highest position the
// validator takes; the answer at the cap or next to it (s = 1, every point at 0 but
// the last, at 10^16 - 2, 10^16 - 1 or 10^16); s at an end, with one gap of 0.
inline void sweeptour_edges(Rng& rng, SweeptourCase& c) {
    if (c.gaps.empty() || !draw_chance(rng, 3)) return;
    const auto n = static_cast<int32_t>(c.gaps.size() + 1);
    const uint64_t which = draw_below(rng, 3);
    if (which == 0) {
        // Stretched whole, so the gaps keep their proportions; the widest takes what the stretch leaves over.
        const int64_t top = sweeptour_top_position(n);
        int64_t last = 0;
        size_t widest = 0;
        for (size_t i = 0; i < c.gaps.size(); ++i) {
            last += c.gaps[i];
            if (c.gaps[i] > c.gaps[widest]) widest = i;
        }
        if (last > 0) {
            const int64_t stretch = top / last;
            for (int64_t& g : c.gaps) g *= stretch;
            last *= stretch;
        }
        c.gaps[widest] += top - last;
    } else if (which == 1) {
        c.start = 1;
        for (int64_t& g : c.gaps) g = 0;
        c.gaps.back() = SWEEPTOUR_CAP + draw_int(rng, -1, 1);
    } else {
        c.start = draw_chance(rng, 2) ? 1 : n;
        c.gaps[draw_below(rng, c.gaps.size())] = 0;
    }
}

// Against slow solutions: s in the middle, where the stretches around s are most (s (n - s + 1)), and gaps that
// make both ways cost alike (all equal, or mirrored about s), so that a search cannot rule a side out early.
// The gaps reach as far as the validator takes.
inline SweeptourCase sweeptour_middle_case(Rng& rng, int32_t n) {
    SweeptourCase c;
    c.start = n / 2 + (n % 2 == 1 || draw_chance(rng, 2) ? 1 : 0);
    if (n == 1) return c;
    const int64_t most = sweeptour_top_position(n) / (n - 1);
    const int64_t top = draw_chance(rng, 2) ? most : draw_in(rng, 0, std::min<int64_t>(most, 1000));
    if (draw_chance(rng, 2)) {
        c.gaps.assign(static_cast<size_t>(n - 1), draw_edgy(rng, 0, top, 2));
        return c;
    }
    // Zeros among them, but no gap next to 0 beside one next to the top: a picture could not tell them apart.
    for (int32_t g = 0; g < n - 1; ++g) c.gaps.push_back(draw_chance(rng, 4) ? 0 : draw_in(rng, 0, top));
    // Gap g joins points g + 1 and g + 2 (from 0): the one as far right of s as gap g is left of it is 2 s - 3 - g.
    for (int32_t g = 0; g < c.start - 1; ++g) {
        const int32_t twin = 2 * c.start - 3 - g;
        if (twin < n - 1) c.gaps[static_cast<size_t>(twin)] = c.gaps[static_cast<size_t>(g)];
    }
    return c;
}

// A case of `kind`, one of the descriptor's kinds.
inline SweeptourCase sweeptour_kind_case(Rng& rng, const std::string& kind, int32_t n) {
    SweeptourCase c;
    if (kind == "short") {
        c = sweeptour_random_case(rng, n, draw_int(rng, 1, 12), false);
    } else if (kind == "wide") {
        c = sweeptour_random_case(rng, n, 1000000000, false);
    } else if (kind == "cap") {
        // Totals around the cap, gaps within what keeps the recursion's arithmetic from wrapping.
        const int64_t pairs = n < 2 ? 1 : static_cast<int64_t>(n) * (n - 1);
        const int64_t steps = n < 2 ? 1 : static_cast<int64_t>(n - 1) * (n - 1);
        int64_t max_gap = 40000000000000000 / pairs;
        if (max_gap > INT64_MAX / 3 / steps / steps) max_gap = INT64_MAX / 3 / steps / steps;
        c = sweeptour_random_case(rng, n, max_gap, false);
    } else if (kind == "zeros") {
        c = sweeptour_random_case(rng, n, draw_int(rng, 1, 20), true);
    } else if (kind == "middle") {
        return sweeptour_middle_case(rng, n);
    } else {
        throw std::invalid_argument("no generator kind '" + kind + "' for sweeptour");
    }
    sweeptour_edges(rng, c);
    return c;
}

// The kind whose max input holds as many cases as a judge's input may, each of at most 20 points, so that n summed
// over them stays within its bound. A solution that clears whole tables per case is slow there alone.
constexpr const char* SWEEPTOUR_MANY_KIND = "short";
static_assert(20 * int64_t{MAX_CASES} <= MAX_TOTAL_POINTS, "the many cases' points within their bound");

// One whole input of test `test` of a run with `seed`: a case count and its cases; of SWEEPTOUR_MANY_KIND at max,
// the most cases.
inline std::string sweeptour_generate_input(const std::string& kind, SizeClass size, uint64_t seed, uint64_t test) {
    Rng rng = test_rng(seed, test);
    const bool small = size == SizeClass::small;
    const bool max = size == SizeClass::max;
    std::vector<SweeptourCase> cases;
    if (max && kind == SWEEPTOUR_MANY_KIND) {
        for (int32_t t = 0; t < MAX_CASES; ++t) cases.push_back(sweeptour_kind_case(rng, kind, draw_int(rng, 1, 20)));
        return sweeptour_format(cases);
    }
    const int32_t count = max ? 1000 : draw_int(rng, 1, small ? 5 : 20);
    for (int32_t t = 0; t < count; ++t)
        cases.push_back(sweeptour_kind_case(rng, kind, max ? MAX_POINTS : draw_int(rng, 1, small ? 8 : MAX_POINTS)));
    return sweeptour_format(cases);
}

}  // namespace sweeptour
