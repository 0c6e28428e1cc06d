// What profile times a problem's program on: input sizes that double from small to the program's limits, in
// phases that each change one thing (for example n at a fixed count of cases, then the count of cases). Each
// problem's descriptor gives its own plan; kit/profile/growth.h fits the times.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// One input size of a profile run.
struct ProfileStep {
    size_t size = 0;   // items of the whole input, in the plan's size_unit
    size_t phase = 0;  // index into ProfilePlan::phases
    size_t cases = 1;
    size_t items_per_case = 0;  // the size of each case (a plan of one case a run: size)
    std::string label;          // "N = 1000", "n = 64, 1000 cases"
};

struct ProfilePlan {
    std::vector<ProfileStep> steps;    // sizes growing within each phase, the phases in order
    std::vector<std::string> phases;   // what grows in each: "N", "n, 1,000 cases a run", "the count of cases, n = 104"
    std::string size_unit;             // "items", "rectangles + lines", "points"
};

// 1234567 as "1,234,567", for the labels.
inline std::string with_commas(size_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The sizes of a phase of one case a run: 1000, doubling, then the limit itself (which must be at least 1000).
inline std::vector<size_t> doubling_to(size_t limit) {
    std::vector<size_t> sizes;
    for (size_t s = 1000; s < limit; s *= 2) sizes.push_back(s);
    sizes.push_back(limit);
    return sizes;
}
