// A wrong addup: a case of three numbers or more loses its last one.
#include <cstdio>

int main() {
    int cases = 0;
    if (std::scanf("%d", &cases) != 1) return 0;
    for (int c = 0; c < cases; ++c) {
        int n = 0;
        if (std::scanf("%d", &n) != 1) return 1;
        long long sum = 0;
        for (int i = 0; i < n; ++i) {
            long long v = 0;
            if (std::scanf("%lld", &v) != 1) return 1;
            if (i + 1 < n || n < 3) sum += v;
        }
        std::printf("%lld\n", sum);
    }
    return 0;
}
