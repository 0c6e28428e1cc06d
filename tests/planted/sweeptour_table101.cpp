// A wrong sweeptour solution for the kit's tests: right, but its table of positions holds 101 points where
// the limit is 104, and a checked index throws on a case of 102 points or more (std::out_of_range, so the run
// ends by SIGABRT with the library's message on standard error). Small inputs never show it.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "sweeptour_walk.h"

using sweeptour::sweeptour_walk;

int main() {
    std::vector<int64_t> position(101);
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, s = 0;
        if (std::scanf("%d%d", &n, &s) != 2) return 1;
        position.at(0) = 0;
        std::vector<int64_t> gaps;
        for (size_t i = 1; i < static_cast<size_t>(n); ++i) {
            long long v = 0;
            if (std::scanf("%lld", &v) != 1) return 1;
            position.at(i) = position.at(i - 1) + v;
            gaps.push_back(v);
        }
        std::printf("%lld\n", static_cast<long long>(sweeptour_walk(s, gaps).answer));
    }
    return 0;
}
