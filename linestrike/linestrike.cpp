#include "linestrike.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "cover_tree.h"

using linestrike::count_range;
using linestrike::CoverTree;
using linestrike::insert_range;
using linestrike::leaf_base;
using linestrike::MAX_RECT_NO;
using linestrike::MAX_RECTS;
using linestrike::rebuild_trees;
using linestrike::reserve_counted;
using linestrike::strike;
using linestrike::struck;
using linestrike::tree_x;
using linestrike::tree_y;
using linestrike::MAX_SHOTS;

// Program-wide handles, bound by the entry function.
static FILE* in_stream = stdin;
static FILE* out_stream = stdout;
static FILE* err_stream = stderr;

// Slots 1..count hold a case and slot 0 is never filled; xs and ys keep two spare slots past the most
// values a case can bring.
static Rect rects[MAX_RECTS + 1];
static Shot shots[MAX_SHOTS + 1];
static int32_t xs[MAX_AXIS_VALUES + 3];
static int32_t ys[MAX_AXIS_VALUES + 3];
static int32_t x_count;
static int32_t y_count;
static_assert(MAX_RECTS <= MAX_RECT_NO, "every rectangle number of a case must index struck");

// 1-based position of the first of list[1..count] not less than value (count + 1 if none).
static int32_t rank_of(const int32_t* list, int32_t count, int32_t value) {
    return static_cast<int32_t>(std::lower_bound(list + 1, list + count + 1, value) - list);
}

// Flushes what the complete cases wrote, then the one error line; case_no 0 means before any case.
static int fail(int32_t case_no, const char* what) {
    std::fflush(out_stream);
    if (case_no > 0)
        std::fprintf(err_stream, "linestrike: error: case %d: %s\n", case_no, what);
    else
        std::fprintf(err_stream, "linestrike: error: %s\n", what);
    return 1;
}

// A formatted read came back short: end of input, a read error, or a token that is not an integer.
// A sign that is the input's last byte counts as end of input: the input ended inside a token that had
// begun, most often a number cut off.
static int fail_read(int32_t case_no, const char* where) {
    char what[160];
    if (std::ferror(in_stream))
        std::snprintf(what, sizeof what, "cannot read standard input in %s", where);
    else if (std::feof(in_stream))
        std::snprintf(what, sizeof what, "input ends inside %s", where);
    else
        std::snprintf(what, sizeof what, "not a decimal integer in %s", where);
    return fail(case_no, what);
}

// True when nothing but white space is left: no case count to read.
static bool input_is_blank() {
    if (std::fscanf(in_stream, " ") < 0 && std::ferror(in_stream)) return false;
    int c = std::getc(in_stream);
    if (c == EOF) return !std::ferror(in_stream);
    std::ungetc(c, in_stream);
    return false;
}

static int32_t dedup(int32_t* list, int32_t count) {
    std::sort(list + 1, list + count + 1);
    return static_cast<int32_t>(std::unique(list + 1, list + count + 1) - (list + 1));
}

static void compress_rects(int32_t n) {
    for (int32_t k = 1; k <= n; ++k) {
        Rect& r = rects[k];
        r.x1 = rank_of(xs, x_count, r.x1);
        r.x2 = rank_of(xs, x_count, r.x2);
        r.y1 = rank_of(ys, y_count, r.y1);
        r.y2 = rank_of(ys, y_count, r.y2);
        if (r.x1 > r.x2) std::swap(r.x1, r.x2);
        if (r.y1 > r.y2) std::swap(r.y1, r.y2);
    }
}

static void fill_trees(int32_t n) {
    rebuild_trees(x_count, y_count);
    // Size every list first, so none grows by reallocation while the entries go in.
    for (int32_t k = 1; k <= n; ++k) count_range(leaf_base + rects[k].x1, leaf_base + rects[k].x2);
    reserve_counted(tree_x);
    for (int32_t k = 1; k <= n; ++k) count_range(leaf_base + rects[k].y1, leaf_base + rects[k].y2);
    reserve_counted(tree_y);
    for (int32_t k = 1; k <= n; ++k) {
        const Rect& r = rects[k];
        insert_range(tree_x, leaf_base + r.x1, leaf_base + r.x2, r.weight, k);
        insert_range(tree_y, leaf_base + r.y1, leaf_base + r.y2, r.weight, k);
    }
}

static int32_t answer_shot(const Shot& s) {
    if (s.axis != 0) return strike(tree_x, leaf_base + rank_of(xs, x_count, s.coord));
    return strike(tree_y, leaf_base + rank_of(ys, y_count, s.coord));
}

// Reads and answers case number case_no; returns 0, or the exit status of a failure already reported.
static int handle_case(int32_t case_no) {
    int32_t n = 0;
    int32_t m = 0;
    if (std::fscanf(in_stream, "%*d%d%d", &n, &m) != 2) return fail_read(case_no, "the case header");
    char what[160];
    if (n < 0 || n > MAX_RECTS) {
        std::snprintf(what, sizeof what, "n = %d is outside 0..%d", n, MAX_RECTS);
        return fail(case_no, what);
    }
    if (m < 0 || m > MAX_SHOTS) {
        std::snprintf(what, sizeof what, "m = %d is outside 0..%d", m, MAX_SHOTS);
        return fail(case_no, what);
    }
    x_count = 0;
    y_count = 0;
    for (int32_t k = 1; k <= n; ++k) {
        Rect& r = rects[k];
        if (std::fscanf(in_stream, "%d%d%d%d%d", &r.x1, &r.y1, &r.x2, &r.y2, &r.weight) != 5) {
            std::snprintf(what, sizeof what, "rectangle %d of %d", k, n);
            return fail_read(case_no, what);
        }
        xs[++x_count] = r.x1;
        xs[++x_count] = r.x2;
        ys[++y_count] = r.y1;
        ys[++y_count] = r.y2;
        struck[k] = 0;
    }
    for (int32_t j = 1; j <= m; ++j) {
        Shot& s = shots[j];
        if (std::fscanf(in_stream, "%d%d", &s.coord, &s.axis) != 2) {
            std::snprintf(what, sizeof what, "line %d of %d", j, m);
            return fail_read(case_no, what);
        }
        if (s.axis != 0)
            xs[++x_count] = s.coord;
        else
            ys[++y_count] = s.coord;
    }
    x_count = dedup(xs, x_count);
    y_count = dedup(ys, y_count);
    compress_rects(n);
    const char* storage_fault = nullptr;
    try {
        fill_trees(n);
    } catch (const std::bad_alloc&) {
        storage_fault = "out of memory while building the cover lists";
    } catch (const std::length_error&) {
        storage_fault = "a cover list grew past its maximum size";
    }
    if (storage_fault) {
        // Give the half-built lists back before reporting; moving empty tables in allocates nothing.
        tree_x = CoverTree();
        tree_y = CoverTree();
        return fail(case_no, storage_fault);
    }
    for (int32_t j = 1; j <= m; ++j)
        if (std::fprintf(out_stream, "%d\n", answer_shot(shots[j])) < 0) return fail(case_no, "cannot write standard output");
    return 0;
}

int linestrike_run(FILE* in, FILE* out, FILE* err) {
    in_stream = in;
    out_stream = out;
    err_stream = err;
    if (input_is_blank()) return 0;
    int32_t case_count = 0;
    if (std::fscanf(in_stream, "%d", &case_count) != 1) return fail_read(0, "the case count");
    // A negative count would never reach zero below; it announces no cases.
    if (case_count < 0) return 0;
    int32_t case_no = 0;
    while (case_count-- != 0) {
        if (int status = handle_case(++case_no); status != 0) return status;
    }
    if (std::fflush(out_stream) != 0) return fail(0, "cannot write standard output");
    return 0;
}
