// The floor of stress's and judge's rates: only starting the solution once per test, JOBS at once, and nothing
// else (no input made, no answers of ours, no judging).
//   spawn_floor [--plain] JOBS TESTS INPUT_FILE... -- COMMAND [ARGS...]
// Test t runs on the t-th input, round and round; TESTS 0 runs each input once.
// --plain: the floor itself, with none of the runner: JOBS processes, each starting the solution with
// posix_spawn (a vfork and an exec), its standard input the file, its standard output a pipe read to its end,
// its standard error /dev/null, then waiting for it, as a shell loop under `xargs -P JOBS` would.
// Without it: the same starts through the runner (its own group, limits, input as text as stress gives it, both
// outputs read, what is left looked for) from JOBS threads, under the subreaper as stress runs them;
// NO_SUBREAPER=1 in the environment leaves the subreaper out.
// Prints "TESTS starts in SECONDS s (RATE starts/s)".
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process.h"

extern char** environ;

using namespace kit;

namespace {

// One start as plainly as it can be made; whether it exited 0.
bool start_plainly(char** command, const char* input, int null) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    const int in = open(input, O_RDONLY | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, null, 2);
    pid_t pid = -1;
    const bool started = in >= 0 && posix_spawn(&pid, command[0], &actions, nullptr, command, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (in >= 0) close(in);
    close(out[1]);
    char buffer[1 << 16];
    while (read(out[0], buffer, sizeof buffer) > 0) {
    }
    close(out[0]);
    int status = 0;
    return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string read_file(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    const bool plain = argc > 1 && std::string(argv[1]) == "--plain";
    const int first = plain ? 2 : 1;
    int dashes = first + 2;
    while (dashes < argc && std::string(argv[dashes]) != "--") ++dashes;
    if (argc < first + 5 || dashes == first + 2 || dashes + 1 >= argc) {
        std::fprintf(stderr, "usage: spawn_floor [--plain] JOBS TESTS INPUT_FILE... -- COMMAND [ARGS...]\n");
        return 2;
    }
    const int jobs = std::atoi(argv[first]);
    const std::vector<const char*> inputs(argv + first + 2, argv + dashes);
    long tests = std::atol(argv[first + 1]);
    if (tests == 0) tests = static_cast<long>(inputs.size());
    char** command = argv + dashes + 1;
    // Shared by the processes of --plain, or the threads of the runner's way.
    auto* counters = static_cast<std::atomic<long>*>(
        mmap(nullptr, 2 * sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (counters == MAP_FAILED) return 1;
    std::atomic<long>& next = *new (counters) std::atomic<long>(0);
    std::atomic<long>& failed = *new (counters + 1) std::atomic<long>(0);
    const auto start = std::chrono::steady_clock::now();
    if (plain) {
        std::vector<pid_t> workers;
        for (int j = 0; j < jobs; ++j) {
            if (const pid_t worker = fork(); worker != 0) {
                workers.push_back(worker);
                continue;
            }
            const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
            for (long t; (t = next++) < tests;)
                if (!start_plainly(command, inputs[static_cast<size_t>(t) % inputs.size()], null)) ++failed;
            _exit(0);
        }
        // Not wait(): the runner's spawners are children of this process too.
        for (pid_t worker : workers) waitpid(worker, nullptr, 0);
    } else {
        std::vector<std::string> texts;
        for (const char* input : inputs) texts.push_back(read_file(input));
        ProcessOptions options;
        for (char** a = command + 1; *a; ++a) options.args.push_back(*a);
        options.timeout_seconds = 2;
        options.output_cap = 64ul << 20;
        if (!std::getenv("NO_SUBREAPER")) become_subreaper();
        std::vector<std::thread> threads;
        for (int j = 0; j < jobs; ++j)
            threads.emplace_back([&] {
                for (long t; (t = next++) < tests;)
                    if (run_process(command[0], texts[static_cast<size_t>(t) % texts.size()], options).status != 0)
                        ++failed;
            });
        for (std::thread& t : threads) t.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed > 0) {
        std::fprintf(stderr, "spawn_floor: %ld runs failed\n", failed.load());
        return 1;
    }
    std::printf("%ld starts in %.2f s (%.0f starts/s)\n", tests, seconds, static_cast<double>(tests) / seconds);
    return 0;
}
