// A right but slow exitorder solution, for the time-out submissions of a judge's package: it follows the items'
// motion one event at a time (an exit, or a meeting of two neighbours, after which both turn back), finding each
// event by a scan of every item. Coordinates and time are doubled so every meeting falls on a whole step. With N
// items heading both ways there are about N^2 / 8 meetings, so a case costs about N^3 / 8 steps: far past any
// time limit at N = 100000, on any machine, and fast on small cases. Memory stays O(N).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

struct Walker {
    int64_t x;  // twice the position
    int v;      // +1 heading for L, -1 for 0
    int label;
};

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, length = 0, k = 0;
        if (std::scanf("%d%d%d", &n, &length, &k) != 3 || n < 1 || k < 1 || k > n) return 1;
        std::vector<Walker> w(static_cast<size_t>(n));
        for (Walker& a : w) {
            int position = 0;
            if (std::scanf("%d%d", &position, &a.label) != 2) return 1;
            a.x = 2 * int64_t{position};
            a.v = a.label > 0 ? 1 : -1;
        }
        std::sort(w.begin(), w.end(), [](const Walker& a, const Walker& b) { return a.x < b.x; });
        const int64_t right_end = 2 * int64_t{length};
        int counted = 0, answer = 0;
        // The whole order is worked out whatever K is.
        while (!w.empty()) {
            // Who leaves now: at most one at each end; of two, the smaller label counts first.
            std::vector<int> leaving;
            if (w.back().v > 0 && w.back().x >= right_end) {
                leaving.push_back(w.back().label);
                w.pop_back();
            }
            if (!w.empty() && w.front().v < 0 && w.front().x <= 0) {
                leaving.push_back(w.front().label);
                w.erase(w.begin());
            }
            std::sort(leaving.begin(), leaving.end());
            for (int label : leaving)
                if (++counted == k) answer = label;
            if (w.empty()) break;
            // The next event, by a scan of every item and every pair of neighbours.
            int64_t step = INT64_MAX;
            size_t meeting = w.size();
            for (size_t i = 0; i < w.size(); ++i) {
                step = std::min(step, w[i].v < 0 ? w[i].x : right_end - w[i].x);
                if (i + 1 < w.size() && w[i].v > 0 && w[i + 1].v < 0 && (w[i + 1].x - w[i].x) / 2 < step) {
                    step = (w[i + 1].x - w[i].x) / 2;
                    meeting = i;
                }
            }
            for (Walker& a : w) a.x += a.v * step;
            // One meeting an event: others due at the same moment come next, at a step of 0.
            if (meeting < w.size() && w[meeting].x == w[meeting + 1].x) {
                w[meeting].v = -1;
                w[meeting + 1].v = 1;
            }
        }
        std::printf("%d\n", answer);
    }
    return 0;
}
