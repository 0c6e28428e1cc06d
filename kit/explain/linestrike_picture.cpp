// linestrike's picture: the rectangles in their remover's colour and the lines across them.
#include <algorithm>
#include <cstdint>

#include "layout.h"
#include "linestrike_explain.h"
#include "picture_parts.h"
#include "words.h"

namespace {

const char* const NEVER_REMOVED = "#9e9e9e";

// Line colours; grey and the highlight red are left out, so no line looks "never removed".
const char* const LINE_COLOURS[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd", "#8c564b", "#e377c2",
                                    "#bcbd22", "#17becf", "#393b79", "#637939", "#8c6d31", "#7b4173"};
constexpr size_t LINE_COLOUR_COUNT = sizeof LINE_COLOURS / sizeof LINE_COLOURS[0];

std::string colour_of(size_t j) { return LINE_COLOURS[j % LINE_COLOUR_COUNT]; }

const SvgAttr DASHED{"stroke-dasharray", "6 4"};

}  // namespace

std::string linestrike_picture(const LinestrikeCase& c, const std::vector<LineStrike>& strikes) {
    const size_t n = c.rects.size(), m = c.lines.size();
    // remover[r]: the line that removed rectangle r, or m when none did.
    std::vector<size_t> remover(n, m);
    for (size_t j = 0; j < strikes.size() && j < m; ++j)
        for (size_t r : strikes[j].removed)
            if (r < n) remover[r] = j;

    // Each axis scaled from the least to the greatest value on it, rectangle corners and lines alike.
    int64_t x_lo = INT64_MAX, x_hi = INT64_MIN, y_lo = INT64_MAX, y_hi = INT64_MIN;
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
    for (const LinestrikeLine& s : c.lines) take(s.coord, s.axis != 0 ? x_lo : y_lo, s.axis != 0 ? x_hi : y_hi);
    const bool has_x = x_lo <= x_hi, has_y = y_lo <= y_hi;

    const double left = 96, right = 684, top = 66, bottom = 654, pad = 14, legend_x = 762;
    const Scale across = has_x ? Scale{static_cast<double>(x_lo), static_cast<double>(x_hi), left + pad, right - pad,
                                       (left + right) / 2}
                               : Scale{0, 0, 0, 0, (left + right) / 2};
    const Scale up = has_y ? Scale{static_cast<double>(y_lo), static_cast<double>(y_hi), bottom - pad, top + pad,
                                   (top + bottom) / 2}
                           : Scale{0, 0, 0, 0, (top + bottom) / 2};
    auto px = [&](int64_t v) { return scale_at(across, static_cast<double>(v)); };
    auto py = [&](int64_t v) { return scale_at(up, static_cast<double>(v)); };

    const std::string counts = counted(n, "rectangle", "rectangles") + ", " + counted(m, "line", "lines");
    std::string svg = picture_start("linestrike: " + counts);
    svg += picture_text(12, 24, 15, Anchor::start, "linestrike: " + counts, {{"font-weight", "bold"}});
    svg += picture_text(12, 42, 10, Anchor::start,
                        "each line in turn removes every rectangle still present that it meets; a rectangle takes its "
                        "remover's colour");
    svg += svg_element("rect", {svg_number("x", left), svg_number("y", top), svg_number("width", right - left),
                                svg_number("height", bottom - top), {"fill", "none"}, {"stroke", FAINT},
                                {"stroke-width", "1"}});

    // Axes in the input's own values: the least and the greatest of each.
    if (has_x) {
        std::vector<TickLabel> ends{{px(x_lo), std::to_string(x_lo)}};
        if (x_hi != x_lo) ends.push_back({px(x_hi), std::to_string(x_hi)});
        svg += x_tick_labels(ends, {}, bottom + 16, 10, bottom, bottom + 4);
    } else {
        svg += picture_text((left + right) / 2, bottom + 16, 10, Anchor::middle, "(no x values)");
    }
    svg += picture_text((left + right) / 2, bottom + 34, 11, Anchor::middle, "x");
    if (has_y) {
        std::vector<TickLabel> ends{{py(y_lo), std::to_string(y_lo)}};
        if (y_hi != y_lo) ends.push_back({py(y_hi), std::to_string(y_hi)});
        svg += y_tick_labels(ends, {}, left - 7, 10, left - 4, left);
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
                          {{"id", "rect-" + std::to_string(r + 1)}, svg_number("x", xa), svg_number("y", ya),
                           svg_number("width", xb - xa), svg_number("height", yb - ya), {"fill", colour},
                           {"fill-opacity", "0.22"}, {"stroke", colour}, {"stroke-width", "1.5"}},
                          tip);
    }
    for (size_t r = 0; r < n; ++r) {
        const LinestrikeRect& q = c.rects[r];
        const double xa = px(std::min(q.x1, q.x2)), ya = py(std::max(q.y1, q.y2));
        svg += picture_text(xa + 3, ya + 10, 9, Anchor::start,
                            "R" + std::to_string(r + 1) + " (" + std::to_string(q.weight) + ")");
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
        SvgAttrs attrs{{"id", "line-" + std::to_string(j + 1)}, svg_number("x1", x1), svg_number("y1", y1),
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
