// A right but slow linestrike solution for the kit's tests: each line is tried on every rectangle still present,
// and the ones it meets are taken out of the list. Lines that meet many rectangles empty the list fast, so it
// keeps up on random inputs; lines that meet none cost n checks each, n m in all.
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Rect {
    int x_lo, x_hi, y_lo, y_hi, weight;
};

}  // namespace

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, m = 0;
        if (std::scanf("%*d%d%d", &n, &m) != 2) return 1;
        std::vector<Rect> present(static_cast<size_t>(n));
        for (Rect& r : present) {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            if (std::scanf("%d%d%d%d%d", &x1, &y1, &x2, &y2, &r.weight) != 5) return 1;
            r.x_lo = std::min(x1, x2);
            r.x_hi = std::max(x1, x2);
            r.y_lo = std::min(y1, y2);
            r.y_hi = std::max(y1, y2);
        }
        for (int j = 0; j < m; ++j) {
            int coord = 0, axis = 0;
            if (std::scanf("%d%d", &coord, &axis) != 2) return 1;
            int best = 0;
            for (size_t k = 0; k < present.size();) {
                const Rect& r = present[k];
                const bool meets = axis != 0 ? r.x_lo <= coord && coord <= r.x_hi : r.y_lo <= coord && coord <= r.y_hi;
                if (!meets) {
                    ++k;
                    continue;
                }
                best = std::max(best, r.weight);
                present[k] = present.back();
                present.pop_back();
            }
            std::printf("%d\n", best);
        }
    }
    return 0;
}
