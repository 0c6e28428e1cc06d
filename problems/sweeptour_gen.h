// sweeptour's case record, its seeded generator and its input format: shared by the tests, the fuzz checks,
// the benchmarks and the checking kit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "rng.h"

struct SweeptourCase {
    int32_t start = 1;
    std::vector<int64_t> gaps;  // n - 1 of them
};

// Gaps in 0..max_gap, a third of them 0 when zeros is set (points that share a position).
inline SweeptourCase sweeptour_random_case(Rng& rng, int32_t n, int64_t max_gap, bool zeros) {
    SweeptourCase c;
    c.start = draw_int(rng, 1, n);
    for (int32_t i = 1; i < n; ++i) c.gaps.push_back(zeros && draw_chance(rng, 3) ? 0 : draw_in(rng, 0, max_gap));
    return c;
}

inline std::string sweeptour_format_case(const SweeptourCase& c) {
    std::string s = std::to_string(c.gaps.size() + 1) + " " + std::to_string(c.start) + "\n";
    for (size_t i = 0; i < c.gaps.size(); ++i) s += std::to_string(c.gaps[i]) + (i + 1 < c.gaps.size() ? " " : "\n");
    return s;
}

inline std::string sweeptour_format(const std::vector<SweeptourCase>& cases) {
    std::string s = std::to_string(cases.size()) + "\n";
    for (const SweeptourCase& c : cases) s += sweeptour_format_case(c);
    return s;
}
