// exitorder: for each case, the label of the item that leaves the segment K-th.
#pragma once
#include <cstdint>
#include <cstdio>

#include "exitorder_limits.h"

struct Item {
    int32_t position;
    int32_t label;
};

struct ExitEvent {
    int32_t exit_key;  // distance to the end the item heads for
    int32_t label;
};

// Reads every case from `in` and writes the answers to `out` (main gives it the process's
// streams, tests and fuzzers streams in memory). Returns 0, or 1 after one error line on `err` (answers of
// complete cases are flushed).
int exitorder_run(FILE* in, FILE* out, FILE* err);
