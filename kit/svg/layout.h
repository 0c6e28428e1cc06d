// Pure layout arithmetic of the pictures: value-to-pixel scales, round tick values, labels pushed apart so that
// they do not overlap, and the estimated width of a text. No drawing here, so each can be checked by a table.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "number_text.h"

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

// Where a text's anchor point lies on its box.
enum class Anchor { start, middle, end };

// Estimated advance of text s at font size `size`, in pixels: at least what a sans-serif face such as DejaVu
// Sans (librsvg's usual fallback) or Arial gives digits, signs, punctuation and lower-case words, so that a box
// kept inside the picture by this estimate stays inside when rendered. O(length).
double text_width(const std::string& s, double size);

// Left edge of a text's box of width w anchored at x.
double text_left(double x, Anchor anchor, double w);
