/*
 * Builds pieces of SVG text and returns each as a string, so that a picture is made by joining
 * them in painting order, beginning with picture_start. The two text functions estimate a label's
 * width with text_width, shrink and shift the label to fit the picture, and only then write it;
 * lines, circles and polylines are written at the coordinates given. The tick label functions rest
 * on picture_line and picture_text and keep a local list of occupied intervals to decide which
 * labels are drawn. Nothing is kept from one call to the next.
 */
#include "picture_parts.h"

#include <algorithm>

namespace kit {

namespace {

constexpr double WIDTH = PICTURE_WIDTH;
constexpr double HEIGHT = PICTURE_HEIGHT;

const char* anchor_name(Anchor a) { return a == Anchor::middle ? "middle" : a == Anchor::end ? "end" : "start"; }

}  // namespace

std::string picture_start(const std::string& title) {
    return svg_document_start(PICTURE_WIDTH, PICTURE_HEIGHT, title, {{"font-family", "sans-serif"}}) +
           svg_element("rect", {{"x", "0"},
                                {"y", "0"},
                                {"width", std::to_string(PICTURE_WIDTH)},
                                {"height", std::to_string(PICTURE_HEIGHT)},
                                {"fill", "#ffffff"}});
}

std::string picture_text(double x, double y, double size, Anchor anchor, const std::string& s, const SvgAttrs& attrs) {
    // At most 956 px (960 less 2 at each side) may be filled. A text estimated at 1912 px in size
    // 10 gets size 5; the width is then measured again, because the placing below needs the final
    // one.
    if (text_width(s, size) > WIDTH - 4) size *= (WIDTH - 4) / text_width(s, size);
    const double w = text_width(s, size);
    const double left = text_left(x, anchor, w);
    // Moving x moves the box by the same amount whatever the anchor: a left edge at -10 adds 12 to
    // x and lands on 2. After the shrinking, at most one side can stick out, so one correction is
    // enough.
    if (left < 2) x += 2 - left;
    else if (left + w > WIDTH - 2) x -= left + w - (WIDTH - 2);
    // y is the baseline, so a whole font size is kept free above it and 3 px below. std::clamp
    // needs its bounds in order, which holds for sizes up to 715.
    y = std::clamp(y, size + 2, HEIGHT - 3);
    SvgAttrs all{svg_number("x", x), svg_number("y", y), svg_number("font-size", size)};
    if (anchor != Anchor::start) all.push_back({"text-anchor", anchor_name(anchor)});
    all.insert(all.end(), attrs.begin(), attrs.end());
    // The default is added only when attrs bring no fill, since an XML element may not carry the
    // same attribute twice.
    if (std::none_of(attrs.begin(), attrs.end(), [](const SvgAttr& a) { return a.name == "fill"; }))
        all.push_back({"fill", INK});
    return svg_element("text", all, s);
}

std::string picture_text_upward(double x, double y, double size, const std::string& s, const SvgAttrs& attrs) {
    // The text runs along the height here, so its length is measured against 716 px instead of the
    // width.
    if (text_width(s, size) > HEIGHT - 4) size *= (HEIGHT - 4) / text_width(s, size);
    const double w = text_width(s, size);
    // The text starts at y and ends at y - w. With w = 100 and y = 50, y becomes 102 and the text
    // ends at 2.
    y = std::clamp(y, w + 2, HEIGHT - 2);
    x = std::clamp(x, size + 2, WIDTH - 2);
    // The rotation centre must be the same point as x and y, after clamping; any other centre
    // would swing the text away from its place.
    SvgAttrs all{svg_number("x", x), svg_number("y", y), svg_number("font-size", size),
                 {"transform", "rotate(-90 " + fixed2_text(x) + " " + fixed2_text(y) + ")"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    if (std::none_of(attrs.begin(), attrs.end(), [](const SvgAttr& a) { return a.name == "fill"; }))
        all.push_back({"fill", INK});
    return svg_element("text", all, s);
}

std::string picture_line(double x1, double y1, double x2, double y2, const std::string& stroke, double width,
                         const SvgAttrs& attrs) {
    SvgAttrs all{svg_number("x1", x1), svg_number("y1", y1), svg_number("x2", x2), svg_number("y2", y2),
                 {"stroke", stroke}, svg_number("stroke-width", width)};
    all.insert(all.end(), attrs.begin(), attrs.end());
    return svg_element("line", all);
}

std::string picture_circle(double cx, double cy, double r, const std::string& fill, const SvgAttrs& attrs,
                           const std::string& tooltip) {
    // attrs must not hold cx, cy, r or fill, which are appended below: a repeated name would make
    // the XML invalid.
    SvgAttrs all = attrs;
    for (SvgAttr a : {svg_number("cx", cx), svg_number("cy", cy), svg_number("r", r), SvgAttr{"fill", fill}}) all.push_back(a);
    return tooltip.empty() ? svg_element("circle", all) : svg_titled("circle", all, tooltip);
}

std::string picture_polyline(const std::vector<std::pair<double, double>>& points, const std::string& stroke, double width,
                             const SvgAttrs& attrs, const std::string& tooltip) {
    std::string pts;
    for (const auto& [x, y] : points) pts += (pts.empty() ? "" : " ") + fixed2_text(x) + "," + fixed2_text(y);
    SvgAttrs all = attrs;
    // Without fill "none" SVG would fill the area enclosed by the path in black.
    for (SvgAttr a : {SvgAttr{"points", pts}, SvgAttr{"fill", "none"}, SvgAttr{"stroke", stroke}, svg_number("stroke-width", width),
                      SvgAttr{"stroke-linejoin", "round"}, SvgAttr{"stroke-linecap", "round"}})
        all.push_back(a);
    return svg_titled("polyline", all, tooltip);
}

std::string x_tick_labels(const std::vector<TickLabel>& ends, const std::vector<TickLabel>& between, double y, double size,
                          double tick_top, double tick_bottom) {
    std::string out;
    std::vector<std::pair<double, double>> taken;
    // The interval a label occupies, with 4 px of air at each side: left = 100 and w = 20 give 96
    // to 124.
    auto box = [&](const TickLabel& t) {
        const double w = text_width(t.text, size), left = text_left(t.at, t.anchor, w);
        return std::pair{left - 4, left + w + 4};
    };
    auto put = [&](const TickLabel& t) {
        taken.push_back(box(t));
        out += picture_line(t.at, tick_top, t.at, tick_bottom, INK, 1);
        out += picture_text(t.at, y, size, t.anchor, t.text);
    };
    for (const TickLabel& t : ends) put(t);
    // The ends have claimed their room by now. The rest are taken in the order given, so of two
    // that crowd each other the earlier one stays.
    for (const TickLabel& t : between)
        if (clear_of(taken, box(t).first, box(t).second)) put(t);
    return out;
}

std::string y_tick_labels(const std::vector<TickLabel>& ends, const std::vector<TickLabel>& between, double x, double size,
                          double tick_left, double tick_right) {
    std::string out;
    std::vector<std::pair<double, double>> taken;
    auto put = [&](const TickLabel& t) {
        // Half the font size and 2 px more to each side: size 9 at 100 occupies 93.5 to 106.5. The
        // test below must use the same interval.
        taken.push_back({t.at - size / 2 - 2, t.at + size / 2 + 2});
        out += picture_line(tick_left, t.at, tick_right, t.at, INK, 1);
        // The baseline is put 0.35 of the size below the tick so that the digits look centred on
        // it: 103.5 for a tick at 100 in size 10.
        out += picture_text(x, t.at + size * 0.35, size, Anchor::end, t.text);
    };
    for (const TickLabel& t : ends) put(t);
    for (const TickLabel& t : between)
        if (clear_of(taken, t.at - size / 2 - 2, t.at + size / 2 + 2)) put(t);
    return out;
}

std::string legend_text(double x, double y, const std::string& s, double size) {
    // 26 is the swatch's 22 px and a gap of 4; y is the middle of the row, as for the tick labels.
    return picture_text(x + 26, y + size * 0.35, size, Anchor::start, s);
}

}  // namespace kit
