// The trace of a linestrike case, and the entry that adds its picture.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "linestrike_explain.h"
#include "words.h"

using linestrike::LineStrike;
using linestrike::LinestrikeCase;
using linestrike::LinestrikeLine;
using linestrike::LinestrikeRect;
using linestrike::linestrike_strikes;

namespace kit {

namespace {

// Any nonzero axis means a vertical line, x = coord; zero means a horizontal one.
std::string line_name(const LinestrikeLine& line) {
    return std::string(line.axis != 0 ? "x = " : "y = ") + std::to_string(line.coord);
}

// rects holds indices from 0, printed from 1: {0, 2} gives "rectangle 1, rectangle 3". An empty
// list gives an empty string, so callers choose their own wording for that.
std::string rect_list(const LinestrikeCase& c, const std::vector<size_t>& rects, bool weights) {
    std::string s;
    for (size_t k : rects) {
        if (!s.empty()) s += ", ";
        s += "rectangle " + std::to_string(k + 1);
        if (weights) s += " (weight " + std::to_string(c.rects[k].weight) + ")";
    }
    return s;
}

// "x 2..6", and " (swapped)" when the input gives the greater corner first.
std::string range_text(const char* axis, int32_t first, int32_t second) {
    // first = 6, second = 2 gives "x 2..6 (swapped)"; equal values give "x 3..3" with no mark.
    return std::string(axis) + " " + std::to_string(std::min(first, second)) + ".." + std::to_string(std::max(first, second)) +
           (first > second ? " (swapped)" : "");
}

}  // namespace

// strikes must hold one entry for each line of c, in the same order, because strikes[j] is read
// unchecked beside c.lines[j].
Explanation linestrike_trace(const LinestrikeCase& c, const std::vector<LineStrike>& strikes, size_t case_no,
                             const std::vector<std::string>* solution_answers) {
    Explanation e;
    add_trace_line(e, "linestrike, case " + std::to_string(case_no) + ": " +
                          counted(c.rects.size(), "rectangle", "rectangles") + ", " +
                          counted(c.lines.size(), "line", "lines"));
    // The corners as the input gives them beside the ranges they span: a solution that takes x1..x2 as it
    // comes sees here where that goes wrong.
    if (!c.rects.empty()) add_trace_line(e, "rectangles, corners as given (x1 y1 x2 y2) -> the ranges they cover:");
    for (size_t k = 0; k < c.rects.size(); ++k) {
        const LinestrikeRect& r = c.rects[k];
        add_trace_line(e,
                       "  rectangle " + std::to_string(k + 1) + ": " + std::to_string(r.x1) + " " + std::to_string(r.y1) +
                           " " + std::to_string(r.x2) + " " + std::to_string(r.y2) + " -> " + range_text("x", r.x1, r.x2) +
                           ", " + range_text("y", r.y1, r.y2) + ", weight " + std::to_string(r.weight),
                       {linestrike_rect_id(k + 1)});
    }
    for (size_t j = 0; j < c.lines.size(); ++j) {
        const LineStrike& s = strikes[j];
        std::string line = "line " + std::to_string(j + 1) + " (" + line_name(c.lines[j]) + "): ";
        line += s.removed.empty() ? "removes nothing" : "removes " + rect_list(c, s.removed, true);
        // already_gone_count is the full number met, while already_gone may list fewer of them: a
        // count of 7 with 5 listed ends in "and 2 more".
        if (s.already_gone_count > 0) {
            line += "; meets " + rect_list(c, s.already_gone, false);
            if (s.already_gone_count > s.already_gone.size())
                line += " and " + std::to_string(s.already_gone_count - s.already_gone.size()) + " more";
            line += ", already removed";
        }
        // The line's own id goes in first, so a line that removes nothing is still a step.
        // Rectangles already gone are named in the text but not lit.
        std::vector<std::string> lit{linestrike_line_id(j + 1)};
        for (size_t k : s.removed) lit.push_back(linestrike_rect_id(k + 1));
        // Each line has its own answer, so the solution's answer j belongs to line j.
        add_trace_line(e, line + "; answer " + std::to_string(s.answer) + solution_note(solution_answers, j), std::move(lit));
    }
    return e;
}

Explanation linestrike_explain(const LinestrikeCase& c, size_t case_no, bool picture,
                               const std::vector<std::string>* solution_answers) {
    const size_t items = c.rects.size() + c.lines.size();
    // Widened before multiplying, so the product is not limited to the range of size_t. 20000
    // rectangles and 5000 lines make exactly 100000000, which is still accepted.
    const long long work = static_cast<long long>(c.rects.size()) * static_cast<long long>(c.lines.size());
    if (work > LINESTRIKE_TRACE_WORK)
        return explanation_refused("case " + std::to_string(case_no) + " has " +
                                   counted(c.rects.size(), "rectangle", "rectangles") + " and " +
                                   counted(c.lines.size(), "line", "lines") + "; traces are made up to " +
                                   std::to_string(LINESTRIKE_TRACE_WORK) + " rectangles times lines");
    // The picture is limited by the sum, not the product: 60 rectangles and 41 lines are only 2460
    // units of work but 101 items, so they are traced alone and refused with a picture.
    if (picture && items > LINESTRIKE_PICTURE_ITEMS)
        return explanation_refused(
            too_big(case_no, items, "rectangles and lines", LINESTRIKE_PICTURE_ITEMS, "pictures are drawn"));
    // Computed once, after both refusals, and passed to the trace and the picture so that they
    // show the same removals.
    const std::vector<LineStrike> strikes = linestrike_strikes(c);
    Explanation e = linestrike_trace(c, strikes, case_no, solution_answers);
    if (picture) e.svg = linestrike_picture(c, strikes);
    return e;
}

}  // namespace kit
