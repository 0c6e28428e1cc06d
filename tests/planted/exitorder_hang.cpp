// An exitorder solution for the kit's tests that is right (by simulation) but never ends on a case with
// exactly four items.
#include <cstdio>
#include <vector>

#include "exitorder_brute.h"

using exitorder::exitorder_brute;

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, length = 0, k = 0;
        if (std::scanf("%d%d%d", &n, &length, &k) != 3) return 1;
        std::vector<int32_t> positions(static_cast<size_t>(n)), labels(positions);
        for (size_t i = 0; i < positions.size(); ++i)
            if (std::scanf("%d%d", &positions[i], &labels[i]) != 2) return 1;
        for (volatile bool forever = n == 4; forever;) {
        }
        std::printf("%d\n", exitorder_brute(length, k, positions, labels));
    }
    return 0;
}
