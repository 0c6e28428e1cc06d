// A right but slow sweeptour solution, for the time-out submissions of a judge's package: the choice of going
// left or right is searched afresh at every step, without remembering the stretches already worked out, so a
// case of n points costs about 2^n steps where ours takes n^2.
#include <cstdint>
#include <cstdio>
#include <vector>

__extension__ typedef __int128 Wide;

std::vector<Wide> at;  // positions, the first point at 0
int n = 0;

// Least cost still to come with points i..j visited and the walker at i (side 0) or j (side 1).
Wide rest(int i, int j, int side) {
    if (j - i + 1 == n) return 0;
    const Wide here = at[static_cast<size_t>(side == 0 ? i : j)];
    const Wide unvisited = n - (j - i + 1);
    Wide best = -1;
    if (i > 0) best = (here - at[static_cast<size_t>(i - 1)]) * unvisited + rest(i - 1, j, 0);
    if (j + 1 < n) {
        const Wide right = (at[static_cast<size_t>(j + 1)] - here) * unvisited + rest(i, j + 1, 1);
        if (best < 0 || right < best) best = right;
    }
    return best;
}

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int s = 0;
        if (std::scanf("%d%d", &n, &s) != 2) return 1;
        at.assign(1, 0);
        for (int i = 1; i < n; ++i) {
            long long g = 0;
            if (std::scanf("%lld", &g) != 1) return 1;
            at.push_back(at.back() + g);
        }
        const Wide total = rest(s - 1, s - 1, 0);
        const Wide cap = 9999999999999999;
        std::printf("%lld\n", static_cast<long long>(total < cap ? total : cap));
    }
    return 0;
}
