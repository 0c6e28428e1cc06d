// linestrike explained: what each line removes by direct geometry (problems/linestrike_brute.h), never our
// program's cover trees, as a trace, and the rectangles and lines as a picture. Cases as the validator gives them.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "explanation.h"
#include "linestrike_brute.h"
#include "linestrike_case.h"

namespace kit {

// Largest cases traced and drawn: every line scans every rectangle.
constexpr long long LINESTRIKE_TRACE_WORK = 100000000;  // rectangles times lines
constexpr size_t LINESTRIKE_PICTURE_ITEMS = 100;        // rectangles and lines together

// Case case_no (1-based, for the headings) traced and, when picture, drawn; refused (status 1) above the
// limits. solution_answers: what a solution wrote for this case, one per line, noted beside ours. O(n m) time.
Explanation linestrike_explain(const linestrike::LinestrikeCase& c, size_t case_no, bool picture,
                               const std::vector<std::string>* solution_answers = nullptr);

// The trace from the strikes of c (linestrike_strikes): each rectangle's corners as given and the ranges they
// span, then each line with the rectangles it removes (numbers and weights), those it meets that were already
// gone, and its answer. A rectangle's line is a step lighting it; a line's lights that line and the rectangles
// it removes. O(n + m).
Explanation linestrike_trace(const linestrike::LinestrikeCase& c, const std::vector<linestrike::LineStrike>& strikes,
                             size_t case_no, const std::vector<std::string>* solution_answers);

// The rectangles outlined (linestrike_rect_id), numbered, weight shown, each coloured by the line that removed
// it; the lines across the picture (linestrike_line_id), numbered in input order, dashed when they removed nothing.
// The whole SVG document; O((n + m) log(n + m)).
std::string linestrike_picture(const linestrike::LinestrikeCase& c, const std::vector<linestrike::LineStrike>& strikes);

// The ids of rectangle r's outline and line j's stroke, both numbered from 1 in input order: "rect-R", "line-J".
inline std::string linestrike_rect_id(size_t r) {
    return "rect-" + std::to_string(r);
}
inline std::string linestrike_line_id(size_t j) {
    return "line-" + std::to_string(j);
}

}  // namespace kit
