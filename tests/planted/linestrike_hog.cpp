// A linestrike solution for the kit's tests that is right (by direct geometry) but allocates without
// bound on a case of three rectangles or more.
#include <cstdio>
#include <cstring>
#include <vector>

#include "linestrike_brute.h"

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        LinestrikeCase c;
        int n = 0, m = 0;
        if (std::scanf("%*d%d%d", &n, &m) != 2) return 1;
        c.rects.resize(static_cast<size_t>(n));
        c.shots.resize(static_cast<size_t>(m));
        for (auto& r : c.rects)
            if (std::scanf("%d%d%d%d%d", &r[0], &r[1], &r[2], &r[3], &r[4]) != 5) return 1;
        for (auto& l : c.shots)
            if (std::scanf("%d%d", &l[0], &l[1]) != 2) return 1;
        std::vector<char*> kept;
        while (n >= 3) {
            char* block = new char[1 << 20];
            std::memset(block, 1, 1 << 20);
            kept.push_back(block);
        }
        std::fputs(linestrike_brute(c).c_str(), stdout);
    }
    return 0;
}
