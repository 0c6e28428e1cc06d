// Seeded input generator for sweeptour, shared by the tests, the fuzz seeds and the benchmarks.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct SweeptourCase {
    int32_t start = 1;
    std::vector<int64_t> gaps;  // n - 1 of them
};

// Gaps in 0..max_gap, a third of them 0 when zeros is set (points that share a position).
inline SweeptourCase sweeptour_random_case(std::mt19937_64& rng, int32_t n, int64_t max_gap, bool zeros) {
    SweeptourCase c;
    c.start = std::uniform_int_distribution<int32_t>(1, n)(rng);
    std::uniform_int_distribution<int64_t> gap(0, max_gap);
    for (int32_t i = 1; i < n; ++i)
        c.gaps.push_back(zeros && std::uniform_int_distribution<int>(0, 2)(rng) == 0 ? 0 : gap(rng));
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
