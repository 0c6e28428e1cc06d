// A least-cost walk of sweeptour, with its choices: a bottom-up dynamic programme over visited stretches,
// from the full stretch down to the start, in exact 128-bit sums. It reaches n = 104, where the exhaustive
// search cannot, and hands back the walk itself: the order of first arrivals, their times, the turns.
#pragma once
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sweeptour_brute.h"

namespace sweeptour {

struct SweeptourVisit {
    int32_t point;  // 1-based
    Wide position;
    Wide time;      // of the first arrival
};

struct SweeptourWalk {
    std::vector<SweeptourVisit> visits;  // in the order of first arrival, the start first (time 0)
    std::vector<SweeptourVisit> turns;   // where the walk starts, each point it turns back at, where it ends
    Wide total = 0;                      // the least sum of arrival times, exact
    int64_t answer = 0;                  // total, capped as the program caps
};

// The walk for 1 <= start <= n = gaps + 1 (any n the program takes), gaps not negative: the stretches are of
// points in the order of their positions. Time and memory O(n^2).
inline SweeptourWalk sweeptour_walk(int32_t start, const std::vector<int64_t>& gaps) {
    const int n = static_cast<int>(gaps.size()) + 1;
    assert(start >= 1 && start <= n);
    assert(std::none_of(gaps.begin(), gaps.end(), [](int64_t g) { return g < 0; }));
    std::vector<Wide> at(1, 0);
    for (int64_t g : gaps) at.push_back(at.back() + g);
    // The stretch i..j (0 <= i <= j < n), the walker at one of its ends.
    auto index = [n](int i, int j, int side) {
        assert(0 <= i && i <= j && j < n && (side == 0 || side == 1));
        const size_t stretch = static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j);
        return stretch * 2 + static_cast<size_t>(side);
    };
    // rest[i][j][side]: least cost still to come with points i..j (0-based) visited, the walker at i (side 0)
    // or at j (side 1); left[...]: whether that least cost goes to i - 1 next.
    std::vector<Wide> rest(static_cast<size_t>(n) * static_cast<size_t>(n) * 2, 0);
    std::vector<bool> go_left(rest.size(), false);
    for (int width = n - 1; width >= 1; --width) {
        for (int i = 0; i + width - 1 < n; ++i) {
            const int j = i + width - 1;
            const Wide unvisited = n - width;
            for (int side = 0; side < 2; ++side) {
                const Wide here = at[static_cast<size_t>(side == 0 ? i : j)];
                Wide best = -1;
                bool left = false;
                if (i > 0) {
                    best = (here - at[static_cast<size_t>(i - 1)]) * unvisited + rest[index(i - 1, j, 0)];
                    left = true;
                }
                if (j + 1 < n) {
                    Wide right = (at[static_cast<size_t>(j + 1)] - here) * unvisited + rest[index(i, j + 1, 1)];
                    if (best < 0 || right < best) {
                        best = right;
                        left = false;
                    }
                }
                rest[index(i, j, side)] = best;
                go_left[index(i, j, side)] = left;
            }
        }
    }
    SweeptourWalk walk;
    int i = start - 1, j = start - 1, side = 0;
    Wide clock = 0;
    walk.visits.push_back({start, at[static_cast<size_t>(start - 1)], 0});
    walk.turns.push_back(walk.visits.back());
    int heading = 0;  // -1 left, 1 right, 0 not moved yet
    while (j - i + 1 < n) {
        const bool left = go_left[index(i, j, side)];
        const int from = side == 0 ? i : j;
        const int to = left ? i - 1 : j + 1;
        const int direction = left ? -1 : 1;
        if (heading != 0 && direction != heading) walk.turns.push_back({from + 1, at[static_cast<size_t>(from)], clock});
        heading = direction;
        const Wide d = at[static_cast<size_t>(to)] - at[static_cast<size_t>(from)];
        clock += d < 0 ? -d : d;
        walk.visits.push_back({to + 1, at[static_cast<size_t>(to)], clock});
        walk.total += clock;
        if (left) --i;
        else ++j;
        side = left ? 0 : 1;
    }
    if (walk.visits.size() > 1) walk.turns.push_back(walk.visits.back());
    const Wide cap = 9999999999999999;
    walk.answer = static_cast<int64_t>(walk.total < cap ? walk.total : cap);
    return walk;
}

}  // namespace sweeptour
