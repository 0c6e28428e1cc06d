// A wrong exitorder solution for the kit's tests: it orders departures and items as ours does but never
// applies the tie rule, so two items leaving at the same moment count in end order, not label order.
#include <algorithm>
#include <cstdio>
#include <vector>

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, length = 0, k = 0;
        if (std::scanf("%d%d%d", &n, &length, &k) != 3) return 1;
        std::vector<std::pair<int, int>> items(static_cast<size_t>(n)), events;
        for (auto& [position, label] : items) {
            if (std::scanf("%d%d", &position, &label) != 2) return 1;
            events.push_back({label > 0 ? length - position : position, label});
        }
        std::sort(items.begin(), items.end());
        std::sort(events.begin(), events.end());
        int lo = 0, hi = n - 1, answer = 0;
        for (int i = 0; i < k; ++i) answer = events[static_cast<size_t>(i)].second > 0 ? items[static_cast<size_t>(hi--)].second
                                                                                   : items[static_cast<size_t>(lo++)].second;
        std::printf("%d\n", answer);
    }
    return 0;
}
