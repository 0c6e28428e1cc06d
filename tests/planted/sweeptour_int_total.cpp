// A wrong sweeptour solution for the kit's tests: it finds the least walk right but keeps the total in 32 bits,
// so any total from 2^31 on comes out wrapped. The least input that shows it: two points 2^31 apart.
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
        const int32_t total = static_cast<int32_t>(sweeptour_walk(s, gaps).answer);
        std::printf("%d\n", total);
    }
    return 0;
}
