// A wrong sweeptour solution for the kit's tests: it finds the least total right but forgets the cap, so a
// total above 9999999999999999 is printed as it is. The least input that shows it: two points 10^16 apart.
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
        std::printf("%lld\n", static_cast<long long>(sweeptour_walk(s, gaps).total));
    }
    return 0;
}
