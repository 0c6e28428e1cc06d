// Direct geometry: every line scans every rectangle still present. It keeps what each line removed, and
// what it met that was already gone, for the traces and pictures that explain an answer.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "linestrike_case.h"

namespace linestrike {

constexpr size_t LINESTRIKE_GONE_SHOWN = 8;

struct LineStrike {
    std::vector<size_t> removed;       // 0-based rectangle numbers, in input order
    std::vector<size_t> already_gone;  // the first few met that an earlier line removed
    size_t already_gone_count = 0;     // all of those
    int64_t answer = 0;                // the greatest weight removed, or 0
};

inline bool line_meets(const LinestrikeLine& line, const LinestrikeRect& r) {
    int32_t lo = line.axis != 0 ? std::min(r.x1, r.x2) : std::min(r.y1, r.y2);
    int32_t hi = line.axis != 0 ? std::max(r.x1, r.x2) : std::max(r.y1, r.y2);
    return line.coord >= lo && line.coord <= hi;
}

// What each line removes, in input order. Time O(n m), memory O(n + m): meant for small cases (the kit's traces
// take up to 10^8 rectangles times lines).
inline std::vector<LineStrike> linestrike_strikes(const LinestrikeCase& c) {
    std::vector<bool> gone(c.rects.size(), false);
    std::vector<LineStrike> strikes;
    for (const LinestrikeLine& line : c.lines) {
        LineStrike s;
        for (size_t k = 0; k < c.rects.size(); ++k) {
            if (!line_meets(line, c.rects[k])) continue;
            if (gone[k]) {
                // A line can meet every rectangle an earlier line took: keep a few, count the rest.
                if (s.already_gone.size() < LINESTRIKE_GONE_SHOWN) s.already_gone.push_back(k);
                ++s.already_gone_count;
                continue;
            }
            gone[k] = true;
            s.removed.push_back(k);
            s.answer = std::max<int64_t>(s.answer, c.rects[k].weight);
        }
        strikes.push_back(s);
    }
    return strikes;
}

// The answers of one case, one line per line; as linestrike_strikes costs.
inline std::string linestrike_brute(const LinestrikeCase& c) {
    std::string out;
    for (const LineStrike& s : linestrike_strikes(c)) out += std::to_string(s.answer) + "\n";
    return out;
}

}  // namespace linestrike
