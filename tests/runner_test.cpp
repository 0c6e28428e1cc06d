// The child runner: a time-out kills the child's whole process group, the output cap stops a flood, a
// command that cannot start says why, and hostile solutions (tests/hostile) leave nothing running behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "process.h"

using namespace kit;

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

// count_with once the kernel had a moment to finish killing what was killed (init reaps what is not ours).
int count_after_a_moment(const std::string& marker) {
    for (int i = 0; i < 50 && count_with(marker) > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return count_with(marker);
}

// A marker for this test's processes, found in their command lines.
std::string marker_for(const std::string& what) {
    static std::atomic<int> serial{0};
    return "runner-test-" + std::to_string(getpid()) + "-" + what + "-" + std::to_string(++serial);
}

// Kills what a failing runner left, so that one failure does not spill into the next test.
void end_strays(const std::string& marker) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        int fd = open((entry.path() / "cmdline").c_str(), O_RDONLY);
        if (fd < 0) continue;
        char buffer[4096];
        ssize_t got = read(fd, buffer, sizeof buffer);
        close(fd);
        if (got > 0 && std::string(buffer, static_cast<size_t>(got)).find(marker) != std::string::npos)
            kill(std::atoi(entry.path().filename().c_str()), SIGKILL);
    }
}

ProcessResult run_hostile(const std::vector<std::string>& args, double timeout = 30) {
    ProcessOptions options;
    options.args = args;
    options.timeout_seconds = timeout;
    return run_process(HOSTILE_BIN, "", options);
}

TEST(Runner, TimeOutKillsTheWholePipeline) {
    const std::string marker = "runner-test-" + std::to_string(getpid());
    ProcessOptions options;
    // Both ends of the pipeline are grandchildren; bash is the direct child.
    options.args = {"-c", "(exec -a " + marker + " sleep 300) | (exec -a " + marker + " sleep 300); true"};
    options.timeout_seconds = 0.5;
    ProcessResult r = run_process("/bin/bash", "", options);
    EXPECT_EQ(r.end, RunEnd::timed_out);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_LT(r.wall_seconds, 10);
    EXPECT_EQ(count_after_a_moment(marker), 0) << "a pipeline stage outlived the time-out";
}

// Killing the group alone would miss a leader that moved out of it.
TEST(Runner, TimeOutEndsALeaderWhereverItsGroupWent) {
    for (const char* how : {"plain", "setsid", "join"}) {
        const std::string marker = marker_for(how);
        ProcessResult r = run_hostile({"spin", how, marker}, 0.3);
        EXPECT_EQ(r.end, RunEnd::timed_out) << how;
        EXPECT_EQ(r.signal, SIGKILL) << how;
        EXPECT_LT(r.wall_seconds, 10) << how;
        EXPECT_EQ(count_with(marker), 0) << how;
        end_strays(marker);
    }
}

TEST(Runner, OutputCapStopsAFlood) {
    ProcessOptions options;
    options.output_cap = 1 << 20;
    ProcessResult r = run_process("yes", "", options);
    EXPECT_EQ(r.end, RunEnd::output_capped);
    EXPECT_EQ(r.out.size(), options.output_cap);
    EXPECT_NE(r.end, RunEnd::timed_out);
}

TEST(Runner, InputAndOutputBothWays) {
    std::string big(3 << 20, 'x');
    ProcessResult r = run_process("cat", big);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.size(), big.size()) << "input and output larger than a pipe's buffer";
}

// Standard input straight from a file: the child reads the file itself, the text given is not used, and a file
// that cannot be opened is a run that did not start.
TEST(Runner, InputFromAFile) {
    const std::string path = make_temp_file("runner-input");
    std::ofstream(path, std::ios::binary) << std::string(3 << 20, 'y') << "end\n";
    for (unsigned long limit : {0ul, 1ul << 30}) {
        ProcessOptions options;
        options.stdin_path = path;
        options.address_limit = limit;
        ProcessResult r = run_process("cat", "not this", options);
        EXPECT_EQ(r.status, 0) << limit;
        EXPECT_EQ(r.out, std::string(3 << 20, 'y') + "end\n") << limit;
        options.stdin_path = path + ".missing";
        r = run_process("cat", "", options);
        EXPECT_EQ(r.end, RunEnd::not_started) << limit;
        EXPECT_EQ(r.start_error, "No such file or directory") << limit;
    }
    std::remove(path.c_str());
}

TEST(Runner, CommandThatCannotStart) {
    for (unsigned long limit : {0ul, 1ul << 30}) {
        ProcessOptions options;
        options.address_limit = limit;
        ProcessResult r = run_process("/no/such/program", "", options);
        EXPECT_EQ(r.end, RunEnd::not_started);
        EXPECT_EQ(r.start_error, "No such file or directory");
    }
}

// The pid that a hostile helper printed on its first line, or 0.
pid_t printed_pid(const std::string& out) {
    int pid = 0;
    return std::sscanf(out.c_str(), "pid %d", &pid) == 1 ? pid : 0;
}

// A descendant that leaves the group or the session ends with its run all the same, whether the leader exits
// or times out and whether the escapee holds the output or not; it is gone when run_process returns, and the
// result says something had to be ended.
TEST(Runner, EscapedDescendantsEndWithTheirRun) {
    ASSERT_TRUE(become_subreaper());
    for (const char* how : {"setsid", "setpgid", "double", "leapfrog", "nested"})
        for (const char* leader : {"exits", "spins"})
            for (const char* output : {"keeps", "closes"}) {
                const std::string marker = marker_for(how);
                const std::string row = std::string(how) + " " + leader + " " + output;
                ProcessResult r = run_hostile({"escape", how, leader, output, marker}, 0.5);
                EXPECT_GT(printed_pid(r.out), 0) << row << ": " << r.out << r.err;
                EXPECT_EQ(r.end == RunEnd::timed_out, std::string(leader) == "spins") << row;
                EXPECT_LT(r.wall_seconds, 10) << row;
                EXPECT_EQ(count_with(marker), 0) << row << ": a descendant outlived its run";
                if (std::string(leader) == "exits") {
                    EXPECT_EQ(r.status, 0) << row;
                    // Also one that closed the output and left the group: the only run going owns it.
                    EXPECT_TRUE(r.ended_leftovers) << row;
                }
                end_strays(marker);
            }
}

// A sibling made with clone(CLONE_PARENT) is a child of this process itself, listed under the thread that started
// the run (a worker, as in the kit), not the main one; it calls setsid and closes its output, and is still put
// down to its run.
TEST(Runner, SiblingOfTheSolutionEndsWithItsRun) {
    ASSERT_TRUE(become_subreaper());
    const std::string marker = marker_for("sibling");
    ProcessResult r;
    std::thread([&] { r = run_hostile({"sibling", marker}); }).join();
    EXPECT_EQ(r.end, RunEnd::exited) << r.err;
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.ended_leftovers) << "the sibling was not put down to its run";
    EXPECT_EQ(count_with(marker), 0) << "the sibling outlived its run";
    end_strays(marker);
}

// A daemon that keeps standard output open once the main process exits is ended after the grace, not at the
// time limit; what the main process wrote is all there. Without become_subreaper the daemon is found by the pipe
// it holds; with it, among the orphans.
TEST(Runner, DaemonHoldingTheOutputIsEndedAfterTheGrace) {
    for (bool subreaper : {false, true}) {
        if (subreaper) {
            ASSERT_TRUE(become_subreaper());
        }
        const std::string marker = marker_for("daemon");
        ProcessResult r = run_hostile({"daemon", marker}, 30);
        const pid_t daemon = printed_pid(r.out);
        std::string answer = "pid " + std::to_string(daemon) + "\n";
        for (int line = 0; line < 4096; ++line) answer += std::string(63, static_cast<char>('a' + line % 26)) + "\n";
        EXPECT_GT(daemon, 0) << subreaper;
        EXPECT_EQ(r.status, 0) << subreaper << r.err;
        EXPECT_EQ(r.out, answer) << subreaper;
        EXPECT_NE(r.end, RunEnd::timed_out) << subreaper;
        EXPECT_TRUE(r.ended_leftovers) << subreaper;
        EXPECT_LT(r.wall_seconds, 10) << subreaper;
        EXPECT_EQ(count_after_a_moment(marker), 0) << subreaper;
        end_strays(marker);
    }
}

// What the main process left gets the grace to finish its output, and no more; under become_subreaper too,
// where it is an orphan of ours meanwhile. One that closed its output is ended at once, and only a subreaper
// sees that it was there.
TEST(Runner, LeftoversGetTheGraceAndNoMore) {
    const std::string marker = marker_for("late");
    const struct {
        std::string script;
        double grace;
        std::string out;
        bool ended[2];  // without and with become_subreaper
    } rows[] = {
        {"(sleep 0.5; echo late) & echo early", 20, "early\nlate\n", {false, false}},
        {"(exec -a " + marker + " sleep 30) & echo early", 0.2, "early\n", {true, true}},
        {"(exec -a " + marker + " sleep 30) > /dev/null 2>&1 & echo early", 20, "early\n", {false, true}},
    };
    for (bool subreaper : {false, true}) {
        if (subreaper) {
            ASSERT_TRUE(become_subreaper());
        }
        for (const auto& row : rows) {
            ProcessOptions options;
            options.args = {"-c", row.script};
            options.leftover_grace_seconds = row.grace;
            ProcessResult r = run_process("/bin/bash", "", options);
            EXPECT_EQ(r.status, 0) << row.script << subreaper;
            EXPECT_EQ(r.out, row.out) << row.script << subreaper;
            EXPECT_EQ(r.ended_leftovers, row.ended[subreaper]) << row.script << subreaper;
            EXPECT_LT(r.wall_seconds, 10) << row.script << subreaper;
        }
        EXPECT_EQ(count_after_a_moment(marker), 0) << subreaper;
        end_strays(marker);
    }
}

// Standard error is read to its end but only its tail is kept: a flood of a gigabyte neither blocks the child nor
// grows this process.
TEST(Runner, StandardErrorKeepsABoundedTail) {
    const struct {
        long long flood;
        size_t tail;
    } rows[] = {{1000000000, ProcessOptions{}.err_tail}, {10000000, 4}};
    for (const auto& row : rows) {
        ProcessOptions options;
        options.args = {"-c", "head -c " + std::to_string(row.flood) + " /dev/zero >&2; echo end >&2; echo out"};
        options.err_tail = row.tail;
        ProcessResult r = run_process("/bin/bash", "", options);
        EXPECT_EQ(r.status, 0) << row.flood;
        EXPECT_NE(r.end, RunEnd::timed_out) << row.flood;
        EXPECT_EQ(r.out, "out\n");
        EXPECT_EQ(r.err.size(), row.tail) << row.flood;
        EXPECT_EQ(r.err.substr(r.err.size() - 4), "end\n") << "the tail, not the head";
        EXPECT_EQ(r.err_dropped + r.err.size(), static_cast<size_t>(row.flood) + 4);
    }
    EXPECT_LE(ProcessOptions{}.err_tail, 64u << 10);
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    EXPECT_LT(self.ru_maxrss, 512 << 10) << "KiB at the peak of this process";
}

// A file the kernel cannot run is refused the same way with and without an address limit (a fork and exec),
// by path and by name through PATH, and start_check says so; nothing falls back to /bin/sh.
TEST(Runner, WhatTheKernelCannotRunIsRefused) {
    const std::filesystem::path dir = make_temp_file("runner-cannot-run");
    ASSERT_FALSE(dir.empty());
    std::filesystem::remove(dir);
    std::filesystem::create_directory(dir);
    const struct {
        const char* name;
        const char* text;  // nullptr: a directory
        std::filesystem::perms mode;
        const char* error;
    } rows[] = {
        {"no-hash-bang", "echo ran > /dev/stderr\necho ran\n", std::filesystem::perms::owner_all, "Exec format error"},
        {"empty", "", std::filesystem::perms::owner_all, "Exec format error"},
        {"missing-interpreter", "#!/no/such/interpreter\n", std::filesystem::perms::owner_all,
         "No such file or directory"},
        {"not-executable", "#!/bin/sh\necho ran\n",
         std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, "Permission denied"},
        {"a-directory", nullptr, std::filesystem::perms::owner_all, "Permission denied"},
    };
    for (const auto& row : rows) {
        const std::filesystem::path file = dir / row.name;
        if (row.text) {
            std::ofstream(file) << row.text;
        } else {
            std::filesystem::create_directory(file);
        }
        std::filesystem::permissions(file, row.mode);
    }
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    for (const auto& row : rows)
        for (unsigned long limit : {0ul, 1ul << 30})
            for (bool by_name : {false, true}) {
                const std::string context =
                    std::string(row.name) + (limit ? " with a limit" : "") + (by_name ? " by name" : "");
                if (by_name) setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);
                ProcessOptions options;
                options.address_limit = limit;
                const std::string exe = by_name ? row.name : (dir / row.name).string();
                ProcessResult r = run_process(exe, "", options);
                EXPECT_EQ(r.end, RunEnd::not_started) << context;
                EXPECT_EQ(r.start_error, row.error) << context;
                EXPECT_EQ(r.out + r.err, "") << context;
                EXPECT_EQ(start_check({exe}), row.error) << context;
                setenv("PATH", old_path.c_str(), 1);
            }
    EXPECT_EQ(start_check({"cat"}), "");
    EXPECT_EQ(start_check({"/bin/sh", "-c", "exit 3"}), "") << "a start that fails later is a start";
    EXPECT_NE(start_check({}), "");
    std::filesystem::remove_all(dir);
}

// The leader's peak memory, not this process's nor the largest of all children so far.
TEST(Runner, PeakMemoryOfTheChild) {
    const struct {
        long mib;
        unsigned long limit;
    } rows[] = {{128, 0}, {4, 0}, {128, 1ul << 30}};
    for (const auto& row : rows) {
        ProcessOptions options;
        options.args = {"memory", std::to_string(row.mib)};
        options.address_limit = row.limit;
        ProcessResult r = run_process(HOSTILE_BIN, "", options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_GE(r.peak_rss_kib, row.mib << 10) << row.mib << " MiB";
        EXPECT_LT(r.peak_rss_kib, (row.mib + 32) << 10) << row.mib << " MiB";
    }
}

// A child's peak is its own also after this process grew far past it: a child forked from us would carry our
// high-water mark across exec (the kernel keeps the larger), so a flood the kit held once would show in every
// later run.
TEST(Runner, PeakMemoryIsTheChildsAfterThisProcessGrew) {
    std::vector<char> grown(256u << 20);
    std::memset(grown.data(), 1, grown.size());
    for (unsigned long limit : {0ul, 1ul << 30}) {
        ProcessOptions options;
        options.args = {"memory", "4"};
        options.address_limit = limit;
        ProcessResult r = run_process(HOSTILE_BIN, "", options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_GE(r.peak_rss_kib, 4 << 10);
        EXPECT_LT(r.peak_rss_kib, 32 << 10) << "the peak of this process, not the child's";
    }
    volatile char last = grown.back();
    EXPECT_EQ(last, 1);
}

// Runs at once in threads, as the kit runs them, under become_subreaper: one run's sweeps of orphans never take
// another's leader or its output, and spare what a run still going left.
TEST(Runner, ConcurrentRunsKeepTheirOwn) {
    ASSERT_TRUE(become_subreaper());
    const std::string marker = marker_for("concurrent");
    const struct {
        std::string exe;
        std::vector<std::string> args;
        int status;
        std::string out;  // empty: any
    } rows[] = {
        {"/bin/sh", {"-c", "sleep 0.05; echo $((6 * 7)); exit 7"}, 7, "42\n"},
        {"/bin/bash", {"-c", "(sleep 0.3; echo late) & echo early"}, 0, "early\nlate\n"},
        {HOSTILE_BIN, {"escape", "double", "exits", "closes", marker}, 0, ""},
        {HOSTILE_BIN, {"escape", "leapfrog", "exits", "closes", marker}, 0, ""},
    };
    const int threads_per_row = 4, rounds = 3;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    std::mutex report;
    for (const auto& row : rows)
        for (int t = 0; t < threads_per_row; ++t)
            threads.emplace_back([&] {
                for (int round = 0; round < rounds; ++round) {
                    ProcessOptions options;
                    options.args = row.args;
                    options.leftover_grace_seconds = 10;
                    ProcessResult r = run_process(row.exe, "", options);
                    if (r.status != row.status || (!row.out.empty() && r.out != row.out) || r.wall_seconds > 10) {
                        ++wrong;
                        std::lock_guard lock(report);
                        ADD_FAILURE() << row.exe << " " << row.args.back() << ": status " << r.status << ", signal "
                                      << r.signal << ", out " << r.out << ", " << r.wall_seconds << " s";
                    }
                }
            });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(count_with(marker), 0);
    end_strays(marker);
}

// As the kit runs them: escapes run on worker threads while other workers start and end short runs all along
// (children on their way to being leaders, leaders just reaped). What a run left is gone when that run returns,
// not at some later sweep.
TEST(Runner, EscapeAmongBusyRunsEndsWithItsRun) {
    ASSERT_TRUE(become_subreaper());
    std::atomic<bool> busy{true};
    std::vector<std::thread> others;
    for (int t = 0; t < 6; ++t)
        others.emplace_back([&] {
            while (busy) run_process("true", "");
        });
    std::atomic<int> outlived{0};
    std::vector<std::thread> escapes;
    for (const char* how : {"setsid", "double", "leapfrog", "nested"})
        escapes.emplace_back([&, how] {
            for (int round = 0; round < 5; ++round) {
                const std::string marker = marker_for(std::string("busy-") + how);
                ProcessResult r = run_hostile({"escape", how, "exits", "closes", marker});
                if (r.status != 0 || count_with(marker) != 0) {
                    ++outlived;
                    std::fprintf(stderr, "%s: status %d, %d left\n", how, r.status, count_with(marker));
                }
                end_strays(marker);
            }
        });
    for (std::thread& t : escapes) t.join();
    busy = false;
    for (std::thread& t : others) t.join();
    EXPECT_EQ(outlived, 0) << "a descendant outlived its run";
}

// A tool that ignores SIGCHLD would have its children reaped by the kernel, their status lost and their numbers
// free for another while we still meant to signal them; the runner sets it back to its default.
TEST(Runner, StatusSurvivesSigchldIgnored) {
    struct sigaction old{};
    sigaction(SIGCHLD, nullptr, &old);
    signal(SIGCHLD, SIG_IGN);
    ProcessOptions options;
    options.args = {"-c", "exit 3"};
    ProcessResult r = run_process("/bin/sh", "", options);
    sigaction(SIGCHLD, &old, nullptr);
    EXPECT_EQ(r.status, 3);
}

// Every kill the runner sends (linked with --wrap=kill) must name a child not yet reaped: a number that was
// reaped may already be another process's or group's.
std::atomic<bool> checking_kills{false};
std::atomic<int> kills_seen{0};
std::atomic<int> kills_after_reap{0};

}  // namespace

extern "C" int __real_kill(pid_t pid, int sig);
extern "C" int __wrap_kill(pid_t pid, int sig) {
    if (checking_kills && pid != 0 && pid != -1) {
        ++kills_seen;
        siginfo_t info{};
        const pid_t target = pid < 0 ? -pid : pid;
        if (waitid(P_PID, static_cast<id_t>(target), &info, WEXITED | WNOHANG | WNOWAIT) != 0) ++kills_after_reap;
    }
    return __real_kill(pid, sig);
}

namespace {

TEST(Runner, NoSignalAfterItsTargetIsReaped) {
    ASSERT_TRUE(become_subreaper());
    checking_kills = true;
    const std::string marker = marker_for("reaped");
    const struct {
        std::string exe;
        std::vector<std::string> args;
        size_t cap;
        double timeout;
    } rows[] = {
        {"true", {}, 0, 30},
        {"yes", {}, 1 << 16, 30},
        {"sleep", {"10"}, 0, 0.2},
        {"/bin/bash", {"-c", "sleep 0.1 | cat; exit 3"}, 0, 30},
        {HOSTILE_BIN, {"escape", "double", "exits", "closes", marker}, 0, 30},
        {HOSTILE_BIN, {"daemon", marker}, 0, 30},
    };
    for (const auto& row : rows) {
        ProcessOptions options;
        options.args = row.args;
        options.output_cap = row.cap;
        options.timeout_seconds = row.timeout;
        ProcessResult r = run_process(row.exe, "", options);
        EXPECT_NE(r.end, RunEnd::not_started) << row.exe;
    }
    checking_kills = false;
    EXPECT_GT(kills_seen, 0) << "the wrapper saw none: is the test linked with --wrap=kill?";
    EXPECT_EQ(kills_after_reap, 0);
    end_strays(marker);
}

// Starts hostile runs in threads and stops them with kill_all_runs, in a child process as that cannot be undone.
// With exit_at_once the child exits as soon as kill_all_runs returns, as a tool does; else it checks the results.
// Exits 0 when all is well, else 1 after one line per failure.
[[noreturn]] void kill_all_runs_and_exit(const std::string& marker, bool exit_at_once) {
    int failures = 0;
    auto expect = [&](bool ok, const std::string& what) {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what.c_str());
            ++failures;
        }
    };
    expect(become_subreaper(), "become_subreaper");
    const std::vector<std::vector<std::string>> runs = {
        {"spin", "plain", marker},
        {"spin", "setsid", marker},
        {"spin", "join", marker},
        {"escape", "nested", "spins", "closes", marker},
        {"escape", "setsid", "spins", "keeps", marker},
    };
    std::vector<ProcessResult> results(runs.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < runs.size(); ++i) threads.emplace_back([&, i] { results[i] = run_hostile(runs[i], 60); });
    const int processes = 10;
    for (int i = 0; i < 1000 && count_with(marker) < processes; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    expect(count_with(marker) == processes, "all running");
    kill_all_runs();
    if (exit_at_once) {
        std::fflush(stderr);
        _exit(failures == 0 ? 0 : 1);
    }
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string name = runs[i][0] + " " + runs[i][1];
        expect(results[i].end == RunEnd::stopped, name + ": stopped");
        expect(results[i].signal == SIGKILL && results[i].end != RunEnd::timed_out, name + ": killed");
        expect(results[i].wall_seconds < 30, name + ": ended at once");
    }
    expect(count_with(marker) == 0, "nothing left");
    ProcessResult after = run_process("true", "");
    expect(after.end == RunEnd::not_started && !after.start_error.empty(), "nothing started after");
    end_strays(marker);
    std::fflush(stderr);
    _exit(failures == 0 ? 0 : 1);
}

// kill_all_runs ends every run at once, leaders that left their group and what they left behind included, and
// starts nothing after; when it returns nothing is left, so a tool that exits then leaves nothing running.
TEST(Runner, KillAllRunsEndsEveryRun) {
    for (bool exit_at_once : {false, true}) {
        const std::string marker = marker_for("all");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EXIT(kill_all_runs_and_exit(marker, exit_at_once), ::testing::ExitedWithCode(0), "") << exit_at_once;
        // The hostile processes end themselves after a minute and hold the death test's pipe until then.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << exit_at_once;
        EXPECT_EQ(count_after_a_moment(marker), 0) << exit_at_once;
        end_strays(marker);
    }
}

}  // namespace
