/*
 * Adds each case as its numbers arrive and writes the sum before reading on, so an error in a
 * later case comes after the earlier answers.
 */
#include "addup.h"

#include "addup_limits.h"

namespace {

// Flushes the answers first, so they go out ahead of the error line; case 0 marks an error that
// belongs to no case.
int failed(int case_no, const char* what, std::FILE* out) {
    std::fflush(out);
    if (case_no == 0) std::fprintf(stderr, "addup: error: %s\n", what);
    else std::fprintf(stderr, "addup: error: case %d: %s\n", case_no, what);
    return 1;
}

}  // namespace

int addup_main(std::FILE* in, std::FILE* out) {
    int cases = 0;
    // Input without a readable count, empty input included, ends with status 0.
    if (std::fscanf(in, "%d", &cases) != 1) return 0;
    for (int c = 1; c <= cases; ++c) {
        int n = 0;
        if (std::fscanf(in, "%d", &n) != 1) return failed(c, "input ends inside the case header", out);
        if (n < 1 || n > ADDUP_MAX_ITEMS) return failed(c, "N is outside 1..4000", out);
        long long sum = 0;
        for (int i = 0; i < n; ++i) {
            long long v = 0;
            if (std::fscanf(in, "%lld", &v) != 1) return failed(c, "input ends inside the numbers", out);
            sum += v;
        }
        std::fprintf(out, "%lld\n", sum);
    }
    if (std::fflush(out) != 0) return failed(0, "cannot write standard output", out);
    return 0;
}
