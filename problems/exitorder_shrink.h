// Shrinking moves for exitorder cases: fewer items, then smaller values. Every move keeps positions
// distinct and within 0..L and K within 1..N, so a candidate stays valid.
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

#include "exitorder_case.h"

inline size_t exitorder_item_count(const ExitorderCase& c) {
    return c.positions.size();
}

// Items from..from+count-1 taken out; false when nothing would be left.
inline bool exitorder_without(const ExitorderCase& c, size_t from, size_t count, ExitorderCase& out) {
    if (count >= c.positions.size()) return false;
    out = c;
    out.positions.erase(out.positions.begin() + static_cast<long>(from), out.positions.begin() + static_cast<long>(from + count));
    out.labels.erase(out.labels.begin() + static_cast<long>(from), out.labels.begin() + static_cast<long>(from + count));
    out.k = std::min<int32_t>(out.k, static_cast<int32_t>(out.positions.size()));
    return true;
}

// Ranks of values among themselves, in value order: 0, 1, 2, ...
inline std::vector<int32_t> ranks_of(const std::vector<int32_t>& values) {
    std::vector<int32_t> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<int32_t> ranks;
    for (int32_t v : values)
        ranks.push_back(static_cast<int32_t>(std::lower_bound(sorted.begin(), sorted.end(), v) - sorted.begin()));
    return ranks;
}

// Smaller values, the boldest first: positions packed to 0..N-1, the segment cut to the last item, labels
// packed to 1, 2, ... keeping their signs, K lowered, then single labels and positions nudged down.
inline std::vector<ExitorderCase> exitorder_smaller_values(const ExitorderCase& c) {
    std::vector<ExitorderCase> out;
    auto add = [&](const ExitorderCase& d) {
        if (!(d == c)) out.push_back(d);
    };
    ExitorderCase packed = c;
    packed.positions = ranks_of(c.positions);
    packed.length = static_cast<int32_t>(c.positions.size()) - 1;
    add(packed);
    ExitorderCase cut = c;
    cut.length = *std::max_element(c.positions.begin(), c.positions.end());
    add(cut);
    ExitorderCase labelled = c;
    std::vector<int32_t> magnitude;
    for (int32_t l : c.labels) magnitude.push_back(l < 0 ? -(l + 1) : l - 1);  // no overflow at INT32_MIN
    std::vector<int32_t> r = ranks_of(magnitude);
    for (size_t i = 0; i < c.labels.size(); ++i) labelled.labels[i] = c.labels[i] < 0 ? -(r[i] + 1) : r[i] + 1;
    add(labelled);
    for (int32_t k : {1, c.k - 1}) {
        ExitorderCase lower = c;
        if (k >= 1) lower.k = k;
        add(lower);
    }
    for (size_t i = 0; i < c.labels.size(); ++i) {
        ExitorderCase one = c;
        one.labels[i] = c.labels[i] < 0 ? -1 : 1;
        add(one);
        ExitorderCase half = c;
        half.labels[i] = c.labels[i] / 2 != 0 ? c.labels[i] / 2 : c.labels[i];
        add(half);
    }
    for (size_t i = 0; i < c.positions.size(); ++i) {
        for (int32_t p : {0, c.positions[i] / 2, c.positions[i] - 1}) {
            if (p < 0 || p >= c.positions[i]) continue;
            if (std::find(c.positions.begin(), c.positions.end(), p) != c.positions.end()) continue;
            ExitorderCase moved = c;
            moved.positions[i] = p;
            add(moved);
        }
    }
    return out;
}
