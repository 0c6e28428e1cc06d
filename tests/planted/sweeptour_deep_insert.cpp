// A sweeptour solution for the kit's tests that overflows its stack on the largest inputs: each gap is taken by
// a level of recursion holding a large table, so a case of many points needs more stack than a process has. On
// a plain build that is a bare SIGSEGV, nothing on standard error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sweeptour_walk.h"

namespace {

// The gaps left to read, one level each; the table is what a careless scratch buffer costs.
bool insert(std::vector<int64_t>& gaps, int left) {
    if (left == 0) return true;
    char scratch[128 << 10];
    long long v = 0;
    if (std::scanf("%lld", &v) != 1) return false;
    std::snprintf(scratch, sizeof scratch, "%lld", v);
    gaps.push_back(std::atoll(scratch));
    return insert(gaps, left - 1) && scratch[0] != '\0';
}

}  // namespace

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, s = 0;
        if (std::scanf("%d%d", &n, &s) != 2) return 1;
        std::vector<int64_t> gaps;
        if (!insert(gaps, n - 1)) return 1;
        std::printf("%lld\n", static_cast<long long>(sweeptour::sweeptour_walk(s, gaps).answer));
    }
}
