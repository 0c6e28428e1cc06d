// exitorder's seeded generator: shared by the tests, the fuzz checks, the benchmarks and the checking kit.
#pragma once
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "exitorder_case.h"
#include "exitorder_limits.h"
#include "rng.h"
#include "size_class.h"

namespace exitorder {

// n >= 1 items at distinct positions in 0..length (length >= n - 1), labels in -label_range..label_range and
// nonzero unless allow_zero_label (label_range >= 1 then). A small length makes shared exit keys common.
inline ExitorderCase exitorder_random_case(Rng& rng, int32_t n, int32_t length, int32_t label_range,
                                           bool allow_zero_label) {
    assert(n >= 1 && static_cast<int64_t>(length) >= static_cast<int64_t>(n) - 1);
    assert(label_range >= (allow_zero_label ? 0 : 1));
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

// A case of `kind`, one of the descriptor's kinds.
inline ExitorderCase exitorder_kind_case(Rng& rng, const std::string& kind, int32_t n) {
    if (kind == "spread") return exitorder_random_case(rng, n, draw_int(rng, n - 1, 1000000000), 1000000000, false);
    if (kind == "oneway") {
        ExitorderCase c = exitorder_random_case(rng, n, n - 1 + draw_int(rng, 0, 2 * n), 1000, false);
        const int32_t sign = draw_chance(rng, 2) ? 1 : -1;
        for (int32_t& l : c.labels) l = sign * (l < 0 ? -l : l);
        return c;
    }
    if (kind == "ends") {
        // Items at both ends of the longest segments, where exit keys are 0 and L; the rest strictly inside.
        const int32_t length = INT32_MAX - draw_int(rng, 0, 3);
        ExitorderCase c = exitorder_random_case(rng, n, length - 2, 1000000000, false);
        c.length = length;
        for (int32_t& p : c.positions) ++p;
        c.positions[0] = 0;
        if (n > 1) c.positions[1] = length;
        return c;
    }
    if (kind == "ties") {
        // A short segment and few labels, so exit keys are often shared. One draw per statement: the order in
        // which a call's arguments are worked out differs between compilers.
        const int32_t length = n - 1 + draw_int(rng, 0, 6);
        const int32_t labels = draw_chance(rng, 4) ? 1000000 : 6;
        return exitorder_random_case(rng, n, length, labels, false);
    }
    throw std::invalid_argument("no generator kind '" + kind + "' for exitorder");
}

// One whole input of test `test` of a run with `seed`: a case count and its cases.
inline std::string exitorder_generate_input(const std::string& kind, SizeClass size, uint64_t seed, uint64_t test) {
    Rng rng = test_rng(seed, test);
    const bool small = size == SizeClass::small;
    const bool max = size == SizeClass::max;
    std::vector<ExitorderCase> cases;
    const int32_t count = max ? 1 : draw_int(rng, 1, small ? 5 : 3);
    for (int32_t t = 0; t < count; ++t)
        cases.push_back(exitorder_kind_case(rng, kind, max ? MAX_ITEMS : draw_int(rng, 1, small ? 8 : 1000)));
    return exitorder_format(cases);
}

}  // namespace exitorder
