/*
 * Fits a power law to timings: in logs, time = c * size^e is a straight line, so least squares
 * gives the exponent as its slope. predicted_seconds reads that line back through exp and needs a
 * fit with fitted set. median and fit_threshold are separate helpers that keep no state.
 */
#include "growth.h"

#include <algorithm>
#include <cmath>

namespace kit {

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

GrowthFit fit_growth(const std::vector<SizeTime>& points) {
    GrowthFit fit;
    std::vector<std::pair<double, double>> logs;
    for (const SizeTime& p : points) {
        // The negated comparisons also drop NaN, which would otherwise spread through both means.
        if (!(p.seconds > 0) || !(p.size > 0)) continue;
        logs.emplace_back(std::log(p.size), std::log(p.seconds));
        fit.smallest = fit.points == 0 ? p.size : std::min(fit.smallest, p.size);
        fit.largest = std::max(fit.largest, p.size);
        ++fit.points;
    }
    // With a single distinct size sxx would be 0 and the slope below a division by zero.
    if (fit.points < 2 || !(fit.largest > fit.smallest)) return fit;
    double mean_x = 0, mean_y = 0;
    for (const auto& [x, y] : logs) {
        mean_x += x;
        mean_y += y;
    }
    mean_x /= static_cast<double>(logs.size());
    mean_y /= static_cast<double>(logs.size());
    double sxy = 0, sxx = 0;
    for (const auto& [x, y] : logs) {
        sxy += (x - mean_x) * (y - mean_y);
        sxx += (x - mean_x) * (x - mean_x);
    }
    fit.fitted = true;
    // Sizes 1000 and 2000 taking 0.01 s and 0.04 s give log 4 / log 2 = 2.
    fit.exponent = sxy / sxx;
    fit.log_scale = mean_y - fit.exponent * mean_x;
    fit.trusted = fit.points >= 3 && fit.largest >= 3 * fit.smallest;
    return fit;
}

double predicted_seconds(const GrowthFit& fit, double size) {
    return std::exp(fit.log_scale + fit.exponent * std::log(size));
}

double fit_threshold(double startup_seconds) {
    return std::max(std::min(5 * startup_seconds, 0.02), 0.002);
}

}  // namespace kit
