// The floor of a program's cost: the same formatted reads of the same input and the same writes, nothing else.
// read_floor exitorder|linestrike|sweeptour < input
#include <cstdio>
#include <cstring>

// The programs' stream buffer sizes, so the floor makes the same system calls.
static char in_buffer[1 << 16];
static char out_buffer[1 << 16];

static int floor_exitorder() {
    int t = 0, n = 0, l = 0, k = 0, p = 0, label = 0;
    std::scanf("%d", &t);
    for (int c = 1; c <= t; ++c) {
        if (std::scanf("%d%d%d", &n, &l, &k) != 3) return 1;
        for (int i = 1; i <= n; ++i) std::scanf("%d%d", &p, &label);
        std::printf("%d\n", label);
    }
    return 0;
}

static int floor_linestrike() {
    int t = 0, n = 0, m = 0, v[5], coord = 0, axis = 0;
    std::scanf("%d", &t);
    while (t-- > 0) {
        if (std::scanf("%*d%d%d", &n, &m) != 2) return 1;
        for (int k = 1; k <= n; ++k) std::scanf("%d%d%d%d%d", &v[0], &v[1], &v[2], &v[3], &v[4]);
        for (int j = 1; j <= m; ++j) std::scanf("%d%d", &coord, &axis);
        for (int j = 1; j <= m; ++j) std::printf("%d\n", axis);
    }
    return 0;
}

static int floor_sweeptour() {
    int t = 0, n = 0, s = 0;
    long long gap = 0;
    std::scanf("%d", &t);
    while (t-- > 0) {
        if (std::scanf("%d", &n) != 1 || std::scanf("%d", &s) != 1) return 1;
        for (int i = 2; i <= n; ++i) std::scanf("%lld", &gap);
        std::printf("%lld\n", gap);
    }
    return 0;
}

int main(int argc, char** argv) {
    std::setvbuf(stdin, in_buffer, _IOFBF, sizeof in_buffer);
    std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    if (argc == 2 && !std::strcmp(argv[1], "exitorder")) return floor_exitorder();
    if (argc == 2 && !std::strcmp(argv[1], "linestrike")) return floor_linestrike();
    if (argc == 2 && !std::strcmp(argv[1], "sweeptour")) return floor_sweeptour();
    std::fprintf(stderr, "usage: read_floor exitorder|linestrike|sweeptour < input\n");
    return 2;
}
