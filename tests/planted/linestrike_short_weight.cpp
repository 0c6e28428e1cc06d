// A wrong linestrike solution for the kit's tests: right (by direct geometry) but it keeps each weight in 16
// bits, so a weight past -32768..32767 comes out wrapped. The least input that shows it: one rectangle of
// weight 32768 (or -32769) and one line through it.
#include <cstdint>
#include <cstdio>

#include "linestrike_brute.h"

using linestrike::LinestrikeCase;
using linestrike::LinestrikeLine;
using linestrike::LinestrikeRect;
using linestrike::linestrike_brute;

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        LinestrikeCase c;
        int n = 0, m = 0;
        if (std::scanf("%*d%d%d", &n, &m) != 2) return 1;
        c.rects.resize(static_cast<size_t>(n));
        c.lines.resize(static_cast<size_t>(m));
        for (LinestrikeRect& r : c.rects) {
            if (std::scanf("%d%d%d%d%d", &r.x1, &r.y1, &r.x2, &r.y2, &r.weight) != 5) return 1;
            r.weight = static_cast<int16_t>(r.weight);
        }
        for (LinestrikeLine& l : c.lines)
            if (std::scanf("%d%d", &l.coord, &l.axis) != 2) return 1;
        std::fputs(linestrike_brute(c).c_str(), stdout);
    }
    return 0;
}
