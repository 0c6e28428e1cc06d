// Shrinking moves for sweeptour cases: fewer points, then shorter gaps. Gaps stay non-negative and
// never grow, so a candidate of a valid case stays within the arithmetic bound.
#pragma once
#include <cstddef>
#include <vector>

#include "sweeptour_case.h"

inline size_t sweeptour_item_count(const SweeptourCase& c) {
    return c.gaps.size() + 1;
}

// Points from..from+count-1 (0-based) taken out, the gaps around them merged; the start point stays.
inline bool sweeptour_without(const SweeptourCase& c, size_t from, size_t count, SweeptourCase& out) {
    const size_t n = c.gaps.size() + 1;
    const size_t start = static_cast<size_t>(c.start - 1);
    if (count >= n || (start >= from && start < from + count)) return false;
    std::vector<int64_t> at{0};
    for (int64_t g : c.gaps) at.push_back(at.back() + g);
    std::vector<int64_t> kept;
    out = SweeptourCase{};
    for (size_t q = 0; q < n; ++q) {
        if (q >= from && q < from + count) continue;
        if (q == start) out.start = static_cast<int32_t>(kept.size() + 1);
        kept.push_back(at[q]);
    }
    for (size_t q = 1; q < kept.size(); ++q) out.gaps.push_back(kept[q] - kept[q - 1]);
    return true;
}

inline std::vector<SweeptourCase> sweeptour_smaller_values(const SweeptourCase& c) {
    std::vector<SweeptourCase> out;
    SweeptourCase units = c;
    for (int64_t& g : units.gaps) g = g > 0 ? 1 : 0;
    if (units.gaps != c.gaps) out.push_back(units);
    for (size_t i = 0; i < c.gaps.size(); ++i) {
        for (int64_t g : {int64_t{0}, int64_t{1}, c.gaps[i] / 2, c.gaps[i] - 1}) {
            if (g < 0 || g >= c.gaps[i]) continue;
            SweeptourCase d = c;
            d.gaps[i] = g;
            out.push_back(d);
        }
    }
    return out;
}
