// A wrong exitorder solution for the kit's tests and a judge's package: it orders the departures and walks them
// inward from both ends as ours does (fast on every input), but hands the answer on in 16 bits, so a label past
// -32768..32767 comes out wrapped. The least input that shows it: one item labelled 32768 (or -32769).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, length = 0, k = 0;
        if (std::scanf("%d%d%d", &n, &length, &k) != 3 || n < 1 || k < 1 || k > n) return 1;
        std::vector<std::pair<int, int>> items(static_cast<size_t>(n)), events;  // (position, label), (key, label)
        for (auto& [position, label] : items) {
            if (std::scanf("%d%d", &position, &label) != 2) return 1;
            events.push_back({label > 0 ? length - position : position, label});
        }
        std::sort(items.begin(), items.end());
        std::sort(events.begin(), events.end());
        // Two departures at one distance: the smaller of the two end labels is placed where the first one leaves.
        size_t lo = 0, hi = items.size() - 1;
        int answer = 0;
        for (size_t i = 0; i < static_cast<size_t>(k); ++i) {
            if (i + 1 < events.size() && events[i].first == events[i + 1].first && items[hi].second < items[lo].second)
                std::swap(items[lo], items[hi]);
            answer = events[i].second > 0 ? items[hi--].second : items[lo++].second;
        }
        const int16_t label = static_cast<int16_t>(answer);
        std::printf("%d\n", label);
    }
    return 0;
}
