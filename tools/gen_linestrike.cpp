// gen_linestrike SEED CASES N M SHAPE [SPREAD]: random linestrike input on standard output.
// SHAPE is dense, wide, wide_x or thin (see linestrike_gen.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "linestrike_gen.h"

using linestrike::LinestrikeShape;
using linestrike::linestrike_format_case;
using linestrike::linestrike_random_case;

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: gen_linestrike SEED CASES N M dense|wide|wide_x|thin [SPREAD]\n");
        return 2;
    }
    std::mt19937_64 rng(std::strtoull(argv[1], nullptr, 10));
    long cases = std::strtol(argv[2], nullptr, 10);
    auto n = static_cast<int32_t>(std::strtol(argv[3], nullptr, 10));
    auto m = static_cast<int32_t>(std::strtol(argv[4], nullptr, 10));
    // dense is preset, so the chain below needs no branch that assigns it: its last test only
    // tells dense from an unknown word. strcmp gives 0 for equal texts, hence the negations.
    LinestrikeShape shape = LinestrikeShape::dense;
    if (!std::strcmp(argv[5], "wide")) shape = LinestrikeShape::wide;
    else if (!std::strcmp(argv[5], "wide_x")) shape = LinestrikeShape::wide_x;
    else if (!std::strcmp(argv[5], "thin")) shape = LinestrikeShape::thin;
    else if (std::strcmp(argv[5], "dense") != 0) {
        // Refused before the case count is printed, so standard output stays empty on an unknown
        // SHAPE.
        std::fprintf(stderr, "gen_linestrike: unknown shape %s\n", argv[5]);
        return 2;
    }
    // argc counts the program's name too, so SPREAD, the sixth argument, is there only when argc
    // is above 6; without it 4 is used.
    auto spread = static_cast<int32_t>(argc > 6 ? std::strtol(argv[6], nullptr, 10) : 4);
    std::printf("%ld\n", cases);
    for (long t = 0; t < cases; ++t) std::fputs(linestrike_format_case(linestrike_random_case(rng, n, m, shape, spread)).c_str(), stdout);
    return 0;
}
