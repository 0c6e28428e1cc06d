// Which lines of the unmutated source valid inputs reach: the source built once with --coverage (at -O0, beside
// the plain build, not cached) and run over valid inputs, gcov's line counts read back. A survivor on a line no
// run reached can be killed by no input of those kinds; strength counts such survivors apart from its score and
// searches none of them. A line is unreached only where gcov counts code on it and none of it ran: a line with
// no code of its own (a declaration, an array's size) counts as reached.
#pragma once
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "mutants.h"
#include "problem.h"

namespace kit {

struct Reach {
    bool measured = false;        // false: no figure (why says why), and every line counts as reached
    std::string why;
    std::set<size_t> unreached;   // 1-based lines of the source with code that no run reached
    size_t inputs = 0;            // the valid inputs run
    bool reached(size_t line) const { return !measured || unreached.count(line) == 0; }
};

// Inputs drawn beside a set's tests for the measure: the first rounds of the search's order (search_draw; no max
// ones) for a few seeds, so that a kind the set lacks still counts.
inline constexpr uint64_t REACH_SEEDS = 4;
inline constexpr uint64_t REACH_ROUNDS = 4;

// The lines subject's text reaches over the valid ones of test_inputs (files; one the problem's validator refuses
// is left out) and the draws above, jobs runs at a time. Deterministic: every run ends by itself (a run that is
// ended by the time limit, or fails to start, leaves the measure unmeasured rather than partial). Cost: one
// compile at -O0, one run per input at -O0, one gcov.
Reach reached_lines(const Subject& subject, const Problem& problem, const std::vector<std::string>& test_inputs,
                    size_t jobs);

}  // namespace kit
