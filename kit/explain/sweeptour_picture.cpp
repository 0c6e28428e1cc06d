// sweeptour's picture: the points on their axis and the walk going down in time.
#include <algorithm>
#include <cstdint>

#include "layout.h"
#include "number_text.h"
#include "picture_parts.h"
#include "sweeptour_explain.h"
#include "words.h"

using sweeptour::SweeptourCase;
using sweeptour::SweeptourVisit;
using sweeptour::SweeptourWalk;

namespace kit {

namespace {

const char* const START = "#2ca02c";
const char* const WALK = "#555555";

// The rounding only affects where things are drawn; the numbers shown are written by wide_text
// from the exact value.
double to_double(Wide v) { return static_cast<double>(static_cast<long double>(v)); }

}  // namespace

// Elements are appended from back to front, because SVG paints later ones over earlier ones:
// headings, position axis with guides and point marks, time axis, walk, arrival marks with their
// times, legend. Positions pass through px and times through py, so every layer shares the same
// two scales.
std::string sweeptour_picture(const SweeptourCase& c, const SweeptourWalk& walk) {
    const size_t n = c.gaps.size() + 1;
    // at[p - 1] is the position of point p, summed from the gaps: gaps 3, 0, 2 give 0, 3, 3, 5.
    std::vector<Wide> at(1, 0);
    for (int64_t g : c.gaps) at.push_back(at.back() + g);
    // Both lists are searched for the latest time, so that neither an arrival nor a turn lies
    // beyond the end of the time scale.
    Wide far = 0, late = 0;
    for (Wide p : at) far = std::max(far, p);
    for (const SweeptourVisit& v : walk.visits) late = std::max(late, v.time);
    for (const SweeptourVisit& v : walk.turns) late = std::max(late, v.time);

    const double left = 120, right = 716, pad = 12, axis_y = 84, top = 100, bottom = 690, legend_x = 738;
    // The scale is set in by pad from the axis line: positions use 132 to 704 while the line runs
    // from 120 to 716, which leaves room for the marks at both ends.
    const Scale across{0, far <= 0 ? 0 : to_double(far), left + pad, right - pad, (left + right) / 2};
    const Scale down{0, late <= 0 ? 0 : to_double(late), top, bottom, top};
    auto px = [&](Wide p) { return scale_at(across, to_double(p)); };
    auto py = [&](Wide t) { return scale_at(down, to_double(t)); };

    const std::string total = wide_text(walk.total);
    std::string svg = picture_start("sweeptour: " + counted(n, "point", "points") + ", start at point " + std::to_string(c.start));
    svg += picture_text(12, 24, 15, Anchor::start,
                        "sweeptour: n = " + std::to_string(n) + ", start at point " + std::to_string(c.start) +
                            "; least total " + total,
                        {{"font-weight", "bold"}});
    svg += picture_text(12, 42, 10, Anchor::start,
                        "a least-cost walk: position across, time downward; each point marked at its first arrival" +
                            (walk.total != walk.answer ? "; above the cap, printed as " + std::to_string(walk.answer)
                                                       : std::string()));

    // The points on their axis, faint guides down to the bottom, numbers above where they do not crowd.
    svg += picture_line(left, axis_y, right, axis_y, INK, 1.5);
    // The far end is added only when it differs from 0. Ends are drawn without a crowding test, so
    // two at one place would be printed over each other.
    std::vector<TickLabel> x_ends{{px(0), "0"}}, x_between;
    if (far > 0) x_ends.push_back({px(far), wide_text(far)});
    // A round value that falls on 0 or on far needs no filter here: x_tick_labels drops it, as its
    // room is taken.
    for (Wide t : round_ticks(far, 6, false)) x_between.push_back({px(t), wide_text(t)});
    svg += x_tick_labels(x_ends, x_between, 60, 10, axis_y - 20, axis_y - 16);
    svg += picture_text(left - 8, 60, 10, Anchor::end, "position");
    // Points that share a position share one number label, "3-5"; the start's group and the two ends always
    // get theirs, the others where they do not crowd.
    const size_t s = static_cast<size_t>(std::clamp<int32_t>(c.start, 1, static_cast<int32_t>(n)));
    // Point numbers from 1, both inclusive. Positions 0, 3, 3, 5 make the groups 1-1, 2-3 and 4-4.
    struct Group {
        size_t first, last;
    };
    std::vector<Group> groups;
    // Comparing with the last point of the newest group is enough as long as no gap is negative,
    // since equal positions are then neighbours.
    for (size_t p = 1; p <= n; ++p) {
        if (!groups.empty() && at[p - 1] == at[groups.back().last - 1]) groups.back().last = p;
        else groups.push_back({p, p});
    }
    // Indices into groups in the order they claim room, those that must be labelled first. Five
    // groups with the start in the third give 0, 2, 4, 1, 3.
    std::vector<size_t> order;
    for (size_t g = 0; g < groups.size(); ++g)
        if (g == 0 || g + 1 == groups.size() || (groups[g].first <= s && s <= groups[g].last)) order.push_back(g);
    // The search makes this quadratic in the number of groups, which the picture limit in
    // sweeptour_explain keeps small.
    for (size_t g = 0; g < groups.size(); ++g)
        if (std::find(order.begin(), order.end(), g) == order.end()) order.push_back(g);
    std::vector<std::pair<double, double>> numbers_taken;
    for (size_t g : order) {
        const Group& grp = groups[g];
        const bool has_start = grp.first <= s && s <= grp.last;
        const std::string label = std::to_string(grp.first) + (grp.last > grp.first ? "-" + std::to_string(grp.last) : "");
        const double x = px(at[grp.first - 1]), w = text_width(label, 8);
        // The same condition as for the head of order; the two must agree, or a label that must
        // appear would be tested against optional ones already placed.
        const bool always = g == 0 || g + 1 == groups.size() || has_start;
        if (!always && !clear_of(numbers_taken, x - w / 2 - 1, x + w / 2 + 1)) continue;
        // Recorded even for labels that skipped the test, so that later ones keep away from them.
        // A label 10 px wide at x = 200 takes 194 to 206.
        numbers_taken.push_back({x - w / 2 - 1, x + w / 2 + 1});
        svg += picture_text(x, axis_y - 6, 8, Anchor::middle, label,
                            has_start ? SvgAttrs{{"font-weight", "bold"}, {"fill", START}} : SvgAttrs{});
    }
    // One guide for each group, drawn before the marks so that the marks cover its upper end.
    for (const Group& grp : groups) {
        const bool has_start = grp.first <= s && s <= grp.last;
        svg += picture_line(px(at[grp.first - 1]), axis_y, px(at[grp.first - 1]), bottom, has_start ? "#cfe8cf" : "#eeeeee", 1);
    }
    // The start last, so that points sharing its position do not hide it.
    auto point_mark = [&](size_t p) {
        // Points sharing a position still get a mark each, because the trace refers to every point
        // by its own id.
        return picture_circle(px(at[p - 1]), axis_y, p == s ? 5 : 3, p == s ? START : INK, {{"id", sweeptour_point_id(p)}},
                              "point " + std::to_string(p) + " at " + wide_text(at[p - 1]));
    };
    for (size_t p = 1; p <= n; ++p)
        if (p != s) svg += point_mark(p);
    svg += point_mark(s);

    // Times down the left.
    svg += picture_line(left - 4, top, left - 4, bottom, INK, 1.5);
    // As on the position axis, the end label is left out when no time passes, where it would cover
    // the 0.
    std::vector<TickLabel> t_ends{{py(0), "0"}}, t_between;
    if (late > 0) t_ends.push_back({py(late), wide_text(late)});
    for (Wide t : round_ticks(late, 10, false)) t_between.push_back({py(t), wide_text(t)});
    svg += y_tick_labels(t_ends, t_between, left - 9, 9, left - 8, left - 4);
    svg += picture_text(left - 26, top - 6, 10, Anchor::end, "time");

    std::vector<std::pair<double, double>> points;
    // sweeptour_turns leaves out steps without movement, so the path has no repeated corners. A
    // walk that never moves gives a single point.
    for (const SweeptourVisit& v : sweeptour_turns(walk)) points.push_back({px(v.position), py(v.time)});
    svg += picture_polyline(points, WALK, 2, {{"id", SWEEPTOUR_WALK_ID}}, "the walk, total " + total);

    // Arrivals: a mark each; the time as text wherever it keeps clear of the texts already placed.
    std::vector<LabelBox> boxes;
    // Collected apart and joined after the loop: the start is visited first but must be painted
    // above the other marks, and the texts above both.
    std::string marks, start_mark, labels;
    for (size_t q = 0; q < walk.visits.size(); ++q) {
        const SweeptourVisit& v = walk.visits[q];
        const double x = px(v.position), y = py(v.time);
        const bool first = q == 0;
        const std::string time_text = wide_text(v.time);
        // The start's mark goes on top of the marks of points that share its place.
        (first ? start_mark : marks) += picture_circle(
            x, y, first ? 5.5 : 3.5, first ? START : "#ffffff",
            {{"id", sweeptour_arrival_id(static_cast<size_t>(v.point))}, {"stroke", first ? START : INK}, {"stroke-width", "1.5"}},
            "point " + std::to_string(v.point) + " first reached at t = " + time_text);
        // Points reached together at one place share one mark's label.
        const SweeptourVisit* before = first ? nullptr : &walk.visits[q - 1];
        // Only the visit just before is compared, so this relies on points reached together being
        // neighbours in visits. The mark and its tooltip have already been added.
        if (before && before->position == v.position && before->time == v.time) continue;
        const std::string label = first ? "start, t = 0" : "t=" + time_text;
        const double w = text_width(label, 8);
        // Right of the mark, or left of it when the right is taken or runs into the legend.
        for (int side = 0; side < 2; ++side) {
            const double lx = side == 0 ? x + 7 : x - 7 - w;
            const LabelBox b{lx, y - 4, lx + w, y + 6};
            // The box must end by 734, 4 px before the legend, and must not reach over the time
            // axis at the left.
            if (b.x1 > legend_x - 4 || b.x0 < left || !box_clear(boxes, b)) continue;
            boxes.push_back(b);
            SvgAttrs attrs{{"id", "arrival-time-" + std::to_string(v.point)}};
            if (first) attrs.push_back({"fill", START});
            labels += picture_text(lx, y + 3, 8, Anchor::start, label, attrs);
            break;
        }
    }
    svg += marks + start_mark + labels;

    // y runs down the legend, each row adding its own step. The sample circles sit at legend_x +
    // 11, the middle of the 22 px swatch, and carry no id, so the ids of the drawing stay unique.
    double y = top + 6;
    svg += picture_text(legend_x, y, 11, Anchor::start, "legend", {{"font-weight", "bold"}});
    y += 20;
    svg += picture_line(legend_x, y, legend_x + 22, y, WALK, 2) + legend_text(legend_x, y, "the walk", 10);
    y += 18;
    svg += picture_circle(legend_x + 11, y, 3.5, "#ffffff", {{"stroke", INK}, {"stroke-width", "1.5"}}) +
           legend_text(legend_x, y, "first arrival, t = its time", 10);
    y += 18;
    svg += picture_circle(legend_x + 11, y, 5.5, START) + legend_text(legend_x, y, "the start (time 0)", 10);
    y += 18;
    svg += picture_circle(legend_x + 11, y, 3, INK) + legend_text(legend_x, y, "a point, its number above", 10);
    y += 26;
    svg += picture_text(legend_x, y, 9, Anchor::start, "least total, the sum of all");
    svg += picture_text(legend_x, y + 12, 9, Anchor::start, "first-arrival times:");
    svg += picture_text(legend_x, y + 24, 9, Anchor::start, total);
    // The end of the document closes the root opened by picture_start, so nothing may be appended
    // after it.
    return svg + svg_document_end();
}

}  // namespace kit
