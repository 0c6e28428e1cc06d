#include "growth.h"

#include <algorithm>
#include <cmath>

#include "exitorder_gen.h"
#include "linestrike_gen.h"
#include "sweeptour_gen.h"

using exitorder::ExitorderCase;
using exitorder::MAX_ITEMS;
using exitorder::exitorder_format;
using exitorder::exitorder_kind_case;
using linestrike::LinestrikeCase;
using linestrike::LinestrikeRect;
using linestrike::MAX_RECTS;
using linestrike::MAX_SHOTS;
using linestrike::linestrike_format;
using linestrike::linestrike_kind_case;
using sweeptour::MAX_POINTS;
using sweeptour::SweeptourCase;
using sweeptour::sweeptour_format;
using sweeptour::sweeptour_kind_case;

namespace {

// sweeptour's cases hold at most 104 points, so a run of one case is over before it can be timed: a run holds
// this many cases while n grows (as many as stress's largest inputs), then the count of cases grows.
constexpr size_t SWEEPTOUR_CASES = 1000;
constexpr size_t SWEEPTOUR_MOST_CASES = 16 * SWEEPTOUR_CASES;
constexpr size_t FIRST_SIZE = 1000;

std::string with_commas(size_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// FIRST_SIZE, doubling, then the limit itself.
std::vector<size_t> doubling_to(size_t limit) {
    std::vector<size_t> sizes;
    for (size_t s = FIRST_SIZE; s < limit; s *= 2) sizes.push_back(s);
    sizes.push_back(limit);
    return sizes;
}

}  // namespace

ProfilePlan profile_plan(const std::string& program) {
    ProfilePlan plan;
    if (program == "exitorder") {
        plan.phases = {"N"};
        plan.size_unit = "items";
        for (size_t n : doubling_to(MAX_ITEMS)) plan.steps.push_back({n, 0, 1, n, "N = " + with_commas(n)});
    } else if (program == "linestrike") {
        plan.phases = {"n + m"};
        plan.size_unit = "rectangles + lines";
        for (size_t s : doubling_to(static_cast<size_t>(MAX_RECTS) + MAX_SHOTS))
            plan.steps.push_back({s, 0, 1, s, "n = " + with_commas(s / 2) + ", m = " + with_commas(s - s / 2)});
    } else if (program == "sweeptour") {
        plan.phases = {"n, " + with_commas(SWEEPTOUR_CASES) + " cases a run",
                       "the count of cases, n = " + std::to_string(MAX_POINTS)};
        plan.size_unit = "points";
        for (size_t n = 2;; n = std::min<size_t>(2 * n, MAX_POINTS)) {
            plan.steps.push_back({n * SWEEPTOUR_CASES, 0, SWEEPTOUR_CASES, n,
                                  "n = " + std::to_string(n) + ", " + with_commas(SWEEPTOUR_CASES) + " cases"});
            if (n == MAX_POINTS) break;
        }
        for (size_t c = 2 * SWEEPTOUR_CASES; c <= SWEEPTOUR_MOST_CASES; c *= 2)
            plan.steps.push_back({c * MAX_POINTS, 1, c, MAX_POINTS,
                                  "n = " + std::to_string(MAX_POINTS) + ", " + with_commas(c) + " cases"});
    }
    return plan;
}

std::string profile_input(const std::string& program, const std::string& kind, const ProfileStep& step, uint64_t seed) {
    // The stream depends on the seed alone, so an input's first draws (for exitorder's ties, the segment's slack
    // and the labels' range, which sets how many digits each item takes) are the same at every size: a seed's
    // inputs differ in size, not in make, and the medians follow the size.
    Rng rng = test_rng(seed, 0);
    const auto n = static_cast<int32_t>(step.items_per_case);
    if (program == "exitorder") {
        std::vector<ExitorderCase> cases;
        for (size_t c = 0; c < step.cases; ++c) cases.push_back(exitorder_kind_case(rng, kind, n));
        return exitorder_format(cases);
    }
    if (program == "linestrike") {
        std::vector<LinestrikeCase> cases;
        for (size_t c = 0; c < step.cases; ++c) cases.push_back(linestrike_kind_case(rng, kind, n / 2, n - n / 2));
        return linestrike_format(cases);
    }
    std::vector<SweeptourCase> cases;
    for (size_t c = 0; c < step.cases; ++c) cases.push_back(sweeptour_kind_case(rng, kind, n));
    return sweeptour_format(cases);
}

std::string startup_input(const std::string& program) {
    if (program == "exitorder") return exitorder_format({ExitorderCase{1, 1, {0}, {1}}});
    if (program == "linestrike") return linestrike_format({LinestrikeCase{0, {LinestrikeRect{0, 0, 1, 1, 1}}, {}}});
    return sweeptour_format({SweeptourCase{}});
}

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
        if (!(p.seconds > 0) || !(p.size > 0)) continue;
        logs.emplace_back(std::log(p.size), std::log(p.seconds));
        fit.smallest = fit.points == 0 ? p.size : std::min(fit.smallest, p.size);
        fit.largest = std::max(fit.largest, p.size);
        ++fit.points;
    }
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
