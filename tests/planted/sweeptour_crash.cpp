// A sweeptour solution for the kit's tests that is right (by exhaustive search) but crashes on a case of
// exactly six points.
#include <csignal>
#include <cstdio>
#include <vector>

#include "sweeptour_brute.h"

using sweeptour::sweeptour_brute;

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
        if (n == 6) std::raise(SIGSEGV);
        std::printf("%lld\n", static_cast<long long>(sweeptour_brute(s, gaps)));
    }
    return 0;
}
