// Search over every order of next targets, as a dynamic programme over (visited set, position):
// walking to a target visits every point passed on the way, and each move delays every point
// still unvisited by its length. Exact in 128 bits, then capped as the program caps.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sweeptour {

__extension__ typedef __int128 Wide;

// Largest point count searched: the memo holds n * 2^n entries of 16 bytes (n = 20: 320 MiB).
constexpr int SWEEPTOUR_BRUTE_POINTS = 20;

// The least total for points at the given gaps (n = gaps + 1, 1 <= start <= n <= SWEEPTOUR_BRUTE_POINTS).
// Time O(2^n n^2), memory O(2^n n).
inline int64_t sweeptour_brute(int32_t start, const std::vector<int64_t>& gaps) {
    const int n = static_cast<int>(gaps.size()) + 1;
    assert(n <= SWEEPTOUR_BRUTE_POINTS && start >= 1 && start <= n);
    std::vector<Wide> at(1, 0);
    for (int64_t g : gaps) at.push_back(at.back() + g);
    auto place = [&](int q) { return at[static_cast<size_t>(q)]; };
    auto apart = [](Wide a, Wide b) { return a < b ? b - a : a - b; };
    const unsigned full = (1u << n) - 1;
    std::vector<Wide> memo(static_cast<size_t>(n) << n, -1);
    // Cost still to come, from point `here` with `seen` visited.
    auto rest = [&](auto&& self, unsigned seen, int here) -> Wide {
        if (seen == full) return 0;
        Wide& best = memo[(static_cast<size_t>(seen) * static_cast<size_t>(n)) + static_cast<size_t>(here)];
        if (best >= 0) return best;
        for (int target = 0; target < n; ++target) {
            if (seen & (1u << target)) continue;
            Wide lo = place(here) < place(target) ? place(here) : place(target);
            Wide hi = place(here) < place(target) ? place(target) : place(here);
            unsigned now = seen;
            Wide arrivals = 0;
            for (int q = 0; q < n; ++q) {
                if ((now & (1u << q)) || place(q) < lo || place(q) > hi) continue;
                now |= 1u << q;
                arrivals += apart(place(q), place(here));
            }
            int left = n - __builtin_popcount(now);
            Wide total = arrivals + (hi - lo) * left + self(self, now, target);
            if (best < 0 || total < best) best = total;
        }
        return best;
    };
    unsigned seen = 0;
    for (int q = 0; q < n; ++q)
        if (place(q) == place(start - 1)) seen |= 1u << q;
    Wide answer = rest(rest, seen, start - 1);
    const Wide cap = 9999999999999999;
    return static_cast<int64_t>(answer < cap ? answer : cap);
}

}  // namespace sweeptour
