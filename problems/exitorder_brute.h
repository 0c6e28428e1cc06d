// Physical simulation of the exit order: items move at unit speed and reverse when they meet.
// Coordinates and time are doubled so every meeting happens at a whole step; time jumps from event to event.
// It keeps every departure and every item's path, for the traces and pictures that explain an answer.
#pragma once
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace exitorder {

struct ExitDeparture {
    int64_t time2;      // twice the time of leaving
    bool at_right_end;  // the end at L
    int32_t label;
    size_t item;        // 0-based, in input order
};

struct PathPoint {
    int64_t time2;
    int64_t x2;  // twice the position
};

struct ExitorderRun {
    std::vector<ExitDeparture> departures;      // in the order they count
    std::vector<std::vector<PathPoint>> paths;  // per item in input order: start, each turn, the exit
};

// Whether positions are distinct and within 0..length, as exitorder_simulate needs them. O(N log N).
inline bool exitorder_positions_fit(int32_t length, std::vector<int32_t> positions) {
    std::sort(positions.begin(), positions.end());
    return positions.empty() ||
           (positions.front() >= 0 && positions.back() <= length &&
            std::adjacent_find(positions.begin(), positions.end()) == positions.end());
}

// Positions distinct and within 0..length, a label each; a label above 0 heads right, any other left. Time
// O(N) per moment something happens, at most N exits and N^2 / 4 meetings: O(N^3) at worst, meant for small
// cases (the kit's traces take up to 1000 items); memory O(N + meetings) for the paths.
inline ExitorderRun exitorder_simulate(int32_t length, const std::vector<int32_t>& positions,
                                       const std::vector<int32_t>& labels) {
    assert(labels.size() == positions.size() && exitorder_positions_fit(length, positions));
    struct Walker {
        int64_t x;
        int v;
        int32_t label;
        size_t item;
        bool gone;
    };
    std::vector<Walker> w;
    ExitorderRun run;
    for (size_t i = 0; i < positions.size(); ++i) {
        w.push_back({2 * int64_t{positions[i]}, labels[i] > 0 ? 1 : -1, labels[i], i, false});
        run.paths.push_back({{0, 2 * int64_t{positions[i]}}});
    }
    std::sort(w.begin(), w.end(), [](const Walker& a, const Walker& b) { return a.x < b.x; });
    const int64_t right_end = 2 * int64_t{length};
    int64_t now = 0;
    size_t left = w.size();
    while (left > 0) {
        std::vector<ExitDeparture> leaving;
        for (Walker& a : w) {
            if (a.gone) continue;
            if ((a.x <= 0 && a.v < 0) || (a.x >= right_end && a.v > 0)) {
                a.gone = true;
                leaving.push_back({now, a.v > 0, a.label, a.item});
                run.paths[a.item].push_back({now, a.x});
                --left;
            }
        }
        // Of items leaving at the same moment, the smaller label counts first.
        std::sort(leaving.begin(), leaving.end(),
                  [](const ExitDeparture& a, const ExitDeparture& b) { return a.label < b.label; });
        run.departures.insert(run.departures.end(), leaving.begin(), leaving.end());
        // Jump to the next exit or meeting, so long segments cost no more than short ones. All walkers
        // move one step per unit of time, so their distances stay even and meetings fall on whole steps.
        int64_t step = INT64_MAX;
        Walker* prev = nullptr;
        for (Walker& a : w) {
            if (a.gone) continue;
            step = std::min(step, a.v < 0 ? a.x : right_end - a.x);
            if (prev && prev->v > 0 && a.v < 0) step = std::min(step, (a.x - prev->x) / 2);
            prev = &a;
        }
        if (left == 0) break;
        step = std::max<int64_t>(step, 1);
        now += step;
        for (Walker& a : w)
            if (!a.gone) a.x += a.v * step;
        // Walkers keep their order, so only neighbours still present can meet.
        prev = nullptr;
        for (Walker& a : w) {
            if (a.gone) continue;
            if (prev && prev->x == a.x) {
                prev->v = -prev->v;
                a.v = -a.v;
                run.paths[prev->item].push_back({now, prev->x});
                run.paths[a.item].push_back({now, a.x});
            }
            prev = &a;
        }
    }
    return run;
}

// The label of the K-th departure (1 <= k <= N); as exitorder_simulate costs.
inline int32_t exitorder_brute(int32_t length, int32_t k, const std::vector<int32_t>& positions,
                               const std::vector<int32_t>& labels) {
    assert(k >= 1 && static_cast<size_t>(k) <= positions.size());
    return exitorder_simulate(length, positions, labels).departures[static_cast<size_t>(k - 1)].label;
}

}  // namespace exitorder
