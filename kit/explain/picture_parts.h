// What the three pictures draw alike: their size, the document around them, texts kept inside the picture,
// the shapes in the attribute forms every picture uses, axis tick labels and legend rows.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "layout.h"
#include "svg_writer.h"

namespace kit {

// Picture size in pixels, the same for every picture (width and height attributes of the root).
constexpr int PICTURE_WIDTH = 960;
constexpr int PICTURE_HEIGHT = 720;

inline constexpr const char* INK = "#222222";
inline constexpr const char* FAINT = "#bbbbbb";

// The document up to its first drawing: root of the picture size in sans-serif, the title, a white ground.
std::string picture_start(const std::string& title);

// A text whose estimated box (text_width) is moved inside the picture, and made smaller when it is wider
// than the picture: no label is cut off at an edge. attrs come after x, y, size and anchor; the fill is INK
// unless attrs give one.
std::string picture_text(double x, double y, double size, Anchor anchor, const std::string& s, const SvgAttrs& attrs = {});

// A text reading upward from (x, y), the start of its baseline (rotated a quarter turn about that point):
// for labels packed side by side. Moved inside the picture as picture_text does; the glyphs lie left of x.
std::string picture_text_upward(double x, double y, double size, const std::string& s, const SvgAttrs& attrs = {});

std::string picture_line(double x1, double y1, double x2, double y2, const std::string& stroke, double width,
                         const SvgAttrs& attrs = {});
// attrs come first (an id, a stroke); a tooltip, when given, names the circle when pointed at.
std::string picture_circle(double cx, double cy, double r, const std::string& fill, const SvgAttrs& attrs = {},
                           const std::string& tooltip = "");
// An open path through points, round joins, always with a tooltip.
std::string picture_polyline(const std::vector<std::pair<double, double>>& points, const std::string& stroke, double width,
                             const SvgAttrs& attrs, const std::string& tooltip);

struct TickLabel {
    double at;  // pixel along the axis
    std::string text;
    Anchor anchor = Anchor::middle;  // of a label along a horizontal axis: beside a cut, away from it
};

// Tick marks and labels along a horizontal axis, labels centred at height y: the ends always, the ones
// between only where their boxes keep clear of those already placed. Ticks run from tick_top to tick_bottom.
std::string x_tick_labels(const std::vector<TickLabel>& ends, const std::vector<TickLabel>& between, double y, double size,
                          double tick_top, double tick_bottom);
// The same down a vertical axis: labels right-aligned at x, ticks from tick_left to tick_right.
std::string y_tick_labels(const std::vector<TickLabel>& ends, const std::vector<TickLabel>& between, double x, double size,
                          double tick_left, double tick_right);

// The words of one legend row at height y, after a swatch that the caller draws at x..x+22.
std::string legend_text(double x, double y, const std::string& s, double size = 9);

}  // namespace kit
