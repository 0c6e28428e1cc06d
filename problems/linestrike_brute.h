// Direct geometry: every line scans every rectangle still present.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "linestrike_gen.h"

inline std::string linestrike_brute(const LinestrikeCase& c) {
    std::vector<bool> gone(c.rects.size(), false);
    std::string out;
    for (const auto& line : c.shots) {
        int64_t best = 0;
        for (size_t k = 0; k < c.rects.size(); ++k) {
            const auto& r = c.rects[k];
            int32_t lo = line[1] != 0 ? std::min(r[0], r[2]) : std::min(r[1], r[3]);
            int32_t hi = line[1] != 0 ? std::max(r[0], r[2]) : std::max(r[1], r[3]);
            if (gone[k] || line[0] < lo || line[0] > hi) continue;
            gone[k] = true;
            best = std::max<int64_t>(best, r[4]);
        }
        out += std::to_string(best) + "\n";
    }
    return out;
}
