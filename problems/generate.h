// The kit's generator: named kinds and size classes of each problem, and one input per (seed, test number),
// the same with any compiler and standard library.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "exitorder_gen.h"
#include "linestrike_gen.h"
#include "rng.h"
#include "sweeptour_gen.h"

enum class SizeClass { small, medium, max };

inline const std::vector<std::string>& program_names() {
    static const std::vector<std::string> names{"exitorder", "linestrike", "sweeptour"};
    return names;
}

// Kinds per program; the first is the default of nothing.
inline std::vector<std::string> generator_kinds(const std::string& program) {
    if (program == "exitorder") return {"ties", "spread", "oneway", "ends"};
    if (program == "linestrike") return {"dense", "wide", "thin"};
    if (program == "sweeptour") return {"zeros", "short", "cap", "wide"};
    return {};
}

inline bool parse_size_class(const std::string& name, SizeClass& size) {
    if (name == "small") size = SizeClass::small;
    else if (name == "medium") size = SizeClass::medium;
    else if (name == "max") size = SizeClass::max;
    else return false;
    return true;
}

inline const char* size_class_name(SizeClass size) {
    return size == SizeClass::small ? "small" : size == SizeClass::medium ? "medium" : "max";
}

// Test number `test` of a run with `seed`: its own stream, so no test depends on which ran before it.
inline Rng test_rng(uint64_t seed, uint64_t test) {
    uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (test + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return Rng(z ^ (z >> 31));
}

inline ExitorderCase exitorder_kind_case(Rng& rng, const std::string& kind, int32_t n) {
    if (kind == "spread") return exitorder_random_case(rng, n, draw_int(rng, n - 1, 1000000000), 1000000000, false);
    if (kind == "oneway") {
        ExitorderCase c = exitorder_random_case(rng, n, n - 1 + draw_int(rng, 0, 2 * n), 1000, false);
        const int32_t sign = draw_chance(rng, 2) ? 1 : -1;
        for (int32_t& l : c.labels) l = sign * (l < 0 ? -l : l);
        return c;
    }
    if (kind == "ends") {
        // Items at both ends of the longest segments, where exit keys are 0 and L; the rest strictly inside.
        const int32_t length = INT32_MAX - draw_int(rng, 0, 3);
        ExitorderCase c = exitorder_random_case(rng, n, length - 2, 1000000000, false);
        c.length = length;
        for (int32_t& p : c.positions) ++p;
        c.positions[0] = 0;
        if (n > 1) c.positions[1] = length;
        return c;
    }
    // ties: a short segment and few labels, so exit keys are often shared. One draw per statement: the order
    // in which a call's arguments are worked out differs between compilers.
    const int32_t length = n - 1 + draw_int(rng, 0, 6);
    const int32_t labels = draw_chance(rng, 4) ? 1000000 : 6;
    return exitorder_random_case(rng, n, length, labels, false);
}

inline LinestrikeCase linestrike_kind_case(Rng& rng, const std::string& kind, int32_t n, int32_t m) {
    if (kind == "wide") return linestrike_random_case(rng, n, m, LinestrikeShape::wide);
    if (kind == "thin") return linestrike_random_case(rng, n, m, LinestrikeShape::thin);
    return linestrike_random_case(rng, n, m, LinestrikeShape::dense, draw_int(rng, 1, 8 + n / 4));
}

inline SweeptourCase sweeptour_kind_case(Rng& rng, const std::string& kind, int32_t n) {
    if (kind == "short") return sweeptour_random_case(rng, n, draw_int(rng, 1, 12), false);
    if (kind == "wide") return sweeptour_random_case(rng, n, 1000000000, false);
    if (kind == "cap") {
        // Totals around the cap, gaps within what keeps the recursion's arithmetic from wrapping.
        const int64_t pairs = n < 2 ? 1 : static_cast<int64_t>(n) * (n - 1);
        const int64_t steps = n < 2 ? 1 : static_cast<int64_t>(n - 1) * (n - 1);
        int64_t max_gap = 40000000000000000 / pairs;
        if (max_gap > INT64_MAX / 3 / steps / steps) max_gap = INT64_MAX / 3 / steps / steps;
        return sweeptour_random_case(rng, n, max_gap, false);
    }
    return sweeptour_random_case(rng, n, draw_int(rng, 1, 20), true);
}

// One whole input: a case count and its cases.
inline std::string generate_input(const std::string& program, const std::string& kind, SizeClass size,
                                  uint64_t seed, uint64_t test) {
    Rng rng = test_rng(seed, test);
    const bool small = size == SizeClass::small;
    const bool max = size == SizeClass::max;
    if (program == "exitorder") {
        std::vector<ExitorderCase> cases;
        const int32_t count = max ? 1 : draw_int(rng, 1, small ? 5 : 3);
        for (int32_t t = 0; t < count; ++t)
            cases.push_back(exitorder_kind_case(rng, kind, max ? 100000 : draw_int(rng, 1, small ? 8 : 1000)));
        return exitorder_format(cases);
    }
    if (program == "linestrike") {
        std::vector<LinestrikeCase> cases;
        const int32_t count = max ? 1 : draw_int(rng, 1, small ? 4 : 3);
        for (int32_t t = 0; t < count; ++t) {
            const int32_t top = max ? 100004 : small ? 8 : 1000;
            const int32_t n = max ? top : draw_int(rng, 0, top);
            const int32_t m = max ? top : draw_int(rng, 0, top);
            cases.push_back(linestrike_kind_case(rng, kind, n, m));
        }
        return linestrike_format(cases);
    }
    std::vector<SweeptourCase> cases;
    const int32_t count = max ? 1000 : draw_int(rng, 1, small ? 5 : 20);
    for (int32_t t = 0; t < count; ++t)
        cases.push_back(sweeptour_kind_case(rng, kind, max ? 104 : draw_int(rng, 1, small ? 8 : 104)));
    return sweeptour_format(cases);
}
