// sweeptour explained: a least-cost walk from the interval programme that keeps its choices
// (problems/sweeptour_walk.h), never our program's recursion, as a trace and as a picture of the walk.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "explanation.h"
#include "sweeptour_case.h"
#include "sweeptour_walk.h"

namespace kit {

// Every case is traced (n <= 104); this many points are drawn.
constexpr size_t SWEEPTOUR_PICTURE_POINTS = 104;

// Case case_no (1-based, for the headings) traced and, when picture, drawn; refused (status 1) above the
// picture limit. solution_answers: what a solution wrote for this case, noted beside our total. O(n^2) time.
Explanation sweeptour_explain(const sweeptour::SweeptourCase& c, size_t case_no, bool picture,
                              const std::vector<std::string>* solution_answers = nullptr);

// The walk's turning points (where it starts, each turn, where it ends) without those where it has not moved
// since the one before: the walk steps onto points that share its position at no distance, and such a step
// counts as a move in the walk but is no turn a reader can see. O(n).
std::vector<sweeptour::SweeptourVisit> sweeptour_turns(const sweeptour::SweeptourWalk& walk);

// The trace of the walk of c: the points in the order they are first reached with positions and times, the
// turning points, and the total (or the cap, with the exact least total beside it). A first arrival's line is
// a step lighting the point and its arrival mark; the turning points' line lights the walk. O(n).
Explanation sweeptour_trace(const sweeptour::SweeptourCase& c, const sweeptour::SweeptourWalk& walk, size_t case_no,
                            const std::vector<std::string>* solution_answers);

// The points on a horizontal axis to scale (sweeptour_point_id), the walk as a path going down in time
// (SWEEPTOUR_WALK_ID), each first arrival marked (sweeptour_arrival_id) with its time. The whole SVG document;
// O(n^2) for the labels.
std::string sweeptour_picture(const sweeptour::SweeptourCase& c, const sweeptour::SweeptourWalk& walk);

// The ids of point p's mark on the axis and of its first arrival's mark (p from 1): "point-P", "arrival-P";
// and of the walk's path.
inline std::string sweeptour_point_id(size_t p) {
    return "point-" + std::to_string(p);
}
inline std::string sweeptour_arrival_id(size_t p) {
    return "arrival-" + std::to_string(p);
}
inline constexpr const char* SWEEPTOUR_WALK_ID = "walk";

}  // namespace kit
