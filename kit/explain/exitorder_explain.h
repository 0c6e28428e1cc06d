// exitorder explained: the departures of the exit simulation (problems/exitorder_brute.h), never our program's
// algorithm, as a trace, and the items' paths as a space-time diagram. Cases must be valid (exitorder_validate).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "exitorder_brute.h"
#include "exitorder_case.h"
#include "explanation.h"

namespace kit {

// Largest cases traced and drawn: the simulation goes through up to N^2/4 meetings.
constexpr size_t EXITORDER_TRACE_ITEMS = 1000;
constexpr size_t EXITORDER_PICTURE_ITEMS = 50;

// Case case_no (1-based, for the headings) traced and, when picture, drawn; refused (status 1) above the
// limits. solution_answers: what a solution wrote for this case, noted beside our answer. O(N^2) time.
Explanation exitorder_explain(const exitorder::ExitorderCase& c, size_t case_no, bool picture,
                              const std::vector<std::string>* solution_answers = nullptr);

// The trace of a run of the simulation of c: every departure in the order it counts, with its time, end and
// label, the K-th marked, and the answer; each departure's line a step lighting its mark. O(N).
Explanation exitorder_trace(const exitorder::ExitorderCase& c, const exitorder::ExitorderRun& run, size_t case_no,
                            const std::vector<std::string>* solution_answers);

// The segment 0..L across and time downward: each item's path (id "item-I", I 1-based in input order) turning
// where it meets another, each departure marked with its rank and label (exitorder_departure_id), the
// K-th highlighted; a legend and axes in the input's own coordinates. The whole SVG document; O(N + turns).
std::string exitorder_picture(const exitorder::ExitorderCase& c, const exitorder::ExitorderRun& run);

// The id of the mark of the departure of that rank (1-based): "departure-D".
inline std::string exitorder_departure_id(size_t rank) {
    return "departure-" + std::to_string(rank);
}

}  // namespace kit
