// gen_sweeptour SEED CASES N [MAX_GAP]: random sweeptour input on standard output.
#include <cstdio>
#include <cstdlib>

#include "sweeptour_gen.h"

using sweeptour::sweeptour_format_case;
using sweeptour::sweeptour_random_case;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: gen_sweeptour SEED CASES N [MAX_GAP]\n");
        return 2;
    }
    std::mt19937_64 rng(std::strtoull(argv[1], nullptr, 10));
    long cases = std::strtol(argv[2], nullptr, 10);
    auto n = static_cast<int32_t>(std::strtol(argv[3], nullptr, 10));
    // Unlike N, the gap is kept in 64 bits and read with strtoll, so a MAX_GAP above 2147483647 is
    // not cut down.
    int64_t max_gap = argc > 4 ? std::strtoll(argv[4], nullptr, 10) : 1000000000;
    std::printf("%ld\n", cases);
    // Cases are drawn, formatted and written one by one, not gathered first.
    for (long t = 0; t < cases; ++t) std::fputs(sweeptour_format_case(sweeptour_random_case(rng, n, max_gap, false)).c_str(), stdout);
    return 0;
}
