// sweeptour's seeded generator: shared by the tests, the fuzz checks, the benchmarks and the checking kit.
#pragma once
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

// A case of `kind`, one of the descriptor's kinds.
inline SweeptourCase sweeptour_kind_case(Rng& rng, const std::string& kind, int32_t n) {
    if (kind == "short") return sweeptour_random_case(rng, n, draw_int(rng, 1, 12), false);
    if (kind == "wide") return sweeptour_random_case(rng, n, 1000000000, false);
    if (kind == "cap") {
        // Totals around the cap, gaps within what keeps the recursion's arithmetic from wrapping.
        const int64_t pairs = n < 2 ? 1 : static_cast<int64_t>(n) * (n - 1);
        const int64_t steps = n < 2 ? 1 : static_cast<int64_t>(n - 1) * (n - 1);
        int64_t max_gap = 40000000000000000 / pairs;
        if (max_gap > INT64_MAX / 3 / steps / steps) max_gap = INT64_MAX / 3 / steps / steps;
        return sweeptour_random_case(rng, n, max_gap, false);
    }
    if (kind == "zeros") return sweeptour_random_case(rng, n, draw_int(rng, 1, 20), true);
    throw std::invalid_argument("no generator kind '" + kind + "' for sweeptour");
}

// One whole input of test `test` of a run with `seed`: a case count and its cases.
inline std::string sweeptour_generate_input(const std::string& kind, SizeClass size, uint64_t seed, uint64_t test) {
    Rng rng = test_rng(seed, test);
    const bool small = size == SizeClass::small;
    const bool max = size == SizeClass::max;
    std::vector<SweeptourCase> cases;
    const int32_t count = max ? 1000 : draw_int(rng, 1, small ? 5 : 20);
    for (int32_t t = 0; t < count; ++t)
        cases.push_back(sweeptour_kind_case(rng, kind, max ? MAX_POINTS : draw_int(rng, 1, small ? 8 : MAX_POINTS)));
    return sweeptour_format(cases);
}

}  // namespace sweeptour
