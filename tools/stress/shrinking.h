// Shrinking a failure: smaller inputs, each run and judged like the test, kept while the solution fails on
// them the same way (the same verdict; for a crash the same signal or exit status), within --shrink-time.
#pragma once
#include <string>
#include <vector>

#include "stress.h"

namespace stress {

// "1 case, 2 items"
std::string describe_size(const InputSize& z);

// Index of the case that answer token `token` belongs to, by each case's answer lines; past the last answer
// (or none differing), the last case.
size_t case_of_token(const std::vector<size_t>& lines, size_t token);

// The verdict of o, with a memory limit confirmed once (shrinking compares the verdicts judge gives).
kit::Verdict confirmed(const Settings& s, const Outcome& o);

struct Shrunk {
    Outcome best;         // the smallest input that failed the same way; first itself when none did
    std::string summary;  // what the shrinking did, and the verdict of the shrunk input: lines ending in '\n'
};

// first.input (parsed as original) shrunk, the shrunk input run again as a failure is confirmed; stops early
// for a signal. A flaky first (first.repeats) is not shrunk.
Shrunk shrink_failure(const Settings& s, const Outcome& first, const ParsedInput& original);

}  // namespace stress
