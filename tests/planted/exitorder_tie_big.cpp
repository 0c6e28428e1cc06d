// A wrong exitorder solution for the kit's tests: it applies the tie rule only where the shared exit key is
// below 65536. Only a long segment crowded with items shows it, so stress finds it at the largest size; the
// least input that shows it: two items tied at a key of 65536 or more.
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, length = 0, k = 0;
        if (std::scanf("%d%d%d", &n, &length, &k) != 3) return 1;
        // 1-based, as the walk below counts; (position, label) and (exit key, label).
        std::vector<std::pair<int, int>> items(static_cast<size_t>(n) + 2), events(static_cast<size_t>(n) + 1);
        for (int i = 1; i <= n; ++i) {
            auto& [position, label] = items[static_cast<size_t>(i)];
            if (std::scanf("%d%d", &position, &label) != 2) return 1;
            events[static_cast<size_t>(i)] = {label > 0 ? length - position : position, label};
        }
        std::sort(items.begin() + 1, items.begin() + n + 1);
        std::sort(events.begin() + 1, events.end());
        int lo = 0, hi = n + 1;
        for (int i = 1; i <= k; ++i) {
            const auto at = [&](int j) -> std::pair<int, int>& { return items[static_cast<size_t>(j)]; };
            const int key = events[static_cast<size_t>(i)].first;
            if (i < n && key < 65536 && key == events[static_cast<size_t>(i) + 1].first && at(hi - 1).second < at(lo + 1).second)
                std::swap(at(lo + 1), at(hi - 1));
            if (events[static_cast<size_t>(i)].second > 0) --hi;
            else ++lo;
        }
        std::printf("%d\n", events[static_cast<size_t>(k)].second > 0 ? items[static_cast<size_t>(hi)].second
                                                                      : items[static_cast<size_t>(lo)].second);
    }
    return 0;
}
