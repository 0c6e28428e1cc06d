// A wrong sweeptour solution for the kit's tests: it always walks to the nearest unvisited point.
#include <cstdio>
#include <vector>

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, s = 0;
        if (std::scanf("%d%d", &n, &s) != 2) return 1;
        std::vector<long long> at(static_cast<size_t>(n), 0);
        for (size_t i = 1; i < at.size(); ++i) {
            long long gap = 0;
            if (std::scanf("%lld", &gap) != 1) return 1;
            at[i] = at[i - 1] + gap;
        }
        // Visited points form a stretch lo..hi around the start; the walker stands at one end of it.
        int lo = s - 1, hi = s - 1, here = s - 1;
        long long clock = 0, total = 0;
        while (hi - lo + 1 < n) {
            long long left = lo > 0 ? at[static_cast<size_t>(here)] - at[static_cast<size_t>(lo - 1)] : -1;
            long long right = hi + 1 < n ? at[static_cast<size_t>(hi + 1)] - at[static_cast<size_t>(here)] : -1;
            bool go_left = right < 0 || (left >= 0 && left <= right);
            clock += go_left ? left : right;
            here = go_left ? --lo : ++hi;
            total += clock;
        }
        std::printf("%lld\n", total < 9999999999999999LL ? total : 9999999999999999LL);
    }
    return 0;
}
