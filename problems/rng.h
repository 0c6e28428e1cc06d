// Draws over std::mt19937_64, whose output the standard fixes: the standard distributions and std::shuffle
// may differ between standard libraries, and a seed must give the same inputs everywhere.
#pragma once
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

using Rng = std::mt19937_64;

// Uniform in 0..bound-1 (bound >= 1), by rejection so that no value is favoured.
inline uint64_t draw_below(Rng& rng, uint64_t bound) {
    assert(bound >= 1);
    if (bound <= 1) return 0;
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    uint64_t x = rng();
    while (x >= limit) x = rng();
    return x % bound;
}

// Uniform in lo..hi, both included (lo <= hi), over the whole 64-bit range too.
inline int64_t draw_in(Rng& rng, int64_t lo, int64_t hi) {
    assert(lo <= hi);
    const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);
    const uint64_t offset = span == UINT64_MAX ? rng() : draw_below(rng, span + 1);
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + offset);
}

inline int32_t draw_int(Rng& rng, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(draw_in(rng, lo, hi));
}

// True with probability 1 in `one_in`.
inline bool draw_chance(Rng& rng, uint64_t one_in) {
    return draw_below(rng, one_in) == 0;
}

// In lo..hi (lo <= hi); one draw in `one_in` is an edge: an end or one of the two next to it, or -1, 0 or 1
// (taken into the range), each kind of edge alike often. Overflow and off-by-one faults show at the edges, and a
// uniform draw over a wide range all but never meets them.
inline int64_t draw_edgy(Rng& rng, int64_t lo, int64_t hi, uint64_t one_in) {
    if (!draw_chance(rng, one_in)) return draw_in(rng, lo, hi);
    const auto step = static_cast<int64_t>(std::min<uint64_t>(draw_below(rng, 3), static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo)));
    const uint64_t which = draw_below(rng, 3);
    if (which == 0) return lo + step;
    if (which == 1) return hi - step;
    return std::clamp<int64_t>(step - 1, lo, hi);
}

inline int32_t draw_edgy_int(Rng& rng, int32_t lo, int32_t hi, uint64_t one_in) {
    return static_cast<int32_t>(draw_edgy(rng, lo, hi, one_in));
}

// Fisher-Yates, so the order depends on the seed only.
template <typename T>
void shuffle_with(Rng& rng, std::vector<T>& v) {
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[draw_below(rng, i)]);
}

// Test number `test` of a run with `seed`: its own stream, so no test depends on which ran before it.
inline Rng test_rng(uint64_t seed, uint64_t test) {
    uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (test + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return Rng(z ^ (z >> 31));
}
