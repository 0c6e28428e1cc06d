// A right but slow linestrike solution, for the time-out submissions of a judge's package: every line scans every
// rectangle (direct geometry), n * m steps a case, where ours takes about (n + m) log n.
#include <cstdio>
#include <string>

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
        for (LinestrikeRect& r : c.rects)
            if (std::scanf("%d%d%d%d%d", &r.x1, &r.y1, &r.x2, &r.y2, &r.weight) != 5) return 1;
        for (LinestrikeLine& l : c.lines)
            if (std::scanf("%d%d", &l.coord, &l.axis) != 2) return 1;
        std::fputs(linestrike_brute(c).c_str(), stdout);
    }
    return 0;
}
