// sweeptour: the least sum of first-arrival times over n points on a line, from a start point.
#pragma once
#include <cstdint>
#include <cstdio>

#include "sweeptour_limits.h"

constexpr int64_t TOUR_INF = 9999999999999999;  // cost of an impossible move; answers are capped here
constexpr int64_t NOT_DONE = -1;                // memo entry not worked out yet

// Program-wide handles; main binds them to the process's streams, tests and fuzzers to memory.
extern FILE* in_stream;
extern FILE* out_stream;
extern FILE* err_stream;

// Reads every case from in_stream and writes one answer per case to out_stream.
// Returns 0, or 1 after one error line on err_stream (answers of complete cases are flushed).
int sweeptour_run();
