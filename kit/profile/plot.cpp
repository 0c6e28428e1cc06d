/*
 * Turns the timings of two programs into one SVG document: a log-log plot of CPU time against
 * size, with a time limit, fitted growth lines, an optional prediction and a legend. The measured
 * data first set the ranges of two log axes, and every plotted mark then gets its pixel through
 * those axes. The text is built by appending to a single string, and SVG paints in document order,
 * so later pieces cover earlier ones: ground, grid, limit, then each series with its fits under
 * its points. Nothing is kept between calls.
 */
#include "plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kit {

namespace {

// With these margins the plot area runs from x 80 to 700 and from y 50 to 540, in pixels.
constexpr double WIDTH = 900;
constexpr double HEIGHT = 600;
constexpr double LEFT = 80;
constexpr double RIGHT = 200;  // room for the legend
constexpr double TOP = 50;
constexpr double BOTTOM = 60;
const char* const OURS_COLOUR = "#1f77b4";
const char* const SOLUTION_COLOUR = "#d95f02";
const char* const LIMIT_COLOUR = "#c0392b";

// Two fixed decimals, so 80 becomes "80.00". Coordinates and the legend's exponents both go
// through here.
std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

std::string xml_text(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Control bytes are not allowed in XML at all, and a byte past ASCII may not be UTF-8: a command line
            // may hold any byte.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) out += '?';
            else out += c;
        }
    }
    return out;
}

// Seconds as the axis and the legend show them: "20 ms", "1.5 s".
std::string time_text(double seconds) {
    char text[32];
    if (seconds >= 1) std::snprintf(text, sizeof text, "%.3g s", seconds);
    else if (seconds >= 1e-3) std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
    else std::snprintf(text, sizeof text, "%.3g \u00b5s", seconds * 1e6);
    return text;
}

// %g drops trailing zeros, so 2000 reads "2k" and 2500 reads "2.5k".
std::string size_text(double size) {
    char text[32];
    if (size >= 1e6) std::snprintf(text, sizeof text, "%gM", size / 1e6);
    else if (size >= 1e3) std::snprintf(text, sizeof text, "%gk", size / 1e3);
    else std::snprintf(text, sizeof text, "%g", size);
    return text;
}

// Needs lo and v above 0 and hi different from lo, or the logarithms or the division fail. Equal
// ratios take equal pixels: with 1..100 onto 80..700, the value 10 lands halfway, at 390. from may
// exceed to, which is how the time axis grows upward while SVG's y grows downward.
struct LogAxis {
    double lo, hi, from, to;  // values lo..hi onto pixels from..to
    double operator()(double v) const {
        return from + (std::log(v) - std::log(lo)) / (std::log(hi) - std::log(lo)) * (to - from);
    }
};

// Each shape is centred on (x, y). filled matters only for the circle, and a failed square has its
// own fixed colour whatever colour is passed.
void marker(std::string& svg, double x, double y, PlotPoint::Mark mark, bool filled, const char* colour) {
    if (mark == PlotPoint::timed_out) {
        svg += "<path d=\"M" + num(x - 6) + "," + num(y - 6) + "L" + num(x + 6) + "," + num(y + 6) + "M" + num(x - 6) +
               "," + num(y + 6) + "L" + num(x + 6) + "," + num(y - 6) + "\" stroke=\"" + colour +
               "\" stroke-width=\"2.5\"><title>time-out</title></path>\n";
    } else if (mark == PlotPoint::failed) {
        svg += "<rect x=\"" + num(x - 6) + "\" y=\"" + num(y - 6) + "\" width=\"12\" height=\"12\" fill=\"" +
               LIMIT_COLOUR + "\"><title>failed</title></rect>\n";
    } else {
        svg += "<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"4\" stroke=\"" + colour +
               "\" stroke-width=\"1.5\" fill=\"" + (filled ? colour : "#ffffff") + "\"/>\n";
    }
}

}  // namespace

std::string profile_svg(const PlotData& data) {
    // Ranges: every measured time, the limit, and the prediction unless it is off by orders of magnitude.
    double size_lo = 0, size_hi = 0, time_lo = data.time_limit, time_hi = data.time_limit;
    for (const PlotSeries* s : {&data.ours, &data.solution})
        for (const PlotPoint& p : s->points) {
            // 0 stands for "no size seen yet", so the first point sets the minimum instead of
            // losing to the initial 0.
            size_lo = size_lo == 0 ? p.size : std::min(size_lo, p.size);
            size_hi = std::max(size_hi, p.size);
            // A time of 0 or less has no logarithm, so it neither stretches the range nor gets a
            // mark later, though its size still counts.
            if (p.seconds > 0) {
                time_lo = std::min(time_lo, p.seconds);
                time_hi = std::max(time_hi, p.seconds);
            }
        }
    // With a limit of 2 s, predictions up to 2000 s are drawn. A greater one would squeeze the
    // measured points into a sliver, so it is left out of the range and only written as text.
    const bool prediction_shown = data.predicted && data.predicted->seconds <= 1000 * data.time_limit;
    if (prediction_shown) time_hi = std::max(time_hi, data.predicted->seconds);
    // Without points the size axis still needs a positive range: 1 here, widened below to
    // 0.8..1.25.
    if (size_lo <= 0) size_lo = size_hi = 1;
    time_lo = std::max(time_lo, 1e-6);
    // The margin keeps the outermost marks off the frame and keeps the axis from collapsing when
    // there is only one size: 1000 alone gives 800..1250.
    const LogAxis x{size_lo / 1.25, size_hi * 1.25, LEFT, WIDTH - RIGHT};
    // Widened to whole decades: times from 0.03 s to 2 s give 0.01..10. The factor 1.5 leaves
    // headroom and also keeps the ends apart: a lone limit of exactly 1 s would otherwise round to
    // 1 both ways, and the axis would divide by zero.
    const LogAxis y{std::pow(10, std::floor(std::log10(time_lo))), std::pow(10, std::ceil(std::log10(time_hi * 1.5))),
                    HEIGHT - BOTTOM, TOP};
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      num(WIDTH) + "\" height=\"" + num(HEIGHT) + "\" viewBox=\"0 0 " + num(WIDTH) + " " +
                      num(HEIGHT) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<title>" + xml_text(data.title) + "</title>\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + num(WIDTH) + "\" height=\"" + num(HEIGHT) + "\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"" + num(LEFT) + "\" y=\"28\" font-size=\"15\" font-weight=\"bold\" fill=\"#222222\">" +
           xml_text(data.title) + "</text>\n";
    // Grid and ticks: decades of time, 1-2-5 steps of size.
    for (double t = y.lo; t <= y.hi * 1.0001; t *= 10) {
        // The slack of 1.0001 in the loop's bound keeps the top decade when repeated
        // multiplication by 10 lands slightly above y.hi.
        svg += "<line x1=\"" + num(x.from) + "\" y1=\"" + num(y(t)) + "\" x2=\"" + num(x.to) + "\" y2=\"" + num(y(t)) +
               "\" stroke=\"#e4e4e4\"/>\n";
        svg += "<text x=\"" + num(x.from - 6) + "\" y=\"" + num(y(t) + 4) + "\" text-anchor=\"end\" fill=\"#444444\">" +
               time_text(t) + "</text>\n";
    }
    for (double decade = std::pow(10, std::floor(std::log10(x.lo))); decade <= x.hi; decade *= 10)
        for (double step : {1.0, 2.0, 5.0}) {
            const double s = decade * step;
            // The first decade starts at or below the axis, so some steps fall outside. For
            // 800..1250 the candidates are 100, 200, 500, 1000, 2000 and 5000, and only 1000 is
            // drawn.
            if (s < x.lo || s > x.hi) continue;
            svg += "<line x1=\"" + num(x(s)) + "\" y1=\"" + num(y.from) + "\" x2=\"" + num(x(s)) + "\" y2=\"" +
                   num(y.to) + "\" stroke=\"#e4e4e4\"/>\n";
            svg += "<text x=\"" + num(x(s)) + "\" y=\"" + num(y.from + 18) + "\" text-anchor=\"middle\" fill=\"#444444\">" +
                   size_text(s) + "</text>\n";
        }
    svg += "<rect x=\"" + num(x.from) + "\" y=\"" + num(y.to) + "\" width=\"" + num(x.to - x.from) + "\" height=\"" +
           num(y.from - y.to) + "\" fill=\"none\" stroke=\"#888888\"/>\n";
    svg += "<text x=\"" + num((x.from + x.to) / 2) + "\" y=\"" + num(HEIGHT - 16) +
           "\" text-anchor=\"middle\" fill=\"#222222\">size (" + xml_text(data.size_unit) + ", log scale)</text>\n";
    svg += "<text transform=\"translate(18," + num((y.from + y.to) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\" fill=\"#222222\">CPU time, start-up subtracted (log scale)</text>\n";
    // The time limit across the whole plot.
    svg += "<g id=\"time-limit\"><line x1=\"" + num(x.from) + "\" y1=\"" + num(y(data.time_limit)) + "\" x2=\"" +
           num(x.to) + "\" y2=\"" + num(y(data.time_limit)) + "\" stroke=\"" + LIMIT_COLOUR +
           "\" stroke-width=\"1.5\" stroke-dasharray=\"8 4\"/><text x=\"" + num(x.from + 6) + "\" y=\"" +
           num(y(data.time_limit) - 6) + "\" fill=\"" + LIMIT_COLOUR + "\">time limit " + time_text(data.time_limit) +
           "</text></g>\n";
    double legend_y = TOP + 10;
    for (const PlotSeries* s : {&data.ours, &data.solution}) {
        const char* colour = s == &data.ours ? OURS_COLOUR : SOLUTION_COLOUR;
        svg += "<g id=\"" + xml_text(s->name) + "\">\n";
        // The fitted lines first, under the points.
        for (const GrowthFit& f : s->fits) {
            if (!f.fitted) continue;
            double to = f.largest;
            // The solution's fitted lines are carried on to the predicted size, so that the
            // prediction is seen to lie on an extended line. Our own lines stop at their largest
            // fitted size.
            if (s == &data.solution && prediction_shown && data.predicted->size > to) to = data.predicted->size;
            svg += "<line x1=\"" + num(x(f.smallest)) + "\" y1=\"" + num(y(predicted_seconds(f, f.smallest))) +
                   "\" x2=\"" + num(x(to)) + "\" y2=\"" + num(y(predicted_seconds(f, to))) + "\" stroke=\"" + colour +
                   "\" stroke-width=\"1.2\" stroke-dasharray=\"4 3\" opacity=\"0.8\"/>\n";
        }
        // One line a phase: a phase of many small cases covers sizes that the first phase covers too.
        std::string path;
        // Starting from the first point's phase avoids a needless flush at the start. Points of
        // one phase must be adjacent in the list, since each change of phase ends the current
        // polyline.
        size_t phase = s->points.empty() ? 0 : s->points.front().phase;
        auto draw_path = [&] {
            if (!path.empty())
                svg += "<polyline points=\"" + path + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.8\"/>\n";
            // Cleared after each flush, or the next phase's line would begin with this one's
            // points.
            path.clear();
        };
        for (const PlotPoint& p : s->points) {
            if (p.phase != phase) draw_path();
            phase = p.phase;
            // Time-outs and failures stay out of the line because their times are not measurements
            // of the work. The line then joins the measured neighbours on either side directly,
            // and the marks are still drawn below.
            if (p.mark == PlotPoint::measured && p.seconds > 0)
                path += (path.empty() ? "" : " ") + num(x(p.size)) + "," + num(y(p.seconds));
        }
        // The last phase has no change of phase after it, so its line is written here.
        draw_path();
        for (const PlotPoint& p : s->points)
            if (p.seconds > 0) marker(svg, x(p.size), y(p.seconds), p.mark, p.in_fit, colour);
        svg += "</g>\n";
        // Legend: the name and the exponent of the first phase's fit.
        std::string exponent = "no fit";
        if (!s->fits.empty() && s->fits.front().fitted) exponent = "exponent " + num(s->fits.front().exponent);
        svg += "<line x1=\"" + num(WIDTH - RIGHT + 16) + "\" y1=\"" + num(legend_y) + "\" x2=\"" +
               num(WIDTH - RIGHT + 40) + "\" y2=\"" + num(legend_y) + "\" stroke=\"" + colour +
               "\" stroke-width=\"1.8\"/>\n";
        marker(svg, WIDTH - RIGHT + 28, legend_y, PlotPoint::measured, true, colour);
        svg += "<text x=\"" + num(WIDTH - RIGHT + 48) + "\" y=\"" + num(legend_y + 4) + "\" fill=\"#222222\">" +
               xml_text(s->name) + ", " + exponent + "</text>\n";
        legend_y += 22;
    }
    if (prediction_shown) {
        const double px = x(data.predicted->size), py = y(data.predicted->seconds);
        // The label ends to the left of the circle, which keeps it away from the legend on the
        // right.
        svg += "<g id=\"predicted\"><circle cx=\"" + num(px) + "\" cy=\"" + num(py) + "\" r=\"6\" fill=\"none\" stroke=\"" +
               SOLUTION_COLOUR + "\" stroke-width=\"2\" stroke-dasharray=\"3 2\"/><text x=\"" + num(px - 10) +
               "\" y=\"" + num(py - 10) + "\" text-anchor=\"end\" fill=\"" + SOLUTION_COLOUR + "\">predicted " +
               time_text(data.predicted->seconds) + "</text></g>\n";
    } else if (data.predicted) {
        svg += "<g id=\"predicted\"><text x=\"" + num(x.to - 6) + "\" y=\"" + num(y.to + 16) + "\" text-anchor=\"end\" fill=\"" +
               SOLUTION_COLOUR + "\">predicted " + time_text(data.predicted->seconds) + " at " +
               size_text(data.predicted->size) + " (off the plot)</text></g>\n";
    }
    // What the marks mean.
    legend_y += 10;
    // The notes continue from legend_y, below the two series rows, so another series would push
    // them down without further changes.
    const char* notes[] = {"filled: in the fit", "hollow: left out of the fit", "dashed: the fitted growth"};
    for (const char* note : notes) {
        svg += "<text x=\"" + num(WIDTH - RIGHT + 16) + "\" y=\"" + num(legend_y) + "\" fill=\"#555555\" font-size=\"11\">" +
               note + "</text>\n";
        legend_y += 16;
    }
    marker(svg, WIDTH - RIGHT + 22, legend_y + 2, PlotPoint::timed_out, true, SOLUTION_COLOUR);
    svg += "<text x=\"" + num(WIDTH - RIGHT + 36) + "\" y=\"" + num(legend_y + 6) +
           "\" fill=\"#555555\" font-size=\"11\">time-out (at the limit)</text>\n";
    legend_y += 20;
    marker(svg, WIDTH - RIGHT + 22, legend_y + 2, PlotPoint::failed, true, SOLUTION_COLOUR);
    svg += "<text x=\"" + num(WIDTH - RIGHT + 36) + "\" y=\"" + num(legend_y + 6) +
           "\" fill=\"#555555\" font-size=\"11\">failed (wrong answer, crash)</text>\n";
    svg += "</svg>\n";
    return svg;
}

}  // namespace kit
