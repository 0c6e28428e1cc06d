// The child runner: a time-out kills the child's whole process group, the output cap stops a flood, and
// a command that cannot start says why.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "process.h"

namespace {

// Processes whose command line holds `marker`.
int count_with(const std::string& marker) {
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        // A process may end while it is read: then it simply is not counted.
        int fd = open((entry.path() / "cmdline").c_str(), O_RDONLY);
        if (fd < 0) continue;
        char buffer[4096];
        ssize_t got = read(fd, buffer, sizeof buffer);
        close(fd);
        if (got > 0 && std::string(buffer, static_cast<size_t>(got)).find(marker) != std::string::npos) ++found;
    }
    return found;
}

TEST(Runner, TimeOutKillsTheWholePipeline) {
    const std::string marker = "runner-test-" + std::to_string(getpid());
    ProcessOptions options;
    // Both ends of the pipeline are grandchildren; bash is the direct child.
    options.args = {"-c", "(exec -a " + marker + " sleep 300) | (exec -a " + marker + " sleep 300); true"};
    options.timeout_seconds = 0.5;
    ProcessResult r = run_process("/bin/bash", "", options);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_LT(r.wall_seconds, 10);
    // The kernel reaps killed orphans through init; give it a moment.
    for (int i = 0; i < 50 && count_with(marker) > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(count_with(marker), 0) << "a pipeline stage outlived the time-out";
}

TEST(Runner, OutputCapStopsAFlood) {
    ProcessOptions options;
    options.output_cap = 1 << 20;
    ProcessResult r = run_process("yes", "", options);
    EXPECT_TRUE(r.output_capped);
    EXPECT_EQ(r.out.size(), options.output_cap);
    EXPECT_FALSE(r.timed_out);
}

TEST(Runner, InputAndOutputBothWays) {
    std::string big(3 << 20, 'x');
    ProcessResult r = run_process("cat", big);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.size(), big.size()) << "input and output larger than a pipe's buffer";
}

TEST(Runner, CommandThatCannotStart) {
    for (unsigned long limit : {0ul, 1ul << 30}) {
        ProcessOptions options;
        options.address_limit = limit;
        ProcessResult r = run_process("/no/such/program", "", options);
        EXPECT_FALSE(r.started);
        EXPECT_EQ(r.start_error, "No such file or directory");
    }
}

}  // namespace
