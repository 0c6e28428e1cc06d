// The trace of an exitorder case, and the entry that adds its picture.
#include <cstdint>

#include "exitorder_explain.h"
#include "number_text.h"
#include "words.h"

using exitorder::ExitDeparture;
using exitorder::ExitorderCase;
using exitorder::ExitorderRun;
using exitorder::exitorder_simulate;

namespace kit {

// Needs 1 <= K <= run.departures.size(): the answer is read straight from entry K - 1, with no
// check here. The departures are printed in the order the run holds them; nothing is sorted.
Explanation exitorder_trace(const ExitorderCase& c, const ExitorderRun& run, size_t case_no,
                            const std::vector<std::string>* solution_answers) {
    Explanation e;
    add_trace_line(e, "exitorder, case " + std::to_string(case_no) + ": N = " + std::to_string(c.positions.size()) +
                          ", L = " + std::to_string(c.length) + ", K = " + std::to_string(c.k));
    add_trace_line(e, "departures in the order they count (time, end, label):");
    for (size_t d = 0; d < run.departures.size(); ++d) {
        const ExitDeparture& x = run.departures[d];
        std::string line = "  " + padded(std::to_string(d + 1) + ".", 5) + padded("t = " + half_text(x.time2), 16) +
                           padded(x.at_right_end ? "right end (L)" : "left end (0)", 15) + "label " + std::to_string(x.label);
        // d counts from 0 and K from 1, so K = 3 marks the entry with d = 2, the same one the
        // answer line reads.
        if (static_cast<int64_t>(d + 1) == c.k) line += "   <- the K-th";
        add_trace_line(e, line, {exitorder_departure_id(d + 1)});
    }
    // A case has a single answer, so the solution's is looked up at index 0.
    add_trace_line(e, "answer: " + std::to_string(run.departures[static_cast<size_t>(c.k - 1)].label) +
                          solution_note(solution_answers, 0));
    return e;
}

Explanation exitorder_explain(const ExitorderCase& c, size_t case_no, bool picture,
                              const std::vector<std::string>* solution_answers) {
    const size_t n = c.positions.size();
    // Both limits are tested before the simulation, so a refused case costs nothing. A case of
    // exactly the limit is accepted, and one too big only for the picture gets no trace either.
    if (n > EXITORDER_TRACE_ITEMS)
        return explanation_refused(too_big(case_no, n, "items", EXITORDER_TRACE_ITEMS, "traces are made"));
    if (picture && n > EXITORDER_PICTURE_ITEMS)
        return explanation_refused(too_big(case_no, n, "items", EXITORDER_PICTURE_ITEMS, "pictures are drawn"));
    // The trace and the picture share this one run, so they can't disagree.
    const ExitorderRun run = exitorder_simulate(c.length, c.positions, c.labels);
    Explanation e = exitorder_trace(c, run, case_no, solution_answers);
    if (picture) e.svg = exitorder_picture(c, run);
    return e;
}

}  // namespace kit
