#include "exitorder.h"

#include <algorithm>

using exitorder::MAX_ITEMS;

// Program-wide handles, bound by the entry function.
static FILE* in_stream = stdin;
static FILE* out_stream = stdout;
static FILE* err_stream = stderr;

// Slots 1..MAX_ITEMS hold a case and slot 0 is never filled; items has four more spare slots past the
// last item, which the walk never reaches.
static int32_t positions[MAX_ITEMS + 1];
static int32_t labels[MAX_ITEMS + 1];
static ExitEvent events[MAX_ITEMS + 1];
static Item items[MAX_ITEMS + 5];

static int32_t N;
static int32_t L;
static int32_t K;

// Strict total order on (exit_key, label).
static bool event_less(ExitEvent a, ExitEvent b) {
    if (a.exit_key != b.exit_key) return a.exit_key < b.exit_key;
    return a.label < b.label;
}

// Orders by position only; the labels are not looked at.
static bool position_less(Item a, Item b) {
    return a.position < b.position;
}

// A label of 0 heads for the left end, like a negative one, everywhere it is looked at.
static bool heads_right(int32_t label) {
    return label > 0;
}

// L - position in 32 bits, wrapping without undefined behaviour.
static int32_t wrapping_sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Flushes what the complete cases wrote, then the one error line; case_no 0 means before any case.
static int fail(int32_t case_no, const char* what) {
    std::fflush(out_stream);
    if (case_no > 0)
        std::fprintf(err_stream, "exitorder: error: case %d: %s\n", case_no, what);
    else
        std::fprintf(err_stream, "exitorder: error: %s\n", what);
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

static int32_t answer_case() {
    for (int32_t i = 1; i <= N; ++i) {
        items[i] = Item{positions[i], labels[i]};
        events[i].label = labels[i];
        events[i].exit_key = heads_right(labels[i]) ? wrapping_sub(L, positions[i]) : positions[i];
    }
    // Function objects, so the sort inlines the orderings instead of calling through a pointer.
    std::sort(events + 1, events + N + 1, [](ExitEvent a, ExitEvent b) { return event_less(a, b); });
    std::sort(items + 1, items + N + 1, [](Item a, Item b) { return position_less(a, b); });

    int32_t lo = 0;
    int32_t hi = N + 1;
    for (int32_t i = 1; i <= K; ++i) {
        // Tie rule. With distinct positions two events share an exit key only when one heads for the end at 0
        // (label 0 or below) and one for the end at L (label above 0); event_less orders (key, label), so the
        // one heading for 0 is events[i] and pass i takes from the left end. Exchanging the ends when the
        // right one holds the smaller label puts the smaller label there, so it counts first.
        if (i < N && events[i].exit_key == events[i + 1].exit_key &&
            items[hi - 1].label < items[lo + 1].label)
            std::swap(items[lo + 1], items[hi - 1]);
        if (heads_right(events[i].label))
            --hi;
        else
            ++lo;
    }
    return heads_right(events[K].label) ? items[hi].label : items[lo].label;
}

int exitorder_run(FILE* in, FILE* out, FILE* err) {
    in_stream = in;
    out_stream = out;
    err_stream = err;
    if (input_is_blank()) return 0;
    int32_t case_count = 0;
    if (std::fscanf(in_stream, "%d", &case_count) != 1) return fail_read(0, "the case count");

    for (int32_t t = 1; t <= case_count; ++t) {
        if (std::fscanf(in_stream, "%d%d%d", &N, &L, &K) != 3) return fail_read(t, "the case header N L K");
        char what[160];
        if (N < 1 || N > MAX_ITEMS) {
            std::snprintf(what, sizeof what, "N = %d is outside 1..%d", N, MAX_ITEMS);
            return fail(t, what);
        }
        if (K < 1 || K > N) {
            std::snprintf(what, sizeof what, "K = %d is outside 1..N (N = %d)", K, N);
            return fail(t, what);
        }
        for (int32_t i = 1; i <= N; ++i) {
            if (std::fscanf(in_stream, "%d%d", &positions[i], &labels[i]) != 2) {
                std::snprintf(what, sizeof what, "item %d of %d", i, N);
                return fail_read(t, what);
            }
        }
        if (std::fprintf(out_stream, "%d\n", answer_case()) < 0) return fail(t, "cannot write standard output");
    }
    if (std::fflush(out_stream) != 0) return fail(0, "cannot write standard output");
    return 0;
}
