// The trace of a sweeptour case, and the entry that adds its picture.
#include "number_text.h"
#include "sweeptour_explain.h"
#include "words.h"

using sweeptour::SweeptourCase;
using sweeptour::SweeptourVisit;
using sweeptour::SweeptourWalk;
using sweeptour::sweeptour_walk;

namespace kit {

// Each turn is compared with the last one kept, so the first of a run stays, with the time the
// walk got there. Positions 5, 5, 2, 2, 5 give 5, 2, 5: a later return to a place is kept.
std::vector<SweeptourVisit> sweeptour_turns(const SweeptourWalk& walk) {
    std::vector<SweeptourVisit> turns;
    for (const SweeptourVisit& v : walk.turns)
        if (turns.empty() || v.position != turns.back().position) turns.push_back(v);
    return turns;
}

Explanation sweeptour_trace(const SweeptourCase& c, const SweeptourWalk& walk, size_t case_no,
                            const std::vector<std::string>* solution_answers) {
    Explanation e;
    // Reads the first visit for the start's position, so walk.visits must not be empty.
    add_trace_line(e, "sweeptour, case " + std::to_string(case_no) + ": n = " + std::to_string(c.gaps.size() + 1) +
                          ", start at point " + std::to_string(c.start) + " (position " +
                          wide_text(walk.visits.front().position) + ")");
    add_trace_line(e, "first arrivals in order (point, position, time):");
    for (const SweeptourVisit& v : walk.visits) {
        const size_t p = static_cast<size_t>(v.point);
        // Time 0 alone does not mark the start: points that share its position are reached at time
        // 0 too, so the point number is compared as well.
        add_trace_line(e,
                       "  " + padded("point " + std::to_string(v.point), 11) + padded("at " + wide_text(v.position), 24) +
                           "t = " + wide_text(v.time) + (v.time == 0 && v.point == c.start ? " (the start)" : ""),
                       {sweeptour_point_id(p), sweeptour_arrival_id(p)});
    }
    std::string turns;
    for (const SweeptourVisit& v : sweeptour_turns(walk))
        turns += (turns.empty() ? "" : ", ") + std::string("point ") + std::to_string(v.point) + " at " +
                 wide_text(v.position) + " (t = " + wide_text(v.time) + ")";
    add_trace_line(e, "turning points: " + turns, {SWEEPTOUR_WALK_ID});
    std::string total = "total: " + std::to_string(walk.answer);
    if (walk.total != walk.answer) total += " (the least total, " + wide_text(walk.total) + ", is above the cap)";
    add_trace_line(e, total + solution_note(solution_answers, 0));
    return e;
}

Explanation sweeptour_explain(const SweeptourCase& c, size_t case_no, bool picture,
                              const std::vector<std::string>* solution_answers) {
    const size_t n = c.gaps.size() + 1;
    // Checked before the walk is computed, so a refused case does not cost its quadratic time.
    // With a picture 104 points pass and 105 are refused; a trace alone has no limit here.
    if (picture && n > SWEEPTOUR_PICTURE_POINTS)
        return explanation_refused(too_big(case_no, n, "points", SWEEPTOUR_PICTURE_POINTS, "pictures are drawn"));
    const SweeptourWalk walk = sweeptour_walk(c.start, c.gaps);
    Explanation e = sweeptour_trace(c, walk, case_no, solution_answers);
    // Trace and picture are made from the same walk, so that the ids named in the trace lines
    // match the marks in the drawing.
    if (picture) e.svg = sweeptour_picture(c, walk);
    return e;
}

}  // namespace kit
