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
constexpr int32_t MAX_AXIS_VALUES = 2 * linestrike::MAX_RECTS + linestrike::MAX_SHOTS;

// Reads every case from `in` and writes one answer per line to `out` (main gives it the process's
// streams, tests and fuzzers streams in memory). Returns 0, or 1 after one error line on `err` (answers of
// complete cases are flushed).
int linestrike_run(FILE* in, FILE* out, FILE* err);
