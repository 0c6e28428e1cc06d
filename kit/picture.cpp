/*
 * Draws the three problems' solved cases as SVG text: items leaving a segment, lines removing
 * rectangles, and a walk along points. Each picture function takes a case with its finished
 * result, finds the range of values, and maps them to pixels through its own px and py, which also
 * settle the case of an empty range. It then appends elements to one string, and since SVG paints
 * in document order, whatever is appended later covers what came before. The helpers above them
 * return finished elements or label positions and keep no state, so a picture depends on its
 * arguments alone. Text should go through text(), which keeps it inside the picture and escapes
 * it.
 */
#include "picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The picture's size as doubles, for the pixel arithmetic; document_start prints the integer
// constants themselves.
constexpr double WIDTH = PICTURE_WIDTH;
constexpr double HEIGHT = PICTURE_HEIGHT;

// Estimated advance of one character as a share of the font size: generous for digits and lower case in
// any sans-serif face, so that a clamped box stays inside the picture whichever font renders it.
constexpr double CHAR_WIDTH = 0.65;

const char* const INK = "#222222";
const char* const FAINT = "#bbbbbb";
const char* const NEVER_REMOVED = "#9e9e9e";
// The two heading colours equal the first two of LINE_COLOURS, which does no harm because they
// never appear in the same picture.
const char* const HEADS_RIGHT = "#1f77b4";
const char* const HEADS_LEFT = "#ff7f0e";
const char* const HIGHLIGHT = "#d62728";
const char* const START = "#2ca02c";

// Line colours of linestrike; grey and the highlight red are left out, so no line looks "never removed".
const char* const LINE_COLOURS[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd", "#8c564b", "#e377c2",
                                    "#bcbd22", "#17becf", "#393b79", "#637939", "#8c6d31", "#7b4173"};
// Taken from the array itself, so adding a colour also corrects the wrap-around in colour_of and
// the legend's note on repeats.
constexpr size_t LINE_COLOUR_COUNT = sizeof LINE_COLOURS / sizeof LINE_COLOURS[0];

// Fixed formatting keeps the output the same for the same input; -0.00 would differ from 0.00 by a sign.
std::string num(double v) {
    // The bound is half of the last printed digit: -0.003 would print as "-0.00", so it becomes 0
    // first, while -0.006 stays and prints as "-0.01".
    if (std::fabs(v) < 0.005) v = 0;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string wide_text(Wide v) {
    // The loop below makes no digits for zero, so without this the result would be an empty
    // string.
    if (v == 0) return "0";
    const bool negative = v < 0;
    std::string digits;
    // Digit by digit from the negative side, so the most negative value needs no negation.
    for (Wide x = v; x != 0; x /= 10) {
        // The remainder takes the sign of x, so -37 % 10 is -7; flipping the single digit gives 7,
        // and the next round works on -3.
        const int d = static_cast<int>(x % 10);
        digits.insert(digits.begin(), static_cast<char>('0' + (d < 0 ? -d : d)));
    }
    return negative ? "-" + digits : digits;
}

// Prints a value held in halves: 7 gives "3.5" and -3 gives "-1.5". Division rounds toward zero,
// so -1 leaves a whole part of 0 that has lost its sign; the minus is then put in by hand, giving
// "-0.5".
std::string half_text(int64_t twice) {
    const int64_t whole = twice / 2;
    if (twice % 2 == 0) return std::to_string(whole);
    return (twice < 0 && whole == 0 ? "-" : "") + std::to_string(whole) + ".5";
}

// Good enough for pixel positions, which is its only use here; printed values go through wide_text
// and keep every digit.
double to_double(Wide v) { return static_cast<double>(static_cast<long double>(v)); }

// Replaces the five characters that XML reserves, so the result fits both between tags and inside
// quoted attributes. It reads the input once, character by character, so the ampersand of a
// replacement is not escaped again. Other bytes, UTF-8 sequences included, pass unchanged.
std::string escaped(const std::string& s) {
    std::string out;
    for (char ch : s) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += ch;
        }
    }
    return out;
}

// Opens the svg element and leaves it open; the caller has to append the closing tag. The viewBox
// equals the width and height, so one unit is one pixel, as all the layout numbers assume. The
// white rectangle comes first and so lies behind everything.
std::string document_start(const std::string& title) {
    const std::string w = std::to_string(PICTURE_WIDTH), h = std::to_string(PICTURE_HEIGHT);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
           "\" font-family=\"sans-serif\">\n<title>" + escaped(title) + "</title>\n<rect x=\"0\" y=\"0\" width=\"" + w +
           "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n";
}

// Counts bytes, so a multi-byte character is taken as wider than it is. Ten ASCII characters at
// size 10 are estimated at 65 pixels.
double text_width(const std::string& s, double size) { return CHAR_WIDTH * size * static_cast<double>(s.size()); }

// Left edge of a text's box for its anchor point and anchor.
double text_left(double x, const std::string& anchor, double w) {
    return anchor == "middle" ? x - w / 2 : anchor == "end" ? x - w : x;
}

// A text whose estimated box is moved inside the picture: no label is ever cut off at an edge.
std::string text(double x, double y, double size, const std::string& anchor, const std::string& s,
                 const std::string& attrs = "") {
    // Too wide for the picture even at its edge: smaller, not cut off.
    if (text_width(s, size) > WIDTH - 4) size *= (WIDTH - 4) / text_width(s, size);
    // Measured again because the size may just have shrunk. The width grows in proportion to the
    // size, so it is now at most WIDTH - 4 and the box fits between 2 and WIDTH - 2, which is why
    // one shift to a single side is enough below.
    const double w = text_width(s, size);
    // The shift moves the anchor point, not the box, so it works for all three anchors. A "middle"
    // text at x = 5 with width 30 starts at -10; x becomes 17 and the box runs from 2 to 32.
    const double left = text_left(x, anchor, w);
    if (left < 2) x += 2 - left;
    else if (left + w > WIDTH - 2) x -= left + w - (WIDTH - 2);
    // y is the baseline: the letters rise about one font size above it, and the 3 pixels below
    // leave some room for descenders. The clamp needs size + 2 to be no more than HEIGHT - 3.
    y = std::clamp(y, size + 2, HEIGHT - 3);
    std::string out = "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-size=\"" + num(size) + "\"";
    if (anchor != "start") out += " text-anchor=\"" + anchor + "\"";
    if (!attrs.empty()) out += " " + attrs;
    // An element with two fill attributes is not well-formed XML, so the default ink is added only
    // when the caller gave no fill. A "fill-opacity=" in attrs does not count as one.
    if (attrs.find("fill=") == std::string::npos) out += std::string(" fill=\"") + INK + "\"";
    return out + ">" + escaped(s) + "</text>\n";
}

// attrs is inserted as written, without escaping, so it must hold complete attributes such as
// stroke-dasharray="6 4". The element closes itself and has no place for a tooltip; lines that
// need one are written out by their caller.
std::string line(double x1, double y1, double x2, double y2, const std::string& stroke, double width,
                 const std::string& attrs = "") {
    return "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) + "\" stroke=\"" +
           stroke + "\" stroke-width=\"" + num(width) + "\"" + (attrs.empty() ? "" : " " + attrs) + "/>\n";
}

std::string circle(double cx, double cy, double r, const std::string& fill, const std::string& attrs = "",
                   const std::string& tooltip = "") {
    // As in line(), attrs goes in unescaped. A tooltip becomes a title child, which viewers show
    // on hover, so the element then needs a separate closing tag.
    std::string out = "<circle" + (attrs.empty() ? "" : " " + attrs) + " cx=\"" + num(cx) + "\" cy=\"" + num(cy) +
                      "\" r=\"" + num(r) + "\" fill=\"" + fill + "\"";
    if (tooltip.empty()) return out + "/>\n";
    return out + "><title>" + escaped(tooltip) + "</title></circle>\n";
}

// Moves label positions apart to at least `gap`, keeping their order and staying within lo..hi; when they
// cannot all fit, spreads them evenly over lo..hi.
std::vector<double> spread(std::vector<double> ys, double gap, double lo, double hi) {
    // Expects ys in ascending order and returns the positions under the same indexes, so callers
    // can pair them with their labels again. With gap 10 and hi 110, the values 100, 101, 103
    // become 100, 110, 120 in the forward pass, then 90, 100, 110 in the backward one.
    const size_t n = ys.size();
    if (n == 0) return ys;
    for (double& y : ys) y = std::clamp(y, lo, hi);
    for (size_t i = 1; i < n; ++i) ys[i] = std::max(ys[i], ys[i - 1] + gap);
    // The forward pass only moves positions up in value, so an overflow shows at the last one. It
    // is set to hi and the others are pushed back just as far as the gap demands; those with
    // enough space stay where they are.
    if (ys[n - 1] > hi) {
        ys[n - 1] = hi;
        for (size_t i = n - 1; i-- > 0;) ys[i] = std::min(ys[i], ys[i + 1] - gap);
    }
    // Being pushed below lo means the gap cannot be kept for all of them. In the example above
    // with lo = 95, the first position would be 90, so the three are spread to 95, 102.5 and 110.
    // The test for n == 1 keeps the divisor n - 1 from being zero.
    if (ys[0] < lo) {
        for (size_t i = 0; i < n; ++i)
            ys[i] = n == 1 ? lo : lo + (hi - lo) * static_cast<double>(i) / static_cast<double>(n - 1);
    }
    return ys;
}

// Round steps between 0 and hi, ends excluded, at most about `most` of them. In halves (doubled values) the
// steps are 0.5, 1, 2, 5, 10, ... of the real value.
std::vector<Wide> round_ticks(Wide hi, int most, bool halves) {
    std::vector<Wide> ticks;
    // No whole number lies strictly between 0 and 1, so such a range has no inner ticks.
    if (hi <= 1 || most < 1) return ticks;
    // Steps 1, 2, 5, 10, 20, 50, ...; in halves 1, 2, 4, 10, 20, 40, ... (0.5, 1, 2, 5, 10, 20, ...).
    const int factors[] = {1, 2, halves ? 4 : 5};
    // Takes the first step for which hi / step is no more than `most`. For hi = 37 and most = 8
    // the quotients are 37, 18 and 7, so the step is 5 and the ticks are 5 to 35. In halves with
    // most = 10, step 4 fits with quotient 9, giving 4, 8, ... 36, that is 2, 4, ... 18.
    Wide step = 1;
    for (Wide decade = 1; hi / step > most; decade *= 10)
        for (int f : factors) {
            step = decade * f;
            // Leaves only the inner loop; the outer condition makes the same test on step and then
            // ends as well. Without the break a larger factor would overwrite the step that
            // already fits.
            if (hi / step <= most) break;
        }
    for (Wide t = step; t < hi; t += step) ticks.push_back(t);
    return ticks;
}

// Whether a box of width w centred at x keeps clear of the boxes already taken along one axis.
bool clear_of(const std::vector<std::pair<double, double>>& taken, double left, double right) {
    // The comparisons are strict, so boxes that just touch count as clear. Callers add their
    // margins before asking.
    for (const auto& t : taken)
        if (left < t.second && right > t.first) return false;
    return true;
}

// Axis tick labels along x at y: the ends always, round values between where they do not crowd the others.
std::string x_tick_labels(const std::vector<std::pair<double, std::string>>& ends,
                          const std::vector<std::pair<double, std::string>>& between, double y, double size,
                          double tick_top, double tick_bottom) {
    std::string out;
    // Horizontal extents of the labels placed so far. The ends enter without a test and before the
    // rest, so a round value gives way to an end and never the other way round.
    std::vector<std::pair<double, double>> taken;
    for (const auto& [x, s] : ends) {
        const double w = text_width(s, size);
        taken.push_back({x - w / 2 - 4, x + w / 2 + 4});
        out += line(x, tick_top, x, tick_bottom, INK, 1);
        out += text(x, y, size, "middle", s);
    }
    for (const auto& [x, s] : between) {
        const double w = text_width(s, size);
        // A crowded value loses its tick mark together with its label, so no tick stands
        // unexplained. The 4 pixels on both sides of each box leave at least 8 between an inner
        // label and its neighbours.
        if (!clear_of(taken, x - w / 2 - 4, x + w / 2 + 4)) continue;
        taken.push_back({x - w / 2 - 4, x + w / 2 + 4});
        out += line(x, tick_top, x, tick_bottom, INK, 1);
        out += text(x, y, size, "middle", s);
    }
    return out;
}

// The same for a vertical axis: labels right-aligned at x, ticks from tick_left to tick_right.
std::string y_tick_labels(const std::vector<std::pair<double, std::string>>& ends,
                          const std::vector<std::pair<double, std::string>>& between, double x, double size,
                          double tick_left, double tick_right) {
    std::string out;
    std::vector<std::pair<double, double>> taken;
    // Reserves the label's height around the tick, then draws both. SVG places text by its
    // baseline, so the baseline goes 0.35 of the size below the tick to centre the digits on it:
    // for y = 100 and size 10 the box is 93 to 107 and the baseline 103.5.
    auto put = [&](double y, const std::string& s) {
        taken.push_back({y - size / 2 - 2, y + size / 2 + 2});
        out += line(tick_left, y, tick_right, y, INK, 1);
        out += text(x, y + size * 0.35, size, "end", s);
    };
    for (const auto& [y, s] : ends) put(y, s);
    for (const auto& [y, s] : between)
        if (clear_of(taken, y - size / 2 - 2, y + size / 2 + 2)) put(y, s);
    return out;
}

// Joins the points in the given order. The fill must be "none", because SVG would otherwise fill
// the area between the path and the chord from its last point to its first. An empty list gives an
// empty points attribute, which draws nothing.
std::string polyline(const std::vector<std::pair<double, double>>& points, const std::string& stroke, double width,
                     const std::string& attrs, const std::string& tooltip) {
    std::string pts;
    for (const auto& [x, y] : points) pts += (pts.empty() ? "" : " ") + num(x) + "," + num(y);
    return "<polyline " + attrs + " points=\"" + pts + "\" fill=\"none\" stroke=\"" + stroke + "\" stroke-width=\"" +
           num(width) + "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"><title>" + escaped(tooltip) +
           "</title></polyline>\n";
}

// One legend row: a swatch (drawn by the caller at x..x+22) and its words after it.
std::string legend_text(double x, double y, const std::string& s, double size = 9) {
    // The 26 is the swatch's 22 pixels and a gap of 4. y is the middle of the row, where the
    // swatch is centred too, so the baseline is lowered as in y_tick_labels.
    return text(x + 26, y + size * 0.35, size, "start", s);
}

}  // namespace

std::string exitorder_picture(const ExitorderCase& c, const ExitorderRun& run) {
    const size_t n = c.positions.size();
    // Ranks count from 1, so anything lower is raised to 1; k - 1 then cannot wrap around as an
    // unsigned index. The texts still print c.k as given.
    const size_t k = static_cast<size_t>(std::max(1, c.k));
    // Positions and times of the run are held doubled, in halves of a unit, so the length is
    // doubled to match. It is widened to 64 bits before the multiplication.
    const int64_t length2 = 2 * int64_t{c.length};
    // The latest departure sets the time scale. It stays 0 when there are no departures or all
    // happen at time 0, and py then puts everything at the top.
    int64_t last2 = 0;
    for (const ExitDeparture& d : run.departures) last2 = std::max(last2, d.time2);

    // The segment across, time downward; departure labels sit outside both ends, the legend on the right.
    const double time_axis = 80, x0 = 180, x_end = 700, top = 84, bottom = 690, legend_x = 798;
    // Takes a doubled position. For a length of 10, position 2.5 arrives as 5 out of 20 and lands
    // at 180 + 5 / 20 * 520 = 310. A segment of length 0 is drawn at the middle instead of
    // dividing by zero.
    auto px = [&](int64_t x2) {
        if (length2 <= 0) return (x0 + x_end) / 2;
        return x0 + static_cast<double>(x2) / static_cast<double>(length2) * (x_end - x0);
    };
    auto py = [&](int64_t t2) {
        if (last2 <= 0) return top;
        return top + static_cast<double>(t2) / static_cast<double>(last2) * (bottom - top);
    };

    // The departures are read as standing in rank order, so the K-th is at index k - 1. A run with
    // fewer than K departures shows a question mark.
    std::string answer = k <= run.departures.size() ? std::to_string(run.departures[k - 1].label) : "?";
    std::string svg = document_start("exitorder: " + std::to_string(n) + " items on 0.." + std::to_string(c.length) +
                                     ", K = " + std::to_string(c.k));
    svg += text(12, 24, 15, "start", "exitorder: N = " + std::to_string(n) + ", L = " + std::to_string(c.length) +
                                         ", K = " + std::to_string(c.k) + "; the K-th departure is label " + answer,
                "font-weight=\"bold\"");
    svg += text(12, 42, 10, "start", "items move at unit speed and turn back where they meet; time runs downward");

    // Axes: positions along the top, times down the left, the two ends as walls.
    svg += line(x0, top, x_end, top, INK, 1.5);
    svg += line(px(0), top, px(0), bottom, FAINT, 1);
    svg += line(px(length2), top, px(length2), bottom, FAINT, 1);
    // With length 0 both ends fall on the same pixel, where two labels would overprint; the single
    // one then reads "0 = L".
    std::vector<std::pair<double, std::string>> x_ends{{px(0), "0"}}, x_between;
    if (c.length > 0) x_ends.push_back({px(length2), std::to_string(c.length) + " = L"});
    else x_ends[0].second = "0 = L";
    // round_ticks works on the plain length here, so each tick is doubled for px. The time ticks
    // below start from last2, already in halves, and go to py unchanged.
    for (Wide t : round_ticks(c.length, 8, false)) x_between.push_back({px(2 * static_cast<int64_t>(t)), wide_text(t)});
    svg += x_tick_labels(x_ends, x_between, top - 10, 10, top - 4, top);
    svg += text(x0 - 14, top - 10, 10, "end", "position");
    svg += line(time_axis, top, time_axis, bottom, INK, 1.5);
    std::vector<std::pair<double, std::string>> t_ends{{py(0), "0"}}, t_between;
    if (last2 > 0) t_ends.push_back({py(last2), half_text(last2)});
    for (Wide t : round_ticks(last2, 10, true)) t_between.push_back({py(static_cast<int64_t>(t)), half_text(static_cast<int64_t>(t))});
    svg += y_tick_labels(t_ends, t_between, time_axis - 5, 9, time_axis - 4, time_axis);
    svg += text(time_axis + 4, top - 10, 10, "end", "time");

    // Bounded by both lists, so a run with fewer paths than items draws only those it has. The
    // sign of an item's label gives its first heading, and the colour follows the item along its
    // whole path even after it turns back.
    for (size_t i = 0; i < n && i < run.paths.size(); ++i) {
        const bool right = c.labels[i] > 0;
        const char* colour = right ? HEADS_RIGHT : HEADS_LEFT;
        std::vector<std::pair<double, double>> points;
        for (const PathPoint& p : run.paths[i]) points.push_back({px(p.x2), py(p.time2)});
        const std::string tip = "item " + std::to_string(i + 1) + ": label " + std::to_string(c.labels[i]) + ", from " +
                                std::to_string(c.positions[i]) + (right ? ", heading right" : ", heading left");
        svg += polyline(points, colour, 1.6, "id=\"item-" + std::to_string(i + 1) + "\"", tip);
        if (!points.empty()) svg += circle(points[0].first, points[0].second, 2.5, colour);
    }

    // Departures by end, their labels pushed apart vertically, a leader line to any label that moved.
    for (int end = 0; end < 2; ++end) {
        // Indexes into run.departures for this end only. Keeping them lets the labels show the
        // rank among all departures, not the rank at this end.
        std::vector<size_t> ranks;
        std::vector<double> ys;
        for (size_t d = 0; d < run.departures.size(); ++d) {
            if (run.departures[d].at_right_end != (end == 1)) continue;
            ranks.push_back(d);
            ys.push_back(py(run.departures[d].time2));
        }
        // Ten pixels leave room for text of size 9. The labels may run 20 pixels below the time
        // axis, which gives a crowd of late departures space to move. The order is kept, so
        // label_ys[q] still belongs to ranks[q].
        std::vector<double> label_ys = spread(ys, 10, top + 4, bottom + 20);
        const double x = end == 1 ? px(length2) : px(0);
        // Points away from the segment, so offsets and leader lines go outward at both ends.
        const double dir = end == 1 ? 1 : -1;
        for (size_t q = 0; q < ranks.size(); ++q) {
            const ExitDeparture& dep = run.departures[ranks[q]];
            const bool kth = ranks[q] + 1 == k;
            const std::string rank = std::to_string(ranks[q] + 1);
            const std::string tip = "departure " + rank + ": label " + std::to_string(dep.label) + " at t = " +
                                    half_text(dep.time2) + (end == 1 ? " by the end at L" : " by the end at 0");
            // The mark stays at the true time; only the label moves. Marks are appended after all
            // the paths, so they lie over them.
            svg += circle(x, ys[q], kth ? 7 : 3.5, kth ? HIGHLIGHT : INK,
                          "id=\"departure-" + rank + "\"" + (kth ? " stroke=\"#ffffff\" stroke-width=\"1.5\"" : ""), tip);
            if (std::fabs(label_ys[q] - ys[q]) > 1)
                svg += line(x + dir * 5, ys[q], x + dir * 9, label_ys[q], FAINT, 0.8);
            svg += text(x + dir * 10, label_ys[q] + 3, 9, end == 1 ? "start" : "end", rank + ": " + std::to_string(dep.label),
                        kth ? std::string("font-weight=\"bold\" fill=\"") + HIGHLIGHT + "\"" : "");
        }
    }

    // y walks down the legend: each block draws at y and then adds the height of its row, so a new
    // row needs its own step.
    double y = top + 6;
    svg += text(legend_x, y, 11, "start", "legend", "font-weight=\"bold\"");
    y += 20;
    svg += line(legend_x, y, legend_x + 22, y, HEADS_RIGHT, 2) + legend_text(legend_x, y, "heads right at t = 0");
    y += 18;
    svg += line(legend_x, y, legend_x + 22, y, HEADS_LEFT, 2) + legend_text(legend_x, y, "heads left at t = 0");
    y += 18;
    svg += circle(legend_x + 11, y, 3.5, INK) + legend_text(legend_x, y, "departure, rank: label");
    y += 20;
    svg += circle(legend_x + 11, y, 7, HIGHLIGHT) + legend_text(legend_x, y, "K-th departure");
    y += 16;
    svg += text(legend_x + 26, y, 9, "start", "K = " + std::to_string(c.k));
    y += 12;
    svg += text(legend_x + 26, y, 9, "start", "label " + answer);
    y += 22;
    svg += text(legend_x, y, 9, "start", "the end at 0 on the left,");
    svg += text(legend_x, y + 12, 9, "start", "the end at L on the right");
    return svg + "</svg>\n";
}

std::string linestrike_picture(const LinestrikeCase& c, const std::vector<LineStrike>& strikes) {
    const size_t n = c.rects.size(), m = c.lines.size();
    // remover[r]: the line that removed rectangle r, or m when none did.
    std::vector<size_t> remover(n, m);
    // strikes[j] belongs to line j, and the rectangle numbers in it count from 0. Missing strikes
    // are treated as lines that removed nothing, and numbers outside the list are skipped. Should
    // a rectangle be named twice, the later line would win.
    for (size_t j = 0; j < strikes.size() && j < m; ++j)
        for (size_t r : strikes[j].removed)
            if (r < n) remover[r] = j;

    // Each axis scaled from the least to the greatest value on it, rectangle corners and lines alike.
    int64_t x_lo = INT64_MAX, x_hi = INT64_MIN, y_lo = INT64_MAX, y_hi = INT64_MIN;
    // The bounds start crossed, with lo at the largest value and hi at the smallest, so the first
    // value taken sets both. If none is taken they stay crossed, which is what has_x and has_y
    // test.
    auto take = [](int64_t v, int64_t& lo, int64_t& hi) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    for (const LinestrikeRect& r : c.rects) {
        take(r.x1, x_lo, x_hi);
        take(r.x2, x_lo, x_hi);
        take(r.y1, y_lo, y_hi);
        take(r.y2, y_lo, y_hi);
    }
    // A line with a nonzero axis is vertical and fixes an x, any other fixes a y, so each widens
    // one range only. A line beyond all rectangles therefore still falls inside the plot.
    for (const LinestrikeLine& s : c.lines) take(s.coord, s.axis != 0 ? x_lo : y_lo, s.axis != 0 ? x_hi : y_hi);
    const bool has_x = x_lo <= x_hi, has_y = y_lo <= y_hi;

    const double left = 96, right = 684, top = 66, bottom = 654, pad = 14, legend_x = 762;
    // The padding keeps the extreme values off the frame: x_lo lands at 110 and x_hi at 670. When
    // x has one value or none there is no range to divide by, and the middle, 390, is used.
    auto px = [&](int64_t v) {
        if (!has_x || x_hi == x_lo) return (left + right) / 2;
        return left + pad + static_cast<double>(v - x_lo) / static_cast<double>(x_hi - x_lo) * (right - left - 2 * pad);
    };
    // Runs upward from the bottom, since pixel rows grow downward: y_lo lands at 640 and y_hi at
    // 80. Anything that sorts by pixel must allow for this reversal.
    auto py = [&](int64_t v) {
        if (!has_y || y_hi == y_lo) return (top + bottom) / 2;
        return bottom - pad - static_cast<double>(v - y_lo) / static_cast<double>(y_hi - y_lo) * (bottom - top - 2 * pad);
    };
    auto colour_of = [](size_t j) { return std::string(LINE_COLOURS[j % LINE_COLOUR_COUNT]); };

    const std::string counts = std::to_string(n) + (n == 1 ? " rectangle, " : " rectangles, ") + std::to_string(m) +
                               (m == 1 ? " line" : " lines");
    std::string svg = document_start("linestrike: " + counts);
    svg += text(12, 24, 15, "start", "linestrike: " + counts, "font-weight=\"bold\"");
    svg += text(12, 42, 10, "start",
                "each line in turn removes every rectangle still present that it meets; a rectangle takes its remover's colour");
    svg += "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(right - left) + "\" height=\"" +
           num(bottom - top) + "\" fill=\"none\" stroke=\"" + FAINT + "\" stroke-width=\"1\"/>\n";

    // Axes in the input's own values: the least and the greatest of each.
    if (has_x) {
        std::vector<std::pair<double, std::string>> ends{{px(x_lo), std::to_string(x_lo)}};
        // When least and greatest agree, a second label would land exactly on the first, so it is
        // left out.
        if (x_hi != x_lo) ends.push_back({px(x_hi), std::to_string(x_hi)});
        svg += x_tick_labels(ends, {}, bottom + 16, 10, bottom, bottom + 4);
    } else {
        svg += text((left + right) / 2, bottom + 16, 10, "middle", "(no x values)");
    }
    svg += text((left + right) / 2, bottom + 34, 11, "middle", "x");
    if (has_y) {
        std::vector<std::pair<double, std::string>> ends{{py(y_lo), std::to_string(y_lo)}};
        if (y_hi != y_lo) ends.push_back({py(y_hi), std::to_string(y_hi)});
        svg += y_tick_labels(ends, {}, left - 7, 10, left - 4, left);
    } else {
        svg += text(left - 7, (top + bottom) / 2, 10, "end", "(no y values)");
    }
    svg += text(14, (top + bottom) / 2, 11, "start", "y");

    // Rectangles: filled by their remover's colour, at least 3 px across so that lines and points show.
    for (size_t r = 0; r < n; ++r) {
        const LinestrikeRect& q = c.rects[r];
        // The two corners may come in either order. Because py reverses the axis, the greater y
        // gives the upper edge ya, which keeps the width and height from being negative.
        double xa = px(std::min(q.x1, q.x2)), xb = px(std::max(q.x1, q.x2));
        double ya = py(std::max(q.y1, q.y2)), yb = py(std::min(q.y1, q.y2));
        // Grown around its centre, so the place stays right: a rectangle with both sides at 200 is
        // drawn from 198.5 to 201.5.
        if (xb - xa < 3) {
            const double mid = (xa + xb) / 2;
            xa = mid - 1.5;
            xb = mid + 1.5;
        }
        if (yb - ya < 3) {
            const double mid = (ya + yb) / 2;
            ya = mid - 1.5;
            yb = mid + 1.5;
        }
        const bool removed = remover[r] < m;
        const std::string colour = removed ? colour_of(remover[r]) : std::string(NEVER_REMOVED);
        const std::string tip = "rectangle " + std::to_string(r + 1) + ": x " + std::to_string(std::min(q.x1, q.x2)) + ".." +
                                std::to_string(std::max(q.x1, q.x2)) + ", y " + std::to_string(std::min(q.y1, q.y2)) +
                                ".." + std::to_string(std::max(q.y1, q.y2)) + ", weight " + std::to_string(q.weight) +
                                (removed ? ", removed by line " + std::to_string(remover[r] + 1) : ", never removed");
        // The fill is mostly transparent, so rectangles that overlap can still be told apart.
        svg += "<rect id=\"rect-" + std::to_string(r + 1) + "\" x=\"" + num(xa) + "\" y=\"" + num(ya) + "\" width=\"" +
               num(xb - xa) + "\" height=\"" + num(yb - ya) + "\" fill=\"" + colour + "\" fill-opacity=\"0.22\" stroke=\"" +
               colour + "\" stroke-width=\"1.5\"><title>" + escaped(tip) + "</title></rect>\n";
    }
    // A second pass, so that no rectangle drawn later covers the label of an earlier one.
    for (size_t r = 0; r < n; ++r) {
        const LinestrikeRect& q = c.rects[r];
        const double xa = px(std::min(q.x1, q.x2)), ya = py(std::max(q.y1, q.y2));
        svg += text(xa + 3, ya + 10, 9, "start", "R" + std::to_string(r + 1) + " (" + std::to_string(q.weight) + ")");
    }

    // Lines across the plot; the numbers of lines on one value share one label, pushed apart from the others.
    struct Group {
        // One coordinate shared by one or more parallel lines. count covers all of them, while
        // numbers names the first four at most.
        int64_t value;
        std::string numbers;  // the first few
        size_t count;
    };
    std::vector<Group> verticals, horizontals;
    for (size_t j = 0; j < m; ++j) {
        const bool vertical = c.lines[j].axis != 0;
        // A line that removed nothing is dashed here and in the legend, by the same test in both
        // places.
        const bool dead = j >= strikes.size() || strikes[j].removed.empty();
        const std::string colour = colour_of(j);
        const std::string id = "id=\"line-" + std::to_string(j + 1) + "\"";
        const std::string dash = dead ? " stroke-dasharray=\"6 4\"" : "";
        const std::string tip = "line " + std::to_string(j + 1) + ": " + (vertical ? "x = " : "y = ") +
                                std::to_string(c.lines[j].coord) +
                                (dead ? ", removed nothing" : ", removed " + std::to_string(strikes[j].removed.size()));
        if (vertical) {
            const double x = px(c.lines[j].coord);
            // Written out instead of calling line(), because the element needs a title child for
            // its tooltip.
            svg += "<line " + id + " x1=\"" + num(x) + "\" y1=\"" + num(top) + "\" x2=\"" + num(x) + "\" y2=\"" + num(bottom) +
                   "\" stroke=\"" + colour + "\" stroke-width=\"1.6\"" + dash + "><title>" + escaped(tip) + "</title></line>\n";
        } else {
            const double y = py(c.lines[j].coord);
            svg += "<line " + id + " x1=\"" + num(left) + "\" y1=\"" + num(y) + "\" x2=\"" + num(right) + "\" y2=\"" + num(y) +
                   "\" stroke=\"" + colour + "\" stroke-width=\"1.6\"" + dash + "><title>" + escaped(tip) + "</title></line>\n";
        }
        std::vector<Group>& groups = vertical ? verticals : horizontals;
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.value == c.lines[j].coord; });
        if (it == groups.end()) groups.push_back({c.lines[j].coord, "L" + std::to_string(j + 1), 1});
        else if (++it->count <= 4) it->numbers += "," + std::to_string(j + 1);
    }
    // Has to wait until all lines are counted, since the rest is known only then.
    for (auto* groups : {&verticals, &horizontals})
        for (Group& g : *groups)
            if (g.count > 4) g.numbers += " +" + std::to_string(g.count - 4);
    // spread needs ascending positions, while the groups stand in order of first appearance.
    auto by_value = [](const Group& a, const Group& b) { return a.value < b.value; };
    std::sort(verticals.begin(), verticals.end(), by_value);
    std::sort(horizontals.begin(), horizontals.end(), by_value);
    {
        std::vector<double> xs;
        double widest = 0;
        for (const Group& g : verticals) {
            xs.push_back(px(g.value));
            widest = std::max(widest, text_width(g.numbers, 9));
        }
        // All labels share one gap, that of the widest, but no more than 40 pixels, so a single
        // long label does not drive the others far from their lines.
        xs = spread(xs, std::min(widest + 4, 40.0), left, right);
        for (size_t q = 0; q < verticals.size(); ++q)
            svg += text(xs[q], top - 6, 9, "middle", verticals[q].numbers);
    }
    {
        // y grows upward, so the labels go from the bottom up.
        std::vector<double> ys;
        // Collected from the greatest value to the least, which is ascending in pixels, as spread
        // expects. The index is turned round again when drawing: of three groups, the one with the
        // least value takes ys[2], the lowest on the screen.
        for (size_t q = horizontals.size(); q-- > 0;) ys.push_back(py(horizontals[q].value));
        ys = spread(ys, 10, top, bottom);
        for (size_t q = 0; q < horizontals.size(); ++q)
            svg += text(right + 4, ys[horizontals.size() - 1 - q] + 3, 9, "start", horizontals[q].numbers);
    }

    double y = top + 6;
    svg += text(legend_x, y, 11, "start", "legend", "font-weight=\"bold\"");
    y += 18;
    svg += "<rect x=\"" + num(legend_x) + "\" y=\"" + num(y - 6) + "\" width=\"22\" height=\"12\" fill=\"" + NEVER_REMOVED +
           "\" fill-opacity=\"0.22\" stroke=\"" + NEVER_REMOVED + "\" stroke-width=\"1.5\"/>\n";
    svg += legend_text(legend_x, y, "grey: never removed", 9);
    y += 16;
    svg += line(legend_x, y, legend_x + 22, y, INK, 1.6, "stroke-dasharray=\"6 4\"") +
           legend_text(legend_x, y, "dashed: removed nothing", 9);
    y += 16;
    svg += text(legend_x, y + 3, 9, "start", "Rk (w): rectangle k, of weight w");
    y += 14;
    svg += text(legend_x, y + 3, 9, "start", "Lj: line j, in input order");
    y += 20;
    if (m > LINE_COLOUR_COUNT) {
        svg += text(legend_x, y + 3, 9, "start", "colours repeat every " + std::to_string(LINE_COLOUR_COUNT) + " lines");
        y += 16;
    }
    // Rows of 13 pixels that fit between here and 30 above the lower edge. This is computed after
    // the optional note on colours, which may have used up some of the space.
    const size_t room = static_cast<size_t>((HEIGHT - 30 - y) / 13);
    // When not all lines fit, one row is given up for the closing note. With room for 40 rows and
    // 50 lines, 39 are listed and the note says 11 more.
    const size_t listed = m <= room ? m : room - 1;
    for (size_t j = 0; j < listed; ++j) {
        const bool dead = j >= strikes.size() || strikes[j].removed.empty();
        svg += line(legend_x, y, legend_x + 22, y, colour_of(j), 2, dead ? "stroke-dasharray=\"6 4\"" : "");
        const std::string what = "L" + std::to_string(j + 1) + (c.lines[j].axis != 0 ? " x = " : " y = ") +
                                 std::to_string(c.lines[j].coord) + ": removed " +
                                 std::to_string(j < strikes.size() ? strikes[j].removed.size() : 0);
        svg += legend_text(legend_x, y, what, 8);
        y += 13;
    }
    if (listed < m) svg += text(legend_x, y + 3, 9, "start", "... and " + std::to_string(m - listed) + " more lines");
    return svg + "</svg>\n";
}

std::string sweeptour_picture(const SweeptourCase& c, const SweeptourWalk& walk) {
    const size_t n = c.gaps.size() + 1;
    // Running sums of the gaps, so point p, counted from 1, is at at[p - 1]. Gaps 3, 0, 4 give
    // positions 0, 3, 3, 7, and a zero gap puts two points in one place.
    std::vector<Wide> at(1, 0);
    for (int64_t g : c.gaps) at.push_back(at.back() + g);
    // The ends of the two scales. The turns count toward the latest time as well as the visits, so
    // the drawn walk cannot run below the plot. Both start at 0, and a scale that stays there is
    // handled in px and py.
    Wide far = 0, late = 0;
    for (Wide p : at) far = std::max(far, p);
    for (const SweeptourVisit& v : walk.visits) late = std::max(late, v.time);
    for (const SweeptourVisit& v : walk.turns) late = std::max(late, v.time);

    const double left = 120, right = 716, pad = 12, axis_y = 84, top = 100, bottom = 690, legend_x = 738;
    // With every point at 0 there is no range to divide by, and all of them are drawn at the
    // middle, 418.
    auto px = [&](Wide p) {
        if (far <= 0) return (left + right) / 2;
        return left + pad + to_double(p) / to_double(far) * (right - left - 2 * pad);
    };
    auto py = [&](Wide t) {
        if (late <= 0) return top;
        return top + to_double(t) / to_double(late) * (bottom - top);
    };

    const std::string total = wide_text(walk.total);
    std::string svg = document_start("sweeptour: " + std::to_string(n) + " points, start at point " + std::to_string(c.start));
    svg += text(12, 24, 15, "start",
                "sweeptour: n = " + std::to_string(n) + ", start at point " + std::to_string(c.start) + "; least total " +
                    total,
                "font-weight=\"bold\"");
    svg += text(12, 42, 10, "start",
                "a least-cost walk: position across, time downward; each point marked at its first arrival" +
                    (walk.total != walk.answer ? "; above the cap, printed as " + std::to_string(walk.answer) : std::string()));

    // The points on their axis, faint guides down to the bottom, numbers above where they do not crowd.
    svg += line(left, axis_y, right, axis_y, INK, 1.5);
    std::vector<std::pair<double, std::string>> x_ends{{px(0), "0"}}, x_between;
    if (far > 0) x_ends.push_back({px(far), wide_text(far)});
    for (Wide t : round_ticks(far, 6, false)) x_between.push_back({px(t), wide_text(t)});
    svg += x_tick_labels(x_ends, x_between, 60, 10, axis_y - 20, axis_y - 16);
    svg += text(left - 8, 60, 10, "end", "position");
    // Points that share a position share one number label, "3-5"; the start's group and the two ends always
    // get theirs, the others where they do not crowd.
    const size_t s = static_cast<size_t>(std::clamp<int32_t>(c.start, 1, static_cast<int32_t>(n)));
    // A run of neighbouring points at one position, numbered from 1 with both ends included. The
    // positions 0, 3, 3, 7 form the groups 1-1, 2-3 and 4-4.
    struct Group {
        size_t first, last;
    };
    std::vector<Group> groups;
    for (size_t p = 1; p <= n; ++p) {
        // Compares only with the group before, so it relies on points at the same position being
        // next to each other in the list.
        if (!groups.empty() && at[p - 1] == at[groups.back().last - 1]) groups.back().last = p;
        else groups.push_back({p, p});
    }
    // The order in which labels are placed. The groups that must be labelled come first and
    // reserve their space, so an optional label yields to them even when it lies further left.
    std::vector<size_t> order;
    for (size_t g = 0; g < groups.size(); ++g)
        if (g == 0 || g + 1 == groups.size() || (groups[g].first <= s && s <= groups[g].last)) order.push_back(g);
    for (size_t g = 0; g < groups.size(); ++g)
        if (std::find(order.begin(), order.end(), g) == order.end()) order.push_back(g);
    std::vector<std::pair<double, double>> numbers_taken;
    for (size_t g : order) {
        const Group& grp = groups[g];
        const bool has_start = grp.first <= s && s <= grp.last;
        const std::string label = std::to_string(grp.first) + (grp.last > grp.first ? "-" + std::to_string(grp.last) : "");
        const double x = px(at[grp.first - 1]), w = text_width(label, 8);
        // The same condition that put the group at the front of the order. These labels are drawn
        // without asking for space, yet they record their box, so later ones keep clear.
        const bool always = g == 0 || g + 1 == groups.size() || has_start;
        if (!always && !clear_of(numbers_taken, x - w / 2 - 1, x + w / 2 + 1)) continue;
        numbers_taken.push_back({x - w / 2 - 1, x + w / 2 + 1});
        svg += text(x, axis_y - 6, 8, "middle", label, has_start ? std::string("font-weight=\"bold\" fill=\"") + START + "\"" : "");
    }
    // Every group gets its guide, even one whose number was left out. They are appended before the
    // walk, so the walk is painted over them.
    for (const Group& grp : groups) {
        const bool has_start = grp.first <= s && s <= grp.last;
        svg += line(px(at[grp.first - 1]), axis_y, px(at[grp.first - 1]), bottom, has_start ? "#cfe8cf" : "#eeeeee", 1);
    }
    // The start last, so that points sharing its position do not hide it.
    auto point_mark = [&](size_t p) {
        return circle(px(at[p - 1]), axis_y, p == s ? 5 : 3, p == s ? START : INK, "id=\"point-" + std::to_string(p) + "\"",
                      "point " + std::to_string(p) + " at " + wide_text(at[p - 1]));
    };
    for (size_t p = 1; p <= n; ++p)
        if (p != s) svg += point_mark(p);
    svg += point_mark(s);

    // Times down the left.
    svg += line(left - 4, top, left - 4, bottom, INK, 1.5);
    std::vector<std::pair<double, std::string>> t_ends{{py(0), "0"}}, t_between;
    if (late > 0) t_ends.push_back({py(late), wide_text(late)});
    // Times here are whole units, not halves as in exitorder_picture, so the ticks need no
    // conversion.
    for (Wide t : round_ticks(late, 10, false)) t_between.push_back({py(t), wide_text(t)});
    svg += y_tick_labels(t_ends, t_between, left - 9, 9, left - 8, left - 4);
    svg += text(left - 26, top - 6, 10, "end", "time");

    std::vector<std::pair<double, double>> points;
    // Only the turns go into the line, with straight pieces between them; the visits are marked
    // separately below.
    for (const SweeptourVisit& v : walk.turns) points.push_back({px(v.position), py(v.time)});
    svg += polyline(points, "#555555", 2, "id=\"walk\"", "the walk, total " + total);

    // Arrivals: a mark each; the time as text wherever it keeps clear of the texts already placed.
    struct Box {
        double x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    auto free_box = [&](const Box& b) {
        // Two boxes overlap only when they do so on both axes, and edges that merely touch are
        // allowed.
        for (const Box& o : boxes)
            if (b.x0 < o.x1 && b.x1 > o.x0 && b.y0 < o.y1 && b.y1 > o.y0) return false;
        return true;
    };
    // One loop fills three strings, so the painting order can differ from the order of visits:
    // plain marks, then the start, then all texts on top.
    std::string marks, start_mark, labels;
    for (size_t q = 0; q < walk.visits.size(); ++q) {
        const SweeptourVisit& v = walk.visits[q];
        const double x = px(v.position), y = py(v.time);
        // The first visit is taken to be the start; its label says t = 0 without looking at the
        // recorded time.
        const bool first = q == 0;
        const std::string time_text = wide_text(v.time);
        // The start's mark goes on top of the marks of points that share its place.
        (first ? start_mark : marks) +=
            circle(x, y, first ? 5.5 : 3.5, first ? START : "#ffffff",
                   "id=\"arrival-" + std::to_string(v.point) + "\" stroke=\"" + (first ? START : INK) + "\" stroke-width=\"1.5\"",
                   "point " + std::to_string(v.point) + " first reached at t = " + time_text);
        const std::string label = first ? "start, t = 0" : "t=" + time_text;
        const double w = text_width(label, 8);
        // Right of the mark, or left of it when the right is taken or runs into the legend.
        for (int side = 0; side < 2; ++side) {
            // lx is the text's left edge on either side, so the anchor is "start" in both cases.
            // At x = 300 the label "t=12" is 20.8 wide, so it takes 307 to 327.8, or 272.2 to 293
            // when that is not free.
            const double lx = side == 0 ? x + 7 : x - 7 - w;
            const Box b{lx, y - 4, lx + w, y + 6};
            // Earlier visits choose first. If neither side is free the mark stays without text,
            // and the time can still be read in its tooltip.
            if (b.x1 > legend_x - 4 || b.x0 < left || !free_box(b)) continue;
            boxes.push_back(b);
            labels += text(lx, y + 3, 8, "start", label, first ? std::string("fill=\"") + START + "\"" : "");
            break;
        }
    }
    svg += marks + start_mark + labels;

    double y = top + 6;
    svg += text(legend_x, y, 11, "start", "legend", "font-weight=\"bold\"");
    y += 20;
    svg += line(legend_x, y, legend_x + 22, y, "#555555", 2) + legend_text(legend_x, y, "the walk", 10);
    y += 18;
    svg += circle(legend_x + 11, y, 3.5, "#ffffff", "stroke=\"" + std::string(INK) + "\" stroke-width=\"1.5\"") +
           legend_text(legend_x, y, "first arrival, t = its time", 10);
    y += 18;
    svg += circle(legend_x + 11, y, 5.5, START) + legend_text(legend_x, y, "the start (time 0)", 10);
    y += 18;
    svg += circle(legend_x + 11, y, 3, INK) + legend_text(legend_x, y, "a point, its number above", 10);
    y += 26;
    svg += text(legend_x, y, 9, "start", "least total, the sum of all");
    svg += text(legend_x, y + 12, 9, "start", "first-arrival times:");
    // On a row of its own because it may have many digits; should it reach past the edge, text()
    // moves it to the left.
    svg += text(legend_x, y + 24, 9, "start", total);
    return svg + "</svg>\n";
}
