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
    // The phases before it each go on where the one before ended, adding cases of its largest size, so a fit
    // predicts to the end of them all. The last phase may instead grow the count of small cases up to as many as
    // a judge's input may hold (many_cases_phase): a fit there predicts within it.
    bool many_cases_phase = false;
};

// The last phase of a plan: the count of cases of `items` each (label_of(cases) names a step), from 1,000
// cases, doubling, to most_cases.
template <typename Label>
void add_many_cases_phase(ProfilePlan& plan, const std::string& phase, size_t items, size_t most_cases, Label label_of) {
    const size_t index = plan.phases.size();
    plan.phases.push_back(phase);
    for (size_t c = 1000;; c = c * 2 < most_cases ? c * 2 : most_cases) {
        plan.steps.push_back({c * items, index, c, items, label_of(c)});
        if (c == most_cases) break;
    }
    plan.many_cases_phase = true;
}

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
