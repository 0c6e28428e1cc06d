// sweeptour: the least sum of first-arrival times over n points on a line, from a start point.
#pragma once
#include <cstdint>
#include <cstdio>

#include "sweeptour_limits.h"

constexpr int64_t TOUR_INF = 9999999999999999;  // cost of an impossible move; answers are capped here
constexpr int64_t NOT_DONE = -1;                // memo entry not worked out yet

// Reads every case from `in` and writes one answer per case to `out` (main gives it the process's
// streams, tests and fuzzers streams in memory). Returns 0, or 1 after one error line on `err` (answers of
// complete cases are flushed).
int sweeptour_run(FILE* in, FILE* out, FILE* err);
