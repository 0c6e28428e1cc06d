// A wrong sweeptour solution for the kit's tests: it finds the least total right but hands it on through a
// double, which from 2^53 on holds only even numbers, so an odd total between 2^53 and the cap comes out one
// off. The fault is not monotone in any gap: of two totals side by side there, one is right. The least input
// that shows it: two points 2^53 + 1 apart.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "sweeptour_walk.h"

using sweeptour::sweeptour_walk;

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, s = 0;
        if (std::scanf("%d%d", &n, &s) != 2) return 1;
        std::vector<int64_t> gaps(static_cast<size_t>(n - 1));
        for (int64_t& g : gaps) {
            long long v = 0;
            if (std::scanf("%lld", &v) != 1) return 1;
            g = v;
        }
        const double total = static_cast<double>(sweeptour_walk(s, gaps).answer);
        std::printf("%lld\n", static_cast<long long>(total));
    }
    return 0;
}
