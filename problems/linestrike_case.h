// linestrike's case record and its input format, as the validators, generators, shrinkers, traces and pictures
// all read and write it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace linestrike {

// Corners as given: either corner may be the smaller on either axis.
struct LinestrikeRect {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    int32_t weight = 0;
    bool operator==(const LinestrikeRect&) const = default;
};

struct LinestrikeLine {
    int32_t coord = 0;
    int32_t axis = 0;  // nonzero: the line x = coord; 0: the line y = coord
    bool operator==(const LinestrikeLine&) const = default;
};

struct LinestrikeCase {
    int32_t skipped = 0;  // the case header's first integer, which the program reads and ignores
    std::vector<LinestrikeRect> rects;
    std::vector<LinestrikeLine> lines;
    bool operator==(const LinestrikeCase&) const = default;
};

inline std::string linestrike_format_case(const LinestrikeCase& c) {
    std::string s = std::to_string(c.skipped) + " " + std::to_string(c.rects.size()) + " " +
                    std::to_string(c.lines.size()) + "\n";
    for (const LinestrikeRect& r : c.rects)
        s += std::to_string(r.x1) + " " + std::to_string(r.y1) + " " + std::to_string(r.x2) + " " +
             std::to_string(r.y2) + " " + std::to_string(r.weight) + "\n";
    for (const LinestrikeLine& l : c.lines) s += std::to_string(l.coord) + " " + std::to_string(l.axis) + "\n";
    return s;
}

inline std::string linestrike_format(const std::vector<LinestrikeCase>& cases) {
    std::string s = std::to_string(cases.size()) + "\n";
    for (const LinestrikeCase& c : cases) s += linestrike_format_case(c);
    return s;
}

}  // namespace linestrike
