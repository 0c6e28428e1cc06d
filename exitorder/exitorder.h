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

// Program-wide handles; main binds them to the process's streams, tests and fuzzers to memory.
extern FILE* in_stream;
extern FILE* out_stream;
extern FILE* err_stream;

// Reads every case from in_stream and writes the answers to out_stream.
// Returns 0, or 1 after one error line on err_stream (answers of complete cases are flushed).
int exitorder_run();
