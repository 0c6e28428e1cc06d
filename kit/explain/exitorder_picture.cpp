// exitorder's space-time diagram.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "exitorder_explain.h"
#include "layout.h"
#include "number_text.h"
#include "picture_parts.h"
#include "words.h"

using exitorder::ExitDeparture;
using exitorder::ExitorderCase;
using exitorder::ExitorderRun;
using exitorder::PathPoint;

namespace kit {

namespace {

// An item's path, start dot and start label share one colour, chosen by the sign of its label. The
// legend uses the same constants, so a change here keeps both in step.
const char* const HEADS_RIGHT = "#1f77b4";
const char* const HEADS_LEFT = "#ff7f0e";
const char* const HIGHLIGHT = "#d62728";

}  // namespace

std::string exitorder_picture(const ExitorderCase& c, const ExitorderRun& run) {
    const size_t n = c.positions.size();
    // Clamped to 1 so that k - 1 below cannot wrap. A k past the last departure highlights nothing
    // and shows the answer as "?".
    const size_t k = static_cast<size_t>(std::max(1, c.k));
    // Positions and times are held doubled because items can meet halfway between integers: two
    // starting at 0 and 3 and facing each other meet at 1.5, held as 3. Widening before the
    // multiplication keeps a large L from overflowing 32 bits.
    const int64_t length2 = 2 * int64_t{c.length};
    int64_t last2 = 0;
    // The latest departure sets the foot of the time axis. With no departures it stays 0.
    for (const ExitDeparture& d : run.departures) last2 = std::max(last2, d.time2);

    // The segment across, time downward; each item's label above its start, the positions along the bottom,
    // departure labels outside both ends, the legend on the right.
    const double time_axis = 80, x0 = 180, x_end = 700, bottom = 678, legend_x = 798;
    // The labels stand side by side when they all fit across, else upright, which takes fifty of them; the
    // plot then starts below the longest.
    const double across_size = 9, upright_size = 8, band_lo = x0 - 20, band_hi = x_end + 20;
    double widest_across = 0, widest_upright = 0;
    for (int32_t label : c.labels) {
        widest_across = std::max(widest_across, text_width(std::to_string(label), across_size));
        widest_upright = std::max(widest_upright, text_width(std::to_string(label), upright_size));
    }
    // The band is 560 wide, and each of the n - 1 steps between labels is charged the widest label
    // plus 4. Twenty labels at most 30 wide need 19 * 34 = 646, so they turn upright; ten need 306
    // and stay across. Testing n > 1 first keeps n - 1 from wrapping when there are no items.
    const bool upright = n > 1 && static_cast<double>(n - 1) * (widest_across + 4) > band_hi - band_lo;
    // Below the labels, room for leader lines steep enough to follow.
    const double leader = 12, top = upright ? std::max(84.0, 50 + widest_upright + leader) : 84;
    const Scale across{0, length2 <= 0 ? 0 : static_cast<double>(length2), x0, x_end, (x0 + x_end) / 2};
    const Scale down{0, last2 <= 0 ? 0 : static_cast<double>(last2), top, bottom, top};
    // px and py take doubled values, so a plain position has to be multiplied by 2 before it is
    // passed in. L itself would land in the middle of the segment.
    auto px = [&](int64_t x2) { return scale_at(across, static_cast<double>(x2)); };
    auto py = [&](int64_t t2) { return scale_at(down, static_cast<double>(t2)); };

    std::string answer = k <= run.departures.size() ? std::to_string(run.departures[k - 1].label) : "?";
    std::string svg = picture_start("exitorder: " + counted(n, "item", "items") + " on 0.." + std::to_string(c.length) +
                                    ", K = " + std::to_string(c.k));
    svg += picture_text(12, 24, 15, Anchor::start,
                        "exitorder: N = " + std::to_string(n) + ", L = " + std::to_string(c.length) + ", K = " +
                            std::to_string(c.k) + "; the K-th departure is label " + answer,
                        {{"font-weight", "bold"}});
    svg += picture_text(12, 42, 10, Anchor::start,
                        "items move at unit speed and turn back where they meet; time runs downward");

    // Axes: the start (t = 0) along the top, positions along the bottom, times down the left, the two ends as
    // walls.
    svg += picture_line(x0, top, x_end, top, INK, 1.5);
    svg += picture_line(x0, bottom, x_end, bottom, INK, 1.5);
    svg += picture_line(px(0), top, px(0), bottom, FAINT, 1);
    svg += picture_line(px(length2), top, px(length2), bottom, FAINT, 1);
    // The two ends are kept apart from the round ticks between them. On a segment of length 0 they
    // coincide, so one label, "0 = L", serves both.
    std::vector<TickLabel> x_ends{{px(0), "0"}}, x_between;
    if (c.length > 0) x_ends.push_back({px(length2), std::to_string(c.length) + " = L"});
    else x_ends[0].text = "0 = L";
    for (Wide t : round_ticks(c.length, 8, false)) x_between.push_back({px(2 * static_cast<int64_t>(t)), wide_text(t)});
    svg += x_tick_labels(x_ends, x_between, bottom + 18, 10, bottom, bottom + 4);
    svg += picture_text(x0 - 14, bottom + 18, 10, Anchor::end, "position");
    svg += picture_line(time_axis, top, time_axis, bottom, INK, 1.5);
    std::vector<TickLabel> t_ends{{py(0), "0"}}, t_between;
    if (last2 > 0) t_ends.push_back({py(last2), half_text(last2)});
    // Unlike the position ticks, which are chosen in plain units and doubled for px, these are
    // chosen in doubled time and go to py unchanged; only their text is converted, by half_text.
    for (Wide t : round_ticks(last2, 10, true))
        t_between.push_back({py(static_cast<int64_t>(t)), half_text(static_cast<int64_t>(t))});
    svg += y_tick_labels(t_ends, t_between, time_axis - 5, 9, time_axis - 4, time_axis);
    svg += picture_text(time_axis + 4, top - 10, 10, Anchor::end, "time");

    for (size_t i = 0; i < n && i < run.paths.size(); ++i) {
        // A label of 0 counts as heading left, as it does in the solver. The colour tells the
        // heading at the start and holds for the whole path, however often the item turns.
        const bool right = c.labels[i] > 0;
        const char* colour = right ? HEADS_RIGHT : HEADS_LEFT;
        std::vector<std::pair<double, double>> points;
        for (const PathPoint& p : run.paths[i]) points.push_back({px(p.x2), py(p.time2)});
        const std::string tip = "item " + std::to_string(i + 1) + ": label " + std::to_string(c.labels[i]) + ", from " +
                                std::to_string(c.positions[i]) + (right ? ", heading right" : ", heading left");
        svg += picture_polyline(points, colour, 1.6, {{"id", "item-" + std::to_string(i + 1)}}, tip);
        // A path without points has no start to mark, and points[0] would not exist.
        if (!points.empty()) svg += picture_circle(points[0].first, points[0].second, 2.5, colour);
    }

    // Each item's label above its start, in the order of the positions, a leader line to any label moved aside.
    std::vector<size_t> by_position(n);
    for (size_t i = 0; i < n; ++i) by_position[i] = i;
    // Sorts indices rather than items, so ids and tips keep the input numbering. Positions 7 and 2
    // give the order 1, 0, and the leftmost label then belongs to item 2.
    std::sort(by_position.begin(), by_position.end(), [&](size_t a, size_t b) { return c.positions[a] < c.positions[b]; });
    std::vector<double> starts;
    for (size_t i : by_position) starts.push_back(px(2 * int64_t{c.positions[i]}));
    // The spacing matches the fit test above: the widest label plus 4 across, or 10 upright, where
    // fifty labels need 49 * 10 = 490 of the 560 available. label_xs[q] belongs to starts[q], so
    // both follow by_position.
    const std::vector<double> label_xs =
        spread(starts, upright ? upright_size + 2 : widest_across + 4, band_lo, band_hi);
    for (size_t q = 0; q < n; ++q) {
        const size_t i = by_position[q];
        const std::string id = std::to_string(i + 1);
        const SvgAttrs attrs{{"id", "start-" + id}, {"fill", c.labels[i] > 0 ? HEADS_RIGHT : HEADS_LEFT}};
        const std::string label = std::to_string(c.labels[i]);
        // A label moved by no more than one unit still reads as standing over its start, so it
        // gets no leader.
        if (std::fabs(label_xs[q] - starts[q]) > 1)
            svg += picture_line(label_xs[q], top - leader, starts[q], top - 3, FAINT, 0.8, {{"id", "leader-" + id}});
        // An upright text's glyphs lie left of its baseline: the baseline a third of the size right of the centre.
        svg += upright ? picture_text_upward(label_xs[q] + upright_size / 3, top - leader - 2, upright_size, label, attrs)
                       : picture_text(label_xs[q], top - leader - 2, across_size, Anchor::middle, label, attrs);
    }

    // Departures by end, their labels pushed apart vertically, a leader line to any label that moved.
    for (int end = 0; end < 2; ++end) {
        // ranks holds 0-based indices into run.departures, parallel to ys. Each end is spread
        // separately, since labels at opposite ends cannot collide, but the printed rank still
        // counts departures at both ends together.
        std::vector<size_t> ranks;
        std::vector<double> ys;
        for (size_t d = 0; d < run.departures.size(); ++d) {
            if (run.departures[d].at_right_end != (end == 1)) continue;
            ranks.push_back(d);
            ys.push_back(py(run.departures[d].time2));
        }
        std::vector<double> label_ys = spread(ys, 10, top + 4, bottom + 2);
        const double x = end == 1 ? px(length2) : px(0);
        // Mirrors the offsets below, so labels and leaders point away from the segment at either
        // end.
        const double dir = end == 1 ? 1 : -1;
        for (size_t q = 0; q < ranks.size(); ++q) {
            const ExitDeparture& dep = run.departures[ranks[q]];
            const bool kth = ranks[q] + 1 == k;
            const std::string rank = std::to_string(ranks[q] + 1);
            const std::string tip = "departure " + rank + ": label " + std::to_string(dep.label) + " at t = " +
                                    half_text(dep.time2) + (end == 1 ? " by the end at L" : " by the end at 0");
            // The trace lights a departure's mark through this id, so it must come from
            // exitorder_departure_id and the 1-based rank.
            SvgAttrs mark{{"id", exitorder_departure_id(ranks[q] + 1)}};
            if (kth) mark.insert(mark.end(), {{"stroke", "#ffffff"}, {"stroke-width", "1.5"}});
            svg += picture_circle(x, ys[q], kth ? 7 : 3.5, kth ? HIGHLIGHT : INK, mark, tip);
            // The mark stays at the true departure time; only its label moves. The leader joins
            // the two when they differ by more than one unit.
            if (std::fabs(label_ys[q] - ys[q]) > 1) svg += picture_line(x + dir * 5, ys[q], x + dir * 9, label_ys[q], FAINT, 0.8);
            svg += picture_text(x + dir * 10, label_ys[q] + 3, 9, end == 1 ? Anchor::start : Anchor::end,
                                rank + ": " + std::to_string(dep.label),
                                kth ? SvgAttrs{{"font-weight", "bold"}, {"fill", HIGHLIGHT}} : SvgAttrs{});
        }
    }

    // y is a running cursor down the legend: each step moves it past the entry just drawn, so a
    // new entry shifts all those after it. It starts from top, so the legend moves down with the
    // plot when upright labels need more room.
    double y = top + 6;
    svg += picture_text(legend_x, y, 11, Anchor::start, "legend", {{"font-weight", "bold"}});
    y += 20;
    svg += picture_line(legend_x, y, legend_x + 22, y, HEADS_RIGHT, 2) + legend_text(legend_x, y, "heads right at t = 0");
    y += 18;
    svg += picture_line(legend_x, y, legend_x + 22, y, HEADS_LEFT, 2) + legend_text(legend_x, y, "heads left at t = 0");
    y += 18;
    // A sample label, negative to agree with the heading-left colour it is drawn in.
    svg += picture_text(legend_x + 11, y + 3, 9, Anchor::middle, "-3", {{"fill", HEADS_LEFT}}) +
           legend_text(legend_x, y, "label at its start");
    y += 18;
    svg += picture_circle(legend_x + 11, y, 3.5, INK) + legend_text(legend_x, y, "departure, rank: label");
    y += 20;
    svg += picture_circle(legend_x + 11, y, 7, HIGHLIGHT) + legend_text(legend_x, y, "K-th departure");
    y += 16;
    svg += picture_text(legend_x + 26, y, 9, Anchor::start, "K = " + std::to_string(c.k));
    y += 12;
    // Repeats the answer from the title, including "?" when there is no K-th departure.
    svg += picture_text(legend_x + 26, y, 9, Anchor::start, "label " + answer);
    y += 22;
    svg += picture_text(legend_x, y, 9, Anchor::start, "the end at 0 on the left,");
    svg += picture_text(legend_x, y + 12, 9, Anchor::start, "the end at L on the right");
    return svg + svg_document_end();
}

}  // namespace kit
