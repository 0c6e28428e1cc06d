// sweeptour's case record and its input format, as the validators, generators, shrinkers, traces and pictures
// all read and write it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sweeptour {

struct SweeptourCase {
    int32_t start = 1;
    std::vector<int64_t> gaps;  // n - 1 of them
    bool operator==(const SweeptourCase&) const = default;
};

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

}  // namespace sweeptour
