// linestrike: weighted rectangles struck by axis-parallel lines; per line, the greatest weight it removed.
#pragma once
#include <cstdint>
#include <cstdio>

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

constexpr int32_t MAX_RECTS = 100004;
constexpr int32_t MAX_SHOTS = 100004;

// Program-wide handles; main binds them to the process's streams, tests and fuzzers to memory.
extern FILE* in_stream;
extern FILE* out_stream;
extern FILE* err_stream;

// 1-based position of the first of list[1..count] not less than value (count + 1 if none).
int32_t rank_of(const int32_t* list, int32_t count, int32_t value);

// Reads every case from in_stream and writes one answer per line to out_stream.
// Returns 0, or 1 after one error line on err_stream (answers of complete cases are flushed).
int linestrike_run();
