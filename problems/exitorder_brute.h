// Physical simulation of the exit order: items move at unit speed and reverse when they meet.
// Coordinates and time are doubled so every meeting happens at a whole step; time jumps from event to event.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

// Positions distinct and within 0..length; a label above 0 heads right, any other left.
inline int32_t exitorder_brute(int32_t length, int32_t k, const std::vector<int32_t>& positions,
                               const std::vector<int32_t>& labels) {
    struct Walker {
        int64_t x;
        int v;
        int32_t label;
        bool gone;
    };
    std::vector<Walker> w;
    for (size_t i = 0; i < positions.size(); ++i)
        w.push_back({2 * int64_t{positions[i]}, labels[i] > 0 ? 1 : -1, labels[i], false});
    std::sort(w.begin(), w.end(), [](const Walker& a, const Walker& b) { return a.x < b.x; });
    const int64_t right_end = 2 * int64_t{length};
    std::vector<int32_t> order;
    size_t left = w.size();
    while (left > 0) {
        std::vector<int32_t> leaving;
        for (Walker& a : w) {
            if (a.gone) continue;
            if ((a.x <= 0 && a.v < 0) || (a.x >= right_end && a.v > 0)) {
                a.gone = true;
                leaving.push_back(a.label);
                --left;
            }
        }
        std::sort(leaving.begin(), leaving.end());
        order.insert(order.end(), leaving.begin(), leaving.end());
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
        for (Walker& a : w)
            if (!a.gone) a.x += a.v * step;
        // Walkers keep their order, so only neighbours still present can meet.
        prev = nullptr;
        for (Walker& a : w) {
            if (a.gone) continue;
            if (prev && prev->x == a.x) {
                prev->v = -prev->v;
                a.v = -a.v;
            }
            prev = &a;
        }
    }
    return order[static_cast<size_t>(k - 1)];
}
