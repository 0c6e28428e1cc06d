// sweeptour's model for shrinking (kit/shrink/shrink.h): points to take out (the gaps around one merged, so
// the others keep their positions; the start point stays), values to lower (the start toward 1, each gap
// toward 0) and two bold rewrites. Gaps stay non-negative; only scaling makes them grow, and the validator
// refuses a scaled case past the bound on the sums.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sweeptour_case.h"
#include "value_slot.h"

namespace sweeptour {

inline size_t sweeptour_item_count(const SweeptourCase& c) {
    return c.gaps.size() + 1;
}

// Points from..from+count-1 (0-based) taken out, the gaps around them merged; false when that would take
// the start point or every point.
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

// 0: every gap 1 (0 stays 0); 1: gaps packed to the ranks of their values (0 stays 0), so their order stays.
inline bool sweeptour_rewrite(SweeptourCase& c, size_t which) {
    if (which == 0) {
        for (int64_t& g : c.gaps) g = g > 0 ? 1 : 0;
        return true;
    }
    std::vector<int64_t> values = c.gaps;
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    const bool has_zero = !values.empty() && values.front() == 0;
    for (int64_t& g : c.gaps) g = (std::lower_bound(values.begin(), values.end(), g) - values.begin()) + (has_zero ? 0 : 1);
    return true;
}

// Every gap times 2^shift: the least walk stays the same walk, its total scaled. The validator's bound on
// the sums may still refuse the result.
inline bool sweeptour_scale(SweeptourCase& c, unsigned shift) {
    SweeptourCase d = c;
    for (int64_t& g : d.gaps) {
        if (shift > 62 || g > (INT64_MAX >> shift)) return false;
        g <<= shift;
    }
    c = d;
    return true;
}

// Slot 0: the start (least 1); then each gap (least 0).
inline size_t sweeptour_slots(const SweeptourCase& c) {
    return 1 + c.gaps.size();
}

inline ValueSlot sweeptour_slot(const SweeptourCase& c, size_t i) {
    if (i == 0) return {c.start, 1};
    return {c.gaps[i - 1], 0};
}

inline bool sweeptour_set_value(SweeptourCase& c, size_t i, int64_t v) {
    if (i == 0) {
        if (v < 1 || v > static_cast<int64_t>(c.gaps.size()) + 1) return false;
        c.start = static_cast<int32_t>(v);
        return true;
    }
    if (v < 0) return false;
    c.gaps[i - 1] = v;
    return true;
}

}  // namespace sweeptour
