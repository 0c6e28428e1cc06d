// A wrong but fast linestrike solution, for the wrong-answer submissions of a judge's package: each line scores
// the greatest weight of every rectangle it meets, also of those an earlier line already removed. A sweep over
// the coordinates of each axis keeps the weights of the rectangles spanning the current one.
#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, m = 0;
        if (std::scanf("%*d%d%d", &n, &m) != 2) return 1;
        // Per axis (0: y, 1: x): events (coord, kind, value); kind 0 opens a span, 1 asks, 2 closes one.
        std::vector<std::vector<std::vector<long long>>> events(2);
        for (int i = 0; i < n; ++i) {
            long long x1 = 0, y1 = 0, x2 = 0, y2 = 0, w = 0;
            if (std::scanf("%lld%lld%lld%lld%lld", &x1, &y1, &x2, &y2, &w) != 5) return 1;
            events[1].push_back({std::min(x1, x2), 0, w});
            events[1].push_back({std::max(x1, x2), 2, w});
            events[0].push_back({std::min(y1, y2), 0, w});
            events[0].push_back({std::max(y1, y2), 2, w});
        }
        std::vector<long long> answers(static_cast<size_t>(m), 0);
        for (int j = 0; j < m; ++j) {
            long long coord = 0, axis = 0;
            if (std::scanf("%lld%lld", &coord, &axis) != 2) return 1;
            events[axis != 0 ? 1 : 0].push_back({coord, 1, j});
        }
        for (auto& list : events) {
            std::sort(list.begin(), list.end());
            std::multiset<long long> open;
            for (const auto& e : list) {
                if (e[1] == 0) open.insert(e[2]);
                else if (e[1] == 2) open.erase(open.find(e[2]));
                else answers[static_cast<size_t>(e[2])] = open.empty() ? 0 : std::max(0LL, *open.rbegin());
            }
        }
        for (long long a : answers) std::printf("%lld\n", a);
    }
    return 0;
}
