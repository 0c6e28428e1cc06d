// A right but slow exitorder solution for profile's tests: its cost grows with the square of N on every input.
// Two items that meet and turn back look, apart from their labels, like two items walking through each other, so
// the departures come at the times the items would leave walking straight on (position for one heading to 0,
// L - position for one heading to L). Items never pass each other, so the item leaving by an end is the
// outermost one still on the segment. Each departure is found by scanning every item for the earliest exit still
// to come, and the whole order is worked out whatever K is: N scans of N items.
#include <cstdint>
#include <cstdio>
#include <vector>

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, length = 0, k = 0;
        if (std::scanf("%d%d%d", &n, &length, &k) != 3 || n < 1 || k < 1 || k > n) return 1;
        std::vector<int> position(static_cast<size_t>(n)), label(position);
        for (int i = 0; i < n; ++i)
            if (std::scanf("%d%d", &position[static_cast<size_t>(i)], &label[static_cast<size_t>(i)]) != 2) return 1;
        // Items by position, for the outermost one at each end: a selection sort, quadratic as the rest.
        std::vector<int> by_place(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) by_place[static_cast<size_t>(i)] = i;
        for (int i = 0; i < n; ++i) {
            int least = i;
            for (int j = i + 1; j < n; ++j)
                if (position[static_cast<size_t>(by_place[static_cast<size_t>(j)])] <
                    position[static_cast<size_t>(by_place[static_cast<size_t>(least)])])
                    least = j;
            std::swap(by_place[static_cast<size_t>(i)], by_place[static_cast<size_t>(least)]);
        }
        // Exit time of each walker going straight on; INT64_MAX once it has been counted.
        std::vector<int64_t> exit_time(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const int64_t p = position[static_cast<size_t>(i)];
            exit_time[static_cast<size_t>(i)] = label[static_cast<size_t>(i)] > 0 ? int64_t{length} - p : p;
        }
        int lo = 0, hi = n - 1, answer = 0, counted = 0;
        while (counted < n) {
            int64_t now = INT64_MAX;
            for (int i = 0; i < n; ++i) now = exit_time[static_cast<size_t>(i)] < now ? exit_time[static_cast<size_t>(i)] : now;
            // At one moment at most one walker leaves by each end, since positions are distinct.
            bool by_left = false, by_right = false;
            for (int i = 0; i < n; ++i) {
                if (exit_time[static_cast<size_t>(i)] != now) continue;
                exit_time[static_cast<size_t>(i)] = INT64_MAX;
                (label[static_cast<size_t>(i)] > 0 ? by_right : by_left) = true;
            }
            std::vector<int> leaving;
            if (by_left) leaving.push_back(label[static_cast<size_t>(by_place[static_cast<size_t>(lo++)])]);
            if (by_right) leaving.push_back(label[static_cast<size_t>(by_place[static_cast<size_t>(hi--)])]);
            if (leaving.size() == 2 && leaving[1] < leaving[0]) std::swap(leaving[0], leaving[1]);
            for (int l : leaving)
                if (++counted == k) answer = l;
        }
        std::printf("%d\n", answer);
    }
    return 0;
}
