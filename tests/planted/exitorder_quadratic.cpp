// A right but slow exitorder solution for profile's tests: its cost grows with the square of N on every input.
// Two items that meet and turn back look, apart from their labels, like two items walking through each other, so
// the departures come at the times the items would leave walking straight on (position for one heading to 0,
// L - position for one heading to L). Items never pass each other, so the item leaving by an end is the
// outermost one still on the segment. Each departure is found by scanning every item for the earliest exit still
// to come, and the whole order is worked out whatever K is: two scans of the items still there for each departure,
// about N^2 steps on every input.
#include <algorithm>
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
        // Items by position, for the outermost one at each end.
        std::vector<int> by_place(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) by_place[static_cast<size_t>(i)] = i;
        std::sort(by_place.begin(), by_place.end(),
                  [&](int a, int b) { return position[static_cast<size_t>(a)] < position[static_cast<size_t>(b)]; });
        // Exit time of each walker still on the segment going straight on (at most L < 2^31 for a valid input) and
        // the end it heads for; a walker that has left is swapped out past the last one still there.
        std::vector<uint32_t> exit_time(static_cast<size_t>(n));
        std::vector<bool> heads_right(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const int64_t p = position[static_cast<size_t>(i)];
            heads_right[static_cast<size_t>(i)] = label[static_cast<size_t>(i)] > 0;
            exit_time[static_cast<size_t>(i)] = static_cast<uint32_t>(heads_right[static_cast<size_t>(i)] ? int64_t{length} - p : p);
        }
        int lo = 0, hi = n - 1, answer = 0, counted = 0;
        size_t still = static_cast<size_t>(n);
        while (still > 0) {
            uint32_t now = UINT32_MAX;
            for (size_t i = 0; i < still; ++i) now = exit_time[i] < now ? exit_time[i] : now;
            // At one moment at most one walker leaves by each end, since positions are distinct.
            bool by_left = false, by_right = false;
            for (size_t i = 0; i < still; ++i) {
                if (exit_time[i] != now) continue;
                (heads_right[i] ? by_right : by_left) = true;
                --still;
                exit_time[i] = exit_time[still];
                heads_right[i] = heads_right[still];
                --i;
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
