// linestrike's picture: the rectangles in their remover's colour and the lines across them.
#include <algorithm>
#include <cstdint>

#include "layout.h"
#include "linestrike_explain.h"
#include "picture_parts.h"
#include "words.h"

using linestrike::LineStrike;
using linestrike::LinestrikeCase;
using linestrike::LinestrikeLine;
using linestrike::LinestrikeRect;

namespace kit {

namespace {

const char* const NEVER_REMOVED = "#9e9e9e";

// Line colours; grey and the highlight red are left out, so no line looks "never removed".
const char* const LINE_COLOURS[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd", "#8c564b", "#e377c2",
                                    "#bcbd22", "#17becf", "#393b79", "#637939", "#8c6d31", "#7b4173"};
constexpr size_t LINE_COLOUR_COUNT = sizeof LINE_COLOURS / sizeof LINE_COLOURS[0];

std::string colour_of(size_t j) { return LINE_COLOURS[j % LINE_COLOUR_COUNT]; }

const SvgAttr DASHED{"stroke-dasharray", "6 4"};

// A cut in an axis: its width, how many, and how much longer than all the kept stretches together an empty
// stretch must be to be cut out.
constexpr double BREAK_PX = 18;
constexpr int MOST_BREAKS = 3;
constexpr double BREAK_RATIO = 6;
const char* const BREAK_SHADE = "#eeeeee";

}  // namespace

std::string linestrike_picture(const LinestrikeCase& c, const std::vector<LineStrike>& strikes) {
    const size_t n = c.rects.size(), m = c.lines.size();
    // remover[r]: the line that removed rectangle r, or m when none did.
    std::vector<size_t> remover(n, m);
    for (size_t j = 0; j < strikes.size() && j < m; ++j)
        for (size_t r : strikes[j].removed)
            if (r < n) remover[r] = j;

    // Each axis from the least to the greatest value on it, rectangle corners and lines alike; a long empty
    // stretch between far values is cut out, so that one far line or rectangle leaves the rest their room.
    std::vector<double> x_values, y_values;
    for (const LinestrikeRect& r : c.rects) {
        x_values.insert(x_values.end(), {static_cast<double>(r.x1), static_cast<double>(r.x2)});
        y_values.insert(y_values.end(), {static_cast<double>(r.y1), static_cast<double>(r.y2)});
    }
    for (const LinestrikeLine& s : c.lines) (s.axis != 0 ? x_values : y_values).push_back(s.coord);
    const bool has_x = !x_values.empty(), has_y = !y_values.empty();

    const double left = 96, right = 684, top = 66, bottom = 654, pad = 14, legend_x = 762;
    const BrokenScale across = broken_scale(x_values, left + pad, right - pad, BREAK_PX, MOST_BREAKS, BREAK_RATIO);
    const BrokenScale up = broken_scale(y_values, bottom - pad, top + pad, BREAK_PX, MOST_BREAKS, BREAK_RATIO);
    auto px = [&](int64_t v) { return broken_at(across, static_cast<double>(v)); };
    auto py = [&](int64_t v) { return broken_at(up, static_cast<double>(v)); };
    auto value_text = [](double v) { return std::to_string(static_cast<int64_t>(v)); };

    const std::string counts = counted(n, "rectangle", "rectangles") + ", " + counted(m, "line", "lines");
    std::string svg = picture_start("linestrike: " + counts);
    svg += picture_text(12, 24, 15, Anchor::start, "linestrike: " + counts, {{"font-weight", "bold"}});
    svg += picture_text(12, 42, 10, Anchor::start,
                        "each line in turn removes every rectangle still present that it meets; a rectangle takes its "
                        "remover's colour");
    svg += svg_element("rect", {svg_number("x", left), svg_number("y", top), svg_number("width", right - left),
                                svg_number("height", bottom - top), {"fill", "none"}, {"stroke", FAINT},
                                {"stroke-width", "1"}});

    // Where an axis is cut: a shaded band across the plot and a pair of slashes on the frame.
    for (size_t k = 1; k < across.pieces.size(); ++k) {
        const double a = across.pieces[k - 1].to, b = across.pieces[k].from;
        svg += svg_element("rect", {{"id", "x-break-" + std::to_string(k)}, svg_number("x", a), svg_number("y", top),
                                    svg_number("width", b - a), svg_number("height", bottom - top), {"fill", BREAK_SHADE}});
        for (double x : {a, b}) svg += picture_line(x - 3, bottom + 5, x + 3, bottom - 5, INK, 1);
    }
    for (size_t k = 1; k < up.pieces.size(); ++k) {
        const double a = up.pieces[k].from, b = up.pieces[k - 1].to;  // upward: the greater values higher
        svg += svg_element("rect", {{"id", "y-break-" + std::to_string(k)}, svg_number("x", left), svg_number("y", a),
                                    svg_number("width", right - left), svg_number("height", b - a), {"fill", BREAK_SHADE}});
        for (double y : {a, b}) svg += picture_line(left - 5, y + 3, left + 5, y - 3, INK, 1);
    }

    // Axes in the input's own values: the least and the greatest of each, and of each piece of a cut axis
    // where they do not crowd.
    auto piece_ends = [&](const BrokenScale& s, auto at, std::vector<TickLabel>& ends, std::vector<TickLabel>& between) {
        const size_t last = s.pieces.size() - 1;
        // Beside a cut a label leans away from it, so that the values on both sides can show.
        const Anchor after_cut = last > 0 ? Anchor::start : Anchor::middle, before_cut = last > 0 ? Anchor::end : Anchor::middle;
        const Scale &first = s.pieces[0], &final = s.pieces[last];
        ends.push_back({at(first.lo), value_text(first.lo), first.lo == first.hi ? before_cut : Anchor::middle});
        if (final.hi != first.lo)
            ends.push_back({at(final.hi), value_text(final.hi), final.lo == final.hi ? after_cut : Anchor::middle});
        for (size_t k = 0; k < s.pieces.size(); ++k) {
            const Scale& p = s.pieces[k];
            if (k > 0 && (k < last || p.hi != p.lo)) between.push_back({at(p.lo), value_text(p.lo), after_cut});
            if (k < last && (k > 0 || p.hi != p.lo)) between.push_back({at(p.hi), value_text(p.hi), before_cut});
        }
    };
    if (has_x) {
        std::vector<TickLabel> ends, between;
        piece_ends(across, [&](double v) { return broken_at(across, v); }, ends, between);
        svg += x_tick_labels(ends, between, bottom + 16, 10, bottom, bottom + 4);
    } else {
        svg += picture_text((left + right) / 2, bottom + 16, 10, Anchor::middle, "(no x values)");
    }
    svg += picture_text((left + right) / 2, bottom + 34, 11, Anchor::middle, "x");
    if (has_y) {
        std::vector<TickLabel> ends, between;
        piece_ends(up, [&](double v) { return broken_at(up, v); }, ends, between);
        svg += y_tick_labels(ends, between, left - 7, 10, left - 4, left);
    } else {
        svg += picture_text(left - 7, (top + bottom) / 2, 10, Anchor::end, "(no y values)");
    }
    svg += picture_text(14, (top + bottom) / 2, 11, Anchor::start, "y");

    // Rectangles: filled by their remover's colour, at least 3 px across so that lines and points show.
    for (size_t r = 0; r < n; ++r) {
        const LinestrikeRect& q = c.rects[r];
        double xa = px(std::min(q.x1, q.x2)), xb = px(std::max(q.x1, q.x2));
        double ya = py(std::max(q.y1, q.y2)), yb = py(std::min(q.y1, q.y2));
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
        svg += svg_titled("rect",
                          {{"id", linestrike_rect_id(r + 1)}, svg_number("x", xa), svg_number("y", ya),
                           svg_number("width", xb - xa), svg_number("height", yb - ya), {"fill", colour},
                           {"fill-opacity", "0.22"}, {"stroke", colour}, {"stroke-width", "1.5"}},
                          tip);
    }
    // Each rectangle's number and weight at its top left corner, or a row or a few lower where that would
    // cover another label (rectangles can share a corner); failing that the number alone, or nothing (the
    // tooltip and the trace still name it). Never into the legend.
    std::vector<LabelBox> taken;
    for (size_t r = 0; r < n; ++r) {
        const LinestrikeRect& q = c.rects[r];
        const double xa = px(std::min(q.x1, q.x2)), ya = py(std::max(q.y1, q.y2));
        const std::string number = "R" + std::to_string(r + 1);
        bool placed = false;
        for (const std::string& label : {number + " (" + std::to_string(q.weight) + ")", number}) {
            const double w = text_width(label, 9);
            const double x = std::min(xa + 3, legend_x - 6 - w);
            for (int row = 0; row < 4 && !placed; ++row) {
                const double y = std::min(ya + 10 + 11 * row, bottom - 2);
                const LabelBox b{x, y - 9, x + w, y + 2};
                if (!box_clear(taken, b)) continue;
                taken.push_back(b);
                svg += picture_text(x, y, 9, Anchor::start, label, {{"id", "rect-label-" + std::to_string(r + 1)}});
                placed = true;
            }
        }
    }

    // Lines across the plot; the numbers of lines on one value share one label, pushed apart from the others.
    struct Group {
        int64_t value;
        std::string numbers;  // the first few
        size_t count;
    };
    std::vector<Group> verticals, horizontals;
    for (size_t j = 0; j < m; ++j) {
        const bool vertical = c.lines[j].axis != 0;
        const bool dead = j >= strikes.size() || strikes[j].removed.empty();
        const std::string tip = "line " + std::to_string(j + 1) + ": " + (vertical ? "x = " : "y = ") +
                                std::to_string(c.lines[j].coord) +
                                (dead ? ", removed nothing" : ", removed " + std::to_string(strikes[j].removed.size()));
        const double x1 = vertical ? px(c.lines[j].coord) : left, x2 = vertical ? x1 : right;
        const double y1 = vertical ? top : py(c.lines[j].coord), y2 = vertical ? bottom : y1;
        SvgAttrs attrs{{"id", linestrike_line_id(j + 1)}, svg_number("x1", x1), svg_number("y1", y1),
                       svg_number("x2", x2), svg_number("y2", y2), {"stroke", colour_of(j)}, {"stroke-width", "1.6"}};
        if (dead) attrs.push_back(DASHED);
        svg += svg_titled("line", attrs, tip);
        std::vector<Group>& groups = vertical ? verticals : horizontals;
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.value == c.lines[j].coord; });
        if (it == groups.end()) groups.push_back({c.lines[j].coord, "L" + std::to_string(j + 1), 1});
        else if (++it->count <= 4) it->numbers += "," + std::to_string(j + 1);
    }
    for (auto* groups : {&verticals, &horizontals})
        for (Group& g : *groups)
            if (g.count > 4) g.numbers += " +" + std::to_string(g.count - 4);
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
        xs = spread(xs, std::min(widest + 4, 40.0), left, right);
        for (size_t q = 0; q < verticals.size(); ++q)
            svg += picture_text(xs[q], top - 6, 9, Anchor::middle, verticals[q].numbers);
    }
    {
        // y grows upward, so the labels go from the bottom up.
        std::vector<double> ys;
        for (size_t q = horizontals.size(); q-- > 0;) ys.push_back(py(horizontals[q].value));
        ys = spread(ys, 10, top, bottom);
        for (size_t q = 0; q < horizontals.size(); ++q)
            svg += picture_text(right + 4, ys[horizontals.size() - 1 - q] + 3, 9, Anchor::start, horizontals[q].numbers);
    }

    double y = top + 6;
    svg += picture_text(legend_x, y, 11, Anchor::start, "legend", {{"font-weight", "bold"}});
    y += 18;
    svg += svg_element("rect", {svg_number("x", legend_x), svg_number("y", y - 6), {"width", "22"}, {"height", "12"},
                                {"fill", NEVER_REMOVED}, {"fill-opacity", "0.22"}, {"stroke", NEVER_REMOVED},
                                {"stroke-width", "1.5"}});
    svg += legend_text(legend_x, y, "grey: never removed", 9);
    y += 16;
    svg += picture_line(legend_x, y, legend_x + 22, y, INK, 1.6, {DASHED}) +
           legend_text(legend_x, y, "dashed: removed nothing", 9);
    y += 16;
    svg += picture_text(legend_x, y + 3, 9, Anchor::start, "Rk (w): rectangle k, of weight w");
    y += 14;
    svg += picture_text(legend_x, y + 3, 9, Anchor::start, "Lj: line j, in input order");
    y += 20;
    if (across.pieces.size() > 1 || up.pieces.size() > 1) {
        svg += svg_element("rect", {svg_number("x", legend_x), svg_number("y", y - 6), {"width", "22"}, {"height", "12"},
                                    {"fill", BREAK_SHADE}});
        svg += legend_text(legend_x, y, "axis cut: a long empty", 9);
        svg += picture_text(legend_x + 26, y + 15, 9, Anchor::start, "stretch left out");
        y += 32;
    }
    if (m > LINE_COLOUR_COUNT) {
        svg += picture_text(legend_x, y + 3, 9, Anchor::start,
                            "colours repeat every " + std::to_string(LINE_COLOUR_COUNT) + " lines");
        y += 16;
    }
    const size_t room = static_cast<size_t>((PICTURE_HEIGHT - 30 - y) / 13);
    const size_t listed = m <= room ? m : room - 1;
    for (size_t j = 0; j < listed; ++j) {
        const bool dead = j >= strikes.size() || strikes[j].removed.empty();
        svg += picture_line(legend_x, y, legend_x + 22, y, colour_of(j), 2, dead ? SvgAttrs{DASHED} : SvgAttrs{});
        const std::string what = "L" + std::to_string(j + 1) + (c.lines[j].axis != 0 ? " x = " : " y = ") +
                                 std::to_string(c.lines[j].coord) + ": removed " +
                                 std::to_string(j < strikes.size() ? strikes[j].removed.size() : 0);
        svg += legend_text(legend_x, y, what, 8);
        y += 13;
    }
    if (listed < m)
        svg += picture_text(legend_x, y + 3, 9, Anchor::start, "... and " + counted(m - listed, "more line", "more lines"));
    return svg + svg_document_end();
}

}  // namespace kit
