// exitorder's case record and its input format, as the validators, generators, shrinkers, traces and pictures
// all read and write it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace exitorder {

struct ExitorderCase {
    int32_t length = 0;
    int32_t k = 1;
    std::vector<int32_t> positions;
    std::vector<int32_t> labels;
    bool operator==(const ExitorderCase&) const = default;
};

inline std::string exitorder_format_case(const ExitorderCase& c) {
    std::string s = std::to_string(c.positions.size()) + " " + std::to_string(c.length) + " " + std::to_string(c.k) + "\n";
    for (size_t i = 0; i < c.positions.size(); ++i)
        s += std::to_string(c.positions[i]) + " " + std::to_string(c.labels[i]) + "\n";
    return s;
}

inline std::string exitorder_format(const std::vector<ExitorderCase>& cases) {
    std::string s = std::to_string(cases.size()) + "\n";
    for (const ExitorderCase& c : cases) s += exitorder_format_case(c);
    return s;
}

}  // namespace exitorder
