// exitorder's seeded generator: shared by the tests, the fuzz checks, the benchmarks and the checking kit.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "exitorder_case.h"
#include "rng.h"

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
