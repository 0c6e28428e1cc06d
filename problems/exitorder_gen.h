// exitorder's case record, its seeded generator and its input format: shared by the tests, the fuzz checks,
// the benchmarks and the checking kit.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "rng.h"

struct ExitorderCase {
    int32_t length = 0;
    int32_t k = 1;
    std::vector<int32_t> positions;
    std::vector<int32_t> labels;
};

// n items at distinct positions in 0..length (length >= n - 1), labels in -label_range..label_range and
// nonzero unless allow_zero_label. A small length makes shared exit keys common.
inline ExitorderCase exitorder_random_case(Rng& rng, int32_t n, int32_t length, int32_t label_range,
                                           bool allow_zero_label) {
    ExitorderCase c;
    c.length = length;
    std::vector<int32_t> slots;
    if (static_cast<int64_t>(length) + 1 <= 4 * static_cast<int64_t>(n) + 16) {
        for (int32_t p = 0; p <= length; ++p) slots.push_back(p);
        shuffle_with(rng, slots);
        slots.resize(static_cast<size_t>(n));
    } else {
        // Few repeats among so many places: draw, drop the repeats, draw again for the missing ones.
        while (slots.size() < static_cast<size_t>(n)) {
            while (slots.size() < static_cast<size_t>(n)) slots.push_back(draw_int(rng, 0, length));
            std::sort(slots.begin(), slots.end());
            slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
        }
        shuffle_with(rng, slots);
    }
    for (int32_t p : slots) {
        int32_t l = draw_int(rng, -label_range, label_range);
        while (l == 0 && !allow_zero_label) l = draw_int(rng, -label_range, label_range);
        c.positions.push_back(p);
        c.labels.push_back(l);
    }
    c.k = draw_int(rng, 1, n);
    return c;
}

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
