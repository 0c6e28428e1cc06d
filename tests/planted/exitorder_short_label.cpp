// A wrong exitorder solution for the kit's tests: right (by simulation) but it hands the answer on in 16 bits,
// so a label past -32768..32767 comes out wrapped. The least input that shows it: one item labelled 32768 (or
// -32769).
#include <cstdint>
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
        const int16_t label = static_cast<int16_t>(exitorder_brute(length, k, positions, labels));
        std::printf("%d\n", label);
    }
    return 0;
}
