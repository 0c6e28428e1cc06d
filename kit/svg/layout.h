// Pure layout arithmetic of the pictures: value-to-pixel scales, round tick values, labels pushed apart so that
// they do not overlap, and the estimated width of a text. No drawing here, so each can be checked by a table.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "number_text.h"

namespace kit {

// The values lo..hi onto the pixels from..to, linearly; to may lie below from (an axis growing upward). When
// lo == hi there is nothing to stretch and every value goes to `single`.
struct Scale {
    double lo = 0;
    double hi = 0;
    double from = 0;
    double to = 0;
    double single = 0;
};
double scale_at(const Scale& s, double v);

// An axis that leaves out the long empty stretches between values far apart, so that a few far values do not
// squeeze the rest into a few pixels: pieces in increasing value, each a Scale over one run of values, a break
// of break_px between neighbours on the pixel line.
struct BrokenScale {
    std::vector<Scale> pieces;
    double break_px = 0;
};

// values (any order, repeats allowed) onto from..to. Of the stretches between neighbouring values, the b
// longest are cut out for the greatest b <= max_breaks whose shortest cut is above ratio times all the
// stretches kept together (never when nothing would be kept). The pieces of nonzero span share what the
// breaks leave, half in proportion to their span and half alike, so a short run far away still shows; a
// single value takes no room. Without a cut: the one Scale from the least to the greatest value (`single` the
// middle). No values: one empty piece. O(v log v).
BrokenScale broken_scale(std::vector<double> values, double from, double to, double break_px, int max_breaks, double ratio);

// The pixel of v: by the piece that holds it; between two pieces, across the break between them in proportion;
// beyond the ends, by the end piece. O(pieces).
double broken_at(const BrokenScale& s, double v);

// The multiples of a round step strictly between 0 and hi, for the least step of 1, 2, 5, 10, 20, 50, ...
// that makes at most `most` whole steps of 0..hi (none when hi <= 1 or most < 1). With halves (hi a doubled
// value) the steps are 1, 2, 4, 10, 20, 40, ..., that is 0.5, 1, 2, 5, 10, 20, ... of the real value.
// O(most + digits of hi).
std::vector<Wide> round_ticks(Wide hi, int most, bool halves);

// Label positions (in increasing order) moved apart to at least `gap` and kept within lo..hi (lo <= hi), in
// their order: each is pushed past the one before it, then back from hi; when they cannot all fit they are
// spread evenly over lo..hi instead. O(n).
std::vector<double> spread(std::vector<double> positions, double gap, double lo, double hi);

// Whether the stretch left..right overlaps none of the stretches already taken (open at their ends). O(taken).
bool clear_of(const std::vector<std::pair<double, double>>& taken, double left, double right);

// A label's box in pixels, x0 <= x1 and y0 <= y1.
struct LabelBox {
    double x0, y0, x1, y1;
};

// Whether box b overlaps none of the boxes taken (touching edges do not overlap). O(taken).
bool box_clear(const std::vector<LabelBox>& taken, const LabelBox& b);

// Where a text's anchor point lies on its box.
enum class Anchor { start, middle, end };

// Estimated advance of text s at font size `size`, in pixels: at least what a sans-serif face such as DejaVu
// Sans (librsvg's usual fallback) or Arial gives digits, signs, punctuation and lower-case words, so that a box
// kept inside the picture by this estimate stays inside when rendered. O(length).
double text_width(const std::string& s, double size);

// Left edge of a text's box of width w anchored at x.
double text_left(double x, Anchor anchor, double w);

}  // namespace kit
