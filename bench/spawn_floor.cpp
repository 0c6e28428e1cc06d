// The floor of stress's rate: only starting the solution once per test on the input given, from JOBS threads
// at once, through the same runner and limits as stress, and nothing else (no input made, no answers of ours, no
// judging). NO_SUBREAPER=1 in the environment leaves the subreaper out: the benchmark's floor, the subreaper's
// cost shown beside it.
//   spawn_floor JOBS TESTS INPUT_FILE -- COMMAND [ARGS...]
// Prints "TESTS starts in SECONDS s (RATE starts/s)".
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process.h"

using namespace kit;

int main(int argc, char** argv) {
    if (argc < 6 || std::string(argv[4]) != "--") {
        std::fprintf(stderr, "usage: spawn_floor JOBS TESTS INPUT_FILE -- COMMAND [ARGS...]\n");
        return 2;
    }
    const int jobs = std::atoi(argv[1]);
    const long tests = std::atol(argv[2]);
    std::ifstream file(argv[3], std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string input = text.str();
    ProcessOptions options;
    for (int i = 6; i < argc; ++i) options.args.push_back(argv[i]);
    options.timeout_seconds = 2;
    options.output_cap = 64ul << 20;
    const std::string exe = argv[5];
    if (!std::getenv("NO_SUBREAPER")) become_subreaper();
    std::atomic<long> next{0}, failed{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j)
        threads.emplace_back([&] {
            while (next++ < tests)
                if (run_process(exe, input, options).status != 0) ++failed;
        });
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed > 0) {
        std::fprintf(stderr, "spawn_floor: %ld runs failed\n", failed.load());
        return 1;
    }
    std::printf("%ld starts in %.2f s (%.0f starts/s)\n", tests, seconds, static_cast<double>(tests) / seconds);
    return 0;
}
