// A wrong exitorder solution for the kit's tests: right on each case alone, but its table of departures is
// never cleared between cases, so a case after another walks the earlier case's departures too.
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

// Departures (exit key, label) at 1.., of every case read so far: the clearing was forgotten.
static std::vector<std::pair<int, int>> events(1);

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, length = 0, k = 0;
        if (std::scanf("%d%d%d", &n, &length, &k) != 3) return 1;
        // 1-based, as the walk below counts: (position, label).
        std::vector<std::pair<int, int>> items(static_cast<size_t>(n) + 2);
        for (int i = 1; i <= n; ++i) {
            auto& [position, label] = items[static_cast<size_t>(i)];
            if (std::scanf("%d%d", &position, &label) != 2) return 1;
            events.push_back({label > 0 ? length - position : position, label});
        }
        std::sort(items.begin() + 1, items.begin() + n + 1);
        std::sort(events.begin() + 1, events.end());
        int lo = 0, hi = n + 1;
        for (int i = 1; i <= k; ++i) {
            const auto at = [&](int j) -> std::pair<int, int>& { return items[static_cast<size_t>(j)]; };
            const int key = events[static_cast<size_t>(i)].first;
            if (i < n && key == events[static_cast<size_t>(i) + 1].first && at(hi - 1).second < at(lo + 1).second)
                std::swap(at(lo + 1), at(hi - 1));
            if (events[static_cast<size_t>(i)].second > 0) --hi;
            else ++lo;
        }
        std::printf("%d\n", events[static_cast<size_t>(k)].second > 0 ? items[static_cast<size_t>(hi)].second
                                                                      : items[static_cast<size_t>(lo)].second);
    }
    return 0;
}
