// A right sweeptour solution for the kit's tests that a sanitized build must not fail: it never frees a block it
// made, and on inputs of many points it recurses deep (fine on the plain build's stack, past it with the
// sanitizers' larger frames; a few points stay shallow, so that the leak is met at exit).
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sweeptour_walk.h"

namespace {

// A frame of a few arrays, each of which the sanitizers pad: each level costs them about twice as much stack.
int64_t down(int depth, const int64_t* seen) {
    int64_t a[8], b[8], c[8];
    for (int i = 0; i < 8; ++i) a[i] = b[i] = c[i] = seen[i] + depth;
    if (depth == 0) return 0;
    return down(depth - 1, a) + down(0, b) + c[depth % 8] - a[depth % 8];
}

int64_t levels = 0;
int depth = 0;

void* deep(void*) {
    const int64_t zero[8] = {};
    levels = down(depth, zero);
    return nullptr;
}

}  // namespace

int main() {
    // Never freed, as a program that exits may leave it.
    int* kept = new int[64];
    kept[0] = 0;
    kept = nullptr;
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    std::vector<std::pair<int, std::vector<int64_t>>> cases;
    while (t-- > 0) {
        int n = 0, s = 0;
        if (std::scanf("%d%d", &n, &s) != 2) return 1;
        std::vector<int64_t> gaps;
        for (int i = 1; i < n; ++i) {
            long long v = 0;
            if (std::scanf("%lld", &v) != 1) return 1;
            gaps.push_back(v);
        }
        depth = std::max(depth, 300 * n);
        cases.push_back({s, gaps});
    }
    // On a stack of a known size, whatever the shell's limit: 104 points take about half of it.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8 << 20);
    pthread_t thread;
    if (pthread_create(&thread, &attr, deep, nullptr) != 0 || pthread_join(thread, nullptr) != 0) return 3;
    for (const auto& [s, gaps] : cases)
        std::printf("%lld\n", static_cast<long long>(sweeptour::sweeptour_walk(s, gaps).answer + levels));
}
