// What profile measures and how it reads the times: the input sizes of each problem, an input of exactly such a
// size, and the growth fitted to time against size on log-log axes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One input size of a profile run. The steps of one phase change one thing (exitorder: N; linestrike: n + m;
// sweeptour: n at a fixed count of cases, then the count of cases at n = 104), and each phase gets its own fit.
struct ProfileStep {
    size_t size = 0;   // items of the whole input: exitorder N, linestrike n + m, sweeptour points over all cases
    size_t phase = 0;  // index into ProfilePlan::phases
    size_t cases = 1;
    size_t items_per_case = 0;  // sweeptour's n; the others: size
    std::string label;          // "N = 1000", "n = 64, 1000 cases"
};

struct ProfilePlan {
    std::vector<ProfileStep> steps;    // sizes growing within each phase, the phases in order
    std::vector<std::string> phases;   // what grows in each: "N", "n, 1,000 cases a run", "the count of cases, n = 104"
    std::string size_unit;             // "items", "rectangles + lines", "points"
};

// The steps for a problem, doubling from small to the programs' limits; empty for an unknown name.
ProfilePlan profile_plan(const std::string& program);

// An input of exactly step's size, from the problem's generator of that kind: the same text for the same
// arguments on every machine.
std::string profile_input(const std::string& program, const std::string& kind, const ProfileStep& step, uint64_t seed);

// The smallest input of the problem (one case of one item), to time a program's start-up on.
std::string startup_input(const std::string& program);

// The middle value (mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> values);

struct SizeTime {
    double size = 0;
    double seconds = 0;  // start-up already subtracted
};

struct GrowthFit {
    bool fitted = false;   // at least two sizes, of two different values
    bool trusted = false;  // at least three sizes spanning a factor of three
    double exponent = 0;   // slope of log time against log size
    double log_scale = 0;  // log time at size 1: time = exp(log_scale) * size^exponent
    size_t points = 0;
    double smallest = 0;
    double largest = 0;
};

// Least-squares line through (log size, log seconds) of the points; points whose seconds are not above 0 are
// left out.
GrowthFit fit_growth(const std::vector<SizeTime>& points);

// The fitted time at size; only for a fitted growth.
double predicted_seconds(const GrowthFit& fit, double size);

// The least time (start-up subtracted) that a size needs to enter the fit: five times the start-up, or 20 ms
// for a program slow to start (a sanitizer's runtime takes 15 ms), and 2 ms whatever the start-up, since below
// that the jitter of starting and timing a process is a good part of it.
double fit_threshold(double startup_seconds);
