// A wrong linestrike solution for the kit's tests: each axis keeps its own removals, so a rectangle
// removed by a line on x still counts for a later line on y.
#include <algorithm>
#include <cstdio>
#include <vector>

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, m = 0;
        if (std::scanf("%*d%d%d", &n, &m) != 2) return 1;
        std::vector<int> x1(static_cast<size_t>(n)), y1(x1), x2(x1), y2(x1), w(x1);
        for (size_t k = 0; k < x1.size(); ++k)
            if (std::scanf("%d%d%d%d%d", &x1[k], &y1[k], &x2[k], &y2[k], &w[k]) != 5) return 1;
        std::vector<bool> gone_x(x1.size()), gone_y(x1.size());
        for (int j = 0; j < m; ++j) {
            int coord = 0, axis = 0;
            if (std::scanf("%d%d", &coord, &axis) != 2) return 1;
            long long best = 0;
            for (size_t k = 0; k < x1.size(); ++k) {
                int lo = axis ? std::min(x1[k], x2[k]) : std::min(y1[k], y2[k]);
                int hi = axis ? std::max(x1[k], x2[k]) : std::max(y1[k], y2[k]);
                std::vector<bool>& gone = axis ? gone_x : gone_y;
                if (gone[k] || coord < lo || coord > hi) continue;
                gone[k] = true;
                best = std::max<long long>(best, w[k]);
            }
            std::printf("%lld\n", best);
        }
    }
    return 0;
}
