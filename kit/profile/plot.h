// profile's plot: time against size on log-log axes, our program's curve and the solution's, the time limit
// marked, the fitted lines, the solution's time-outs and failures, its predicted time at the largest size.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "growth.h"

namespace kit {

struct PlotPoint {
    enum Mark { measured, timed_out, failed };
    double size = 0;
    double seconds = 0;  // start-up subtracted; for a time-out, the limit
    Mark mark = measured;
    bool in_fit = false;  // drawn filled; hollow when left out of the fit
    size_t phase = 0;     // the measured points of one phase are joined, the phases apart
};

struct PlotSeries {
    std::string name;  // "ours", "solution": also the id of its group in the SVG
    std::vector<PlotPoint> points;
    std::vector<GrowthFit> fits;  // one per phase, drawn over the sizes each covers; unfitted ones skipped
};

struct PlotData {
    std::string title;
    std::string size_unit;  // the x axis: "items", "points"
    double time_limit = 2;
    PlotSeries ours;
    PlotSeries solution;
    std::optional<SizeTime> predicted;  // the solution's, when it stopped at the time limit
};

// The whole SVG document (plain text, well-formed XML, the same in a browser and in rsvg-convert): ids
// "ours", "solution", "time-limit", "predicted". Linear in the points.
std::string profile_svg(const PlotData& data);

}  // namespace kit
