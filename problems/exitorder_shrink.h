// exitorder's model for shrinking (kit/shrink/shrink.h): items to take out, values to lower (K, L, each
// position, each label) and two bold rewrites. Moves keep positions distinct and within 0..L, labels nonzero
// with their signs, and K within 1..N, so a candidate of a valid case stays valid.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "exitorder_case.h"
#include "value_slot.h"

namespace exitorder {

inline size_t exitorder_item_count(const ExitorderCase& c) {
    return c.positions.size();
}

// Item i's departure in the order of departures: (exit key, label), distinct for distinct positions.
inline std::pair<int64_t, int32_t> exitorder_departure(const ExitorderCase& c, size_t i) {
    const int64_t key = c.labels[i] > 0 ? int64_t{c.length} - c.positions[i] : int64_t{c.positions[i]};
    return {key, c.labels[i]};
}

// Items from..from+count-1 taken out; the others keep their positions and labels. K follows the departure it
// named (or, when that item went, the next one left), so that the answer stays about the same moment of the
// walk: a fault there is kept while the items around it go. False when nothing would be left. O(N).
inline bool exitorder_without(const ExitorderCase& c, size_t from, size_t count, ExitorderCase& out) {
    const size_t n = c.positions.size();
    if (count >= n) return false;
    std::vector<std::pair<int64_t, int32_t>> order;
    for (size_t i = 0; i < n; ++i) order.push_back(exitorder_departure(c, i));
    std::nth_element(order.begin(), order.begin() + (c.k - 1), order.end());
    const std::pair<int64_t, int32_t> named = order[static_cast<size_t>(c.k - 1)];
    int32_t before = 0;  // kept departures before the named one
    for (size_t i = 0; i < n; ++i)
        if ((i < from || i >= from + count) && exitorder_departure(c, i) < named) ++before;
    out = c;
    out.positions.erase(out.positions.begin() + static_cast<long>(from), out.positions.begin() + static_cast<long>(from + count));
    out.labels.erase(out.labels.begin() + static_cast<long>(from), out.labels.begin() + static_cast<long>(from + count));
    out.k = std::min<int32_t>(before + 1, static_cast<int32_t>(out.positions.size()));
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

// 0: positions packed to 0..N-1 in their order, L = N - 1; 1: labels packed to 1, 2, ... by magnitude, each
// keeping its sign, so their order stays.
inline bool exitorder_rewrite(ExitorderCase& c, size_t which) {
    if (which == 0) {
        c.positions = ranks_of(c.positions);
        c.length = static_cast<int32_t>(c.positions.size()) - 1;
        return true;
    }
    std::vector<int32_t> magnitude;
    for (int32_t l : c.labels) magnitude.push_back(l < 0 ? -(l + 1) : l - 1);  // no overflow at INT32_MIN
    const std::vector<int32_t> r = ranks_of(magnitude);
    for (size_t i = 0; i < c.labels.size(); ++i) c.labels[i] = c.labels[i] < 0 ? -(r[i] + 1) : r[i] + 1;
    return true;
}

// L, every position and every label times 2^shift: exit times keep their order and their ties, labels theirs.
inline bool exitorder_scale(ExitorderCase& c, unsigned shift) {
    auto scaled = [shift](int32_t v, int32_t& out) {
        const int64_t w = static_cast<int64_t>(v) * (int64_t{1} << shift);
        if (shift > 31 || w < INT32_MIN || w > INT32_MAX) return false;
        out = static_cast<int32_t>(w);
        return true;
    };
    ExitorderCase d = c;
    if (!scaled(c.length, d.length)) return false;
    for (size_t i = 0; i < c.positions.size(); ++i)
        if (!scaled(c.positions[i], d.positions[i]) || !scaled(c.labels[i], d.labels[i])) return false;
    c = d;
    return true;
}

// Slot 0: K (least 1); 1: L (least the last position); then each position (least 0); then each label (least
// 1 or -1, by its sign).
inline size_t exitorder_slots(const ExitorderCase& c) {
    return 2 + 2 * c.positions.size();
}

inline ValueSlot exitorder_slot(const ExitorderCase& c, size_t i) {
    const size_t n = c.positions.size();
    if (i == 0) return {c.k, 1};
    if (i == 1) return {c.length, n == 0 ? 0 : *std::max_element(c.positions.begin(), c.positions.end())};
    if (i < 2 + n) return {c.positions[i - 2], 0};
    const int32_t label = c.labels[i - 2 - n];
    return {label, label < 0 ? -1 : 1};
}

inline bool exitorder_set_value(ExitorderCase& c, size_t i, int64_t v) {
    const size_t n = c.positions.size();
    if (v < INT32_MIN || v > INT32_MAX) return false;
    const auto value = static_cast<int32_t>(v);
    if (i == 0) {
        if (value < 1 || value > static_cast<int64_t>(n)) return false;
        c.k = value;
    } else if (i == 1) {
        if (n > 0 && value < *std::max_element(c.positions.begin(), c.positions.end())) return false;
        c.length = value;
    } else if (i < 2 + n) {
        if (value < 0 || value > c.length || std::find(c.positions.begin(), c.positions.end(), value) != c.positions.end())
            return false;
        c.positions[i - 2] = value;
    } else {
        int32_t& label = c.labels[i - 2 - n];
        if (value == 0 || (value < 0) != (label < 0)) return false;
        label = value;
    }
    return true;
}

}  // namespace exitorder
