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

// A label of that sign, one in `one_in` at an edge: within a few of -2^31 or 2^31 - 1 (where the difference of two
// labels wraps) or next to 0.
inline int32_t exitorder_edge_label(Rng& rng, int32_t sign, uint64_t one_in) {
    return sign < 0 ? draw_edgy_int(rng, INT32_MIN, -1, one_in) : draw_edgy_int(rng, 1, INT32_MAX, one_in);
}

// Extreme values in one case in three of every kind: labels at the edges of 32 bits, equal ones among them, and K
// at 1, N - 1 or N. Positions keep their kind's shape (ends, crossing and drain reach 0 and 2^31 - 1).
inline void exitorder_edges(Rng& rng, ExitorderCase& c) {
    if (!draw_chance(rng, 3)) return;
    const auto n = static_cast<int32_t>(c.labels.size());
    for (int32_t& l : c.labels)
        if (draw_chance(rng, 3)) l = exitorder_edge_label(rng, l < 0 ? -1 : 1, 1);
    const uint64_t k = draw_below(rng, 4);
    if (k < 3) c.k = k == 0 ? 1 : k == 1 ? n : std::max(1, n - 1);
}

// Against slow solutions: every item heading for L stands left of every item heading for 0, so every pair of
// them meets (N^2 / 4 meetings for a simulation of the motion), K is often N, and the items come in mirrored
// pairs (p heading for L, L - p heading for 0) so that every exit key is shared by two departures whose labels
// lie far apart.
inline ExitorderCase exitorder_crossing_case(Rng& rng, int32_t n) {
    const int32_t pairs = n / 2;
    int32_t length = draw_chance(rng, 4) ? n - 1 : draw_edgy_int(rng, n, INT32_MAX, 2);
    if (n % 2 == 1 && length % 2 == 1) --length;  // the odd item stands at L / 2, which then is a whole place
    ExitorderCase c;
    c.length = length;
    if (pairs > 0) {
        const ExitorderCase left = exitorder_random_case(rng, pairs, (length - 1) / 2, 1, false);
        for (int32_t p : left.positions) {
            c.positions.push_back(p);
            c.labels.push_back(exitorder_edge_label(rng, 1, 2));
            c.positions.push_back(length - p);
            c.labels.push_back(exitorder_edge_label(rng, -1, 2));
        }
    }
    if (n % 2 == 1) {
        c.positions.push_back(length / 2);
        c.labels.push_back(exitorder_edge_label(rng, draw_chance(rng, 2) ? 1 : -1, 2));
    }
    // The input order is no help either.
    std::vector<size_t> order(c.positions.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    shuffle_with(rng, order);
    ExitorderCase shuffled{c.length, 0, {}, {}};
    for (size_t i : order) {
        shuffled.positions.push_back(c.positions[i]);
        shuffled.labels.push_back(c.labels[i]);
    }
    shuffled.k = draw_chance(rng, 2) ? n : draw_int(rng, 1, n);
    return shuffled;
}

// A case of `kind`, one of the descriptor's kinds.
inline ExitorderCase exitorder_kind_case(Rng& rng, const std::string& kind, int32_t n) {
    ExitorderCase c;
    if (kind == "spread") {
        c = exitorder_random_case(rng, n, draw_int(rng, n - 1, INT32_MAX), INT32_MAX, false);
    } else if (kind == "oneway") {
        c = exitorder_random_case(rng, n, n - 1 + draw_int(rng, 0, 2 * n), 1000, false);
        const int32_t sign = draw_chance(rng, 2) ? 1 : -1;
        for (int32_t& l : c.labels) l = sign * (l < 0 ? -l : l);
    } else if (kind == "ends") {
        // Items at both ends of the longest segments, where exit keys are 0 and L; the rest strictly inside.
        const int32_t length = INT32_MAX - draw_int(rng, 0, 3);
        c = exitorder_random_case(rng, n, length - 2, INT32_MAX, false);
        c.length = length;
        for (int32_t& p : c.positions) ++p;
        c.positions[0] = 0;
        if (n > 1) c.positions[1] = length;
    } else if (kind == "ties") {
        // A short segment and few labels, so exit keys are often shared. One draw per statement: the order in
        // which a call's arguments are worked out differs between compilers.
        const int32_t length = n - 1 + draw_int(rng, 0, 6);
        const int32_t labels = draw_chance(rng, 4) ? 1000000 : 6;
        c = exitorder_random_case(rng, n, length, labels, false);
    } else if (kind == "crossing") {
        c = exitorder_crossing_case(rng, n);
    } else if (kind == "drain") {
        // Against slow solutions: every item leaves by one end and K is N, so a solution that takes items off the
        // front of an array moves the rest N times.
        c = exitorder_random_case(rng, n, draw_edgy_int(rng, n - 1, INT32_MAX, 2), 1, false);
        const int32_t sign = draw_chance(rng, 2) ? 1 : -1;
        for (int32_t& l : c.labels) l = exitorder_edge_label(rng, sign, 4);
        c.k = n;
    } else {
        throw std::invalid_argument("no generator kind '" + kind + "' for exitorder");
    }
    exitorder_edges(rng, c);
    return c;
}

// The kind whose max input holds as many cases as a judge's input may: each of one or two items, so that N summed
// over them stays within its bound. A solution that clears whole tables per case is slow there alone.
constexpr const char* EXITORDER_MANY_KIND = "oneway";
static_assert(2 * int64_t{MAX_CASES} <= MAX_TOTAL_ITEMS, "the many cases' items within their bound");

// One whole input of test `test` of a run with `seed`: a case count and its cases. A max input is a small case and
// then one at the limits, so that what a solution forgets to reset between cases meets full tables; the one at
// the limits is drawn first, as it was when it stood alone. Of EXITORDER_MANY_KIND, the most cases instead.
inline std::string exitorder_generate_input(const std::string& kind, SizeClass size, uint64_t seed, uint64_t test) {
    Rng rng = test_rng(seed, test);
    const bool small = size == SizeClass::small;
    const bool max = size == SizeClass::max;
    std::vector<ExitorderCase> cases;
    if (max && kind == EXITORDER_MANY_KIND) {
        for (int32_t t = 0; t < MAX_CASES; ++t) cases.push_back(exitorder_kind_case(rng, kind, draw_int(rng, 1, 2)));
        return exitorder_format(cases);
    }
    if (max) {
        ExitorderCase full = exitorder_kind_case(rng, kind, MAX_ITEMS);
        cases.push_back(exitorder_kind_case(rng, kind, draw_int(rng, 1, 8)));
        cases.push_back(std::move(full));
        return exitorder_format(cases);
    }
    const int32_t count = draw_int(rng, 1, small ? 5 : 3);
    for (int32_t t = 0; t < count; ++t)
        cases.push_back(exitorder_kind_case(rng, kind, draw_int(rng, 1, small ? 8 : 1000)));
    return exitorder_format(cases);
}

}  // namespace exitorder
