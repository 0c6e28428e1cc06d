// A wrong sweeptour solution for the kit's tests: right, but its table of positions holds exactly the most
// points a case has, and it reads one entry past the last point as a sentinel. Built plainly it passes (the read
// lands in the allocator's bytes and its value is never used); only a build with the address sanitizer sees it.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "sweeptour_walk.h"

using sweeptour::sweeptour_walk;

// Where the sentinel goes: a read the optimiser must keep.
volatile int64_t sentinel;

int main() {
    std::vector<int64_t> position(104);
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, s = 0;
        if (std::scanf("%d%d", &n, &s) != 2) return 1;
        position[0] = 0;
        std::vector<int64_t> gaps;
        for (size_t i = 1; i < static_cast<size_t>(n); ++i) {
            long long v = 0;
            if (std::scanf("%lld", &v) != 1) return 1;
            position[i] = position[i - 1] + v;
            gaps.push_back(v);
        }
        sentinel = position[static_cast<size_t>(n)];
        std::printf("%lld\n", static_cast<long long>(sweeptour_walk(s, gaps).answer));
    }
    return 0;
}
