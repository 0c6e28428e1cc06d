// linestrike: weighted rectangles struck by axis-parallel lines; per line, the greatest weight it removed.
#pragma once
#include <cstdint>
#include <cstdio>

#include "linestrike_limits.h"

struct Rect {
    int32_t x1;  // after compression, ranks in xs / ys, with x1 <= x2 and y1 <= y2
    int32_t y1;
    int32_t x2;
    int32_t y2;
    int32_t weight;
};

struct Shot {
    int32_t coord;
    int32_t axis;  // nonzero: coord is an x value; 0: a y value
};

// Values one axis can collect in a case: both corners of every rectangle and every line.
constexpr int32_t MAX_AXIS_VALUES = 2 * MAX_RECTS + MAX_SHOTS;

// Program-wide handles; main binds them to the process's streams, tests and fuzzers to memory.
extern FILE* in_stream;
extern FILE* out_stream;
extern FILE* err_stream;

// Reads every case from in_stream and writes one answer per line to out_stream.
// Returns 0, or 1 after one error line on err_stream (answers of complete cases are flushed).
int linestrike_run();
