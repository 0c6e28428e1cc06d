// How profile reads the times: the growth fitted to time against size on log-log axes. What it times a problem
// on (its plan, inputs of exactly a step's size, the start-up input) is the problem's own: Problem::profile_plan.
#pragma once
#include <cstddef>
#include <vector>

namespace kit {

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

}  // namespace kit
