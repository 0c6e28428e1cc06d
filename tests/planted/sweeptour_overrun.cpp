// A wrong sweeptour solution for the kit's tests, built with the sanitizers: it finds the least total right,
// but on its way it reads the position one past the last point, outside its table. Unsanitized the stray read
// changes nothing and every answer is right; sanitized it is a crash, reported at the line of the read.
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
        std::vector<int64_t> gaps(static_cast<size_t>(n - 1)), position(static_cast<size_t>(n));
        for (int i = 0; i + 1 < n; ++i) {
            long long v = 0;
            if (std::scanf("%lld", &v) != 1) return 1;
            gaps[static_cast<size_t>(i)] = v;
            position[static_cast<size_t>(i) + 1] = position[static_cast<size_t>(i)] + v;
        }
        // Each point's distance to the next, looked at and thrown away: the last point has no next.
        for (int i = 0; i < n; ++i) {
            volatile int64_t ahead = position.data()[i + 1] - position[static_cast<size_t>(i)];
            (void)ahead;
        }
        std::printf("%lld\n", static_cast<long long>(sweeptour_walk(s, gaps).answer));
    }
    return 0;
}
