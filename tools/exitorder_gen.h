// Seeded input generator for exitorder, shared by the tests, the fuzz seeds and the benchmarks.
#pragma once
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// One test case: positions[i] and labels[i] describe the same item, so both vectors must have the
// same length.
struct ExitorderCase {
    int32_t length = 0;
    int32_t k = 1;
    std::vector<int32_t> positions;
    std::vector<int32_t> labels;
};

// n items at distinct positions in 0..length (length >= n - 1), labels nonzero unless allow_zero_label.
// A small length makes shared exit keys common.
inline ExitorderCase exitorder_random_case(std::mt19937_64& rng, int32_t n, int32_t length, int32_t label_range,
                                           bool allow_zero_label) {
    ExitorderCase c;
    c.length = length;
    std::vector<int32_t> slots;
    // Few enough places are listed in full: for n = 10 the limit is 56, so length up to 55 goes
    // this way. The 64-bit sum keeps length + 1 from overflowing.
    if (static_cast<int64_t>(length) + 1 <= 4 * static_cast<int64_t>(n) + 16) {
        for (int32_t p = 0; p <= length; ++p) slots.push_back(p);
        std::shuffle(slots.begin(), slots.end(), rng);
        // Keeps the first n of the shuffled places. With fewer than n places, resize would add
        // zeros and break distinctness.
        slots.resize(static_cast<size_t>(n));
    } else {
        std::uniform_int_distribution<int32_t> pick(0, length);
        std::vector<int32_t> seen;
        while (slots.size() < static_cast<size_t>(n)) {
            slots.push_back(pick(rng));
            if (slots.size() == static_cast<size_t>(n)) {
                // Duplicates are dropped only once n draws are in; if that leaves too few, the
                // loop draws more. Over four times n places exist here, so repeats are rare.
                seen = slots;
                std::sort(seen.begin(), seen.end());
                seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
                slots = seen;
                // Removing duplicates needed sorted order; shuffling hides it again, so items do
                // not come by position.
                std::shuffle(slots.begin(), slots.end(), rng);
            }
        }
    }
    // label_range must be at least 1 unless zero labels are allowed, or the redraw below would
    // never end.
    std::uniform_int_distribution<int32_t> label(-label_range, label_range);
    for (int32_t p : slots) {
        int32_t l = label(rng);
        while (l == 0 && !allow_zero_label) l = label(rng);
        c.positions.push_back(p);
        c.labels.push_back(l);
    }
    // Needs n of at least 1. Being drawn last, k depends on all draws before it, so reordering
    // them changes the case a seed gives.
    c.k = std::uniform_int_distribution<int32_t>(1, n)(rng);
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
