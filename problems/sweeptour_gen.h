// sweeptour's seeded generator: shared by the tests, the fuzz checks, the benchmarks and the checking kit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "rng.h"
#include "sweeptour_case.h"

// Gaps in 0..max_gap, a third of them 0 when zeros is set (points that share a position).
inline SweeptourCase sweeptour_random_case(Rng& rng, int32_t n, int64_t max_gap, bool zeros) {
    SweeptourCase c;
    c.start = draw_int(rng, 1, n);
    for (int32_t i = 1; i < n; ++i) c.gaps.push_back(zeros && draw_chance(rng, 3) ? 0 : draw_in(rng, 0, max_gap));
    return c;
}
