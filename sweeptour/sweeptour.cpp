#include "sweeptour.h"

#include <cassert>
#include <cstring>

using sweeptour::MAX_POINTS;

// Program-wide handles, bound by the entry function.
static FILE* in_stream = stdin;
static FILE* out_stream = stdout;
static FILE* err_stream = stderr;

// Indexed by point number 1..MAX_POINTS; slot, row and column 0 are never used.
constexpr int32_t SLOTS = MAX_POINTS + 1;
static int64_t pos[SLOTS];
static int64_t cost_left[SLOTS][SLOTS];
static int64_t cost_right[SLOTS][SLOTS];
// A state whose cost comes out as -1 (gaps outside the limits, or wrapped sums) would look unsolved
// and be solved again by every caller, exponentially often; this marks states already solved.
static bool solved[SLOTS][SLOTS];
static int32_t n;
static int32_t s;

// 64-bit two's-complement arithmetic that wraps without undefined behaviour.
static int64_t wrap_add(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
static int64_t wrap_sub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
static int64_t wrap_mul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// Fills cost_left[i][j] and cost_right[i][j]: the least remaining cost with points i..j visited and the
// walker at i (left) or j (right), k points still unvisited. Expects 1 <= i <= s <= j <= n.
static void solve_interval(int32_t i, int32_t j, int64_t k);

// Candidate of a move over distance with k points unvisited, into an entry of the state (i, j).
static int64_t move_cost(int64_t distance, int64_t k, int64_t& entry, int32_t i, int32_t j) {
    if (entry == NOT_DONE && !solved[i][j]) solve_interval(i, j, k - 1);
    return wrap_add(wrap_mul(distance, k), entry);
}

static void solve_interval(int32_t i, int32_t j, int64_t k) {
    assert(1 <= i && i <= s && s <= j && j <= n && k == n - (j - i + 1));
    if (k == 0) {
        cost_left[i][j] = 0;
        cost_right[i][j] = 0;
        solved[i][j] = true;
        return;
    }
    if (cost_left[i][j] == NOT_DONE) {
        int64_t to_left = TOUR_INF;
        int64_t to_right = TOUR_INF;
        if (i - 1 >= 1) to_left = move_cost(wrap_sub(pos[i], pos[i - 1]), k, cost_left[i - 1][j], i - 1, j);
        if (j + 1 <= n) to_right = move_cost(wrap_sub(pos[j + 1], pos[i]), k, cost_right[i][j + 1], i, j + 1);
        cost_left[i][j] = to_left <= to_right ? to_left : to_right;
    }
    if (cost_right[i][j] == NOT_DONE) {
        int64_t to_left = TOUR_INF;
        int64_t to_right = TOUR_INF;
        if (i - 1 >= 1) to_left = move_cost(wrap_sub(pos[j], pos[i - 1]), k, cost_left[i - 1][j], i - 1, j);
        if (j + 1 <= n) to_right = move_cost(wrap_sub(pos[j + 1], pos[j]), k, cost_right[i][j + 1], i, j + 1);
        cost_right[i][j] = to_left <= to_right ? to_left : to_right;
    }
    solved[i][j] = true;
}

// Flushes what the complete cases wrote, then the one error line; case_no 0 means before any case.
static int fail(int32_t case_no, const char* what) {
    std::fflush(out_stream);
    if (case_no > 0)
        std::fprintf(err_stream, "sweeptour: error: case %d: %s\n", case_no, what);
    else
        std::fprintf(err_stream, "sweeptour: error: %s\n", what);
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

// Reads and answers case number case_no; returns 0, or the exit status of a failure already reported.
static int handle_case(int32_t case_no) {
    char what[160];
    if (std::fscanf(in_stream, "%d", &n) != 1) return fail_read(case_no, "the point count n");
    if (n < 1 || n > MAX_POINTS) {
        std::snprintf(what, sizeof what, "n = %d is outside 1..%d", n, MAX_POINTS);
        return fail(case_no, what);
    }
    if (std::fscanf(in_stream, "%d", &s) != 1) return fail_read(case_no, "the start point s");
    if (s < 1 || s > n) {
        std::snprintf(what, sizeof what, "s = %d is outside 1..n (n = %d)", s, n);
        return fail(case_no, what);
    }
    pos[1] = 0;
    for (int32_t i = 2; i <= n; ++i) {
        long long gap = 0;
        if (std::fscanf(in_stream, "%lld", &gap) != 1) {
            std::snprintf(what, sizeof what, "gap %d of %d", i - 1, n - 1);
            return fail_read(case_no, what);
        }
        pos[i] = wrap_add(pos[i - 1], gap);
    }
    for (int32_t i = 0; i < SLOTS; ++i)
        for (int32_t j = 0; j < SLOTS; ++j) {
            cost_left[i][j] = NOT_DONE;
            cost_right[i][j] = NOT_DONE;
        }
    std::memset(solved, 0, sizeof solved);
    solve_interval(s, s, static_cast<int64_t>(n - 1));
    int64_t answer = TOUR_INF;
    if (cost_left[s][s] < answer) answer = cost_left[s][s];
    if (cost_right[s][s] < answer) answer = cost_right[s][s];
    if (std::fprintf(out_stream, "%lld\n", static_cast<long long>(answer)) < 0)
        return fail(case_no, "cannot write standard output");
    return 0;
}

int sweeptour_run(FILE* in, FILE* out, FILE* err) {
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
