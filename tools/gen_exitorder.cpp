// gen_exitorder SEED CASES N [LENGTH] [LABEL_RANGE]: random exitorder input on standard output.
#include <cstdio>
#include <cstdlib>

#include "exitorder_gen.h"

using exitorder::exitorder_format_case;
using exitorder::exitorder_random_case;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: gen_exitorder SEED CASES N [LENGTH] [LABEL_RANGE]\n");
        return 2;
    }
    // Seeded once, before the loop; the same generator is then handed to every case in turn.
    std::mt19937_64 rng(std::strtoull(argv[1], nullptr, 10));
    long cases = std::strtol(argv[2], nullptr, 10);
    auto n = static_cast<int32_t>(std::strtol(argv[3], nullptr, 10));
    // LENGTH and LABEL_RANGE are read only when given; the default of 1000000000 for each is below
    // the int32_t limit of 2147483647, so the cast keeps it.
    auto length = static_cast<int32_t>(argc > 4 ? std::strtol(argv[4], nullptr, 10) : 1000000000L);
    auto labels = static_cast<int32_t>(argc > 5 ? std::strtol(argv[5], nullptr, 10) : 1000000000L);
    // The count printed here also bounds the loop.
    std::printf("%ld\n", cases);
    for (long t = 0; t < cases; ++t) std::fputs(exitorder_format_case(exitorder_random_case(rng, n, length, labels, false)).c_str(), stdout);
    return 0;
}
