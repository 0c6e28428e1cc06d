// The checking kit end to end: stress against planted wrong solutions, hostile ones and our own programs, its
// shrinking, failure folders, replay lines, signals and options; testset's files; bad usage of both.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "exitorder_gen.h"
#include "fnv1a.h"
#include "generate.h"
#include "linestrike_gen.h"
#include "our_programs.h"
#include "problem.h"
#include "process.h"
#include "scratch.h"
#include "sweeptour_gen.h"
#include "verdict.h"

using namespace kit;

namespace {

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The line of `text` that starts with `head`, without it; "" when there is none.
std::string line_after(const std::string& text, const std::string& head) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(head, 0) == 0) return line.substr(head.size());
    return "";
}

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The kind of test T of a run without --kind: every kind in turn.
std::string kind_of_test(const std::string& program, int64_t test) {
    const std::vector<std::string> kinds = generator_kinds(program);
    return kinds[static_cast<size_t>(test - 1) % kinds.size()];
}

std::string planted(const std::string& name) {
    return std::string(PLANTED_DIR) + "/planted_" + name;
}

std::string fault_of(const std::string& program, const std::string& input, const std::string& file) {
    return fault_text(find_problem(program)->validate(input, file));
}

InputSize size_of(const std::string& program, const std::string& input) {
    Problem::Parsed parsed = find_problem(program)->parse(input, "-");
    return parsed.input ? parsed.input->size() : InputSize{};
}

ProcessResult stress(const std::vector<std::string>& args, double timeout = 300) {
    ProcessOptions options;
    options.args = args;
    options.timeout_seconds = timeout;
    return run_process(STRESS_BIN, "", options);
}

// The one failure folder in `out`, with what it holds.
struct Folder {
    std::filesystem::path dir;
    std::string file(const char* name) const { return slurp(dir / name); }
};

Folder only_folder(const ScratchDir& out) {
    std::vector<std::filesystem::path> found = out.entries();
    EXPECT_EQ(found.size(), 1u);
    return {found.empty() ? out.path : found.front()};
}

// "test 8 (ties, small): wrong answer: ..." with its parts.
struct TestLine {
    int64_t test = 0;
    std::string kind, size, verdict;
};

TestLine parse_test_line(const std::string& line) {
    static const std::regex form(R"(^test (\d+) \(([a-z]+), (small|medium|max)\): ([a-z -]+?)(: .*)?$)");
    std::smatch m;
    if (!std::regex_match(line, m, form)) return {};
    return {std::stoll(m[1]), m[2], m[3], m[4]};
}

// Processes whose command line holds `marker` as one of its words.
std::vector<pid_t> processes_with(const std::string& marker) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        // A process may end while it is read: then it simply is not counted.
        const int fd = open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        close(fd);
        if (got <= 0) continue;
        const std::string words(buffer, static_cast<size_t>(got));
        if (words.find(marker + '\0') != std::string::npos) found.push_back(std::atoi(entry.path().filename().c_str()));
    }
    return found;
}

// Kills what a failing stress left behind, so that one failure does not spill into the next test.
void end_strays(const std::string& marker) {
    for (pid_t pid : processes_with(marker)) kill(pid, SIGKILL);
}

std::string marker_for(const std::string& what) {
    static int serial = 0;
    return "kit-test-" + std::to_string(getpid()) + "-" + what + "-" + std::to_string(++serial);
}

// Nothing with the marker left, allowing the kernel a moment to take away what was just killed.
bool none_left(const std::string& marker) {
    for (int i = 0; i < 100; ++i) {
        if (processes_with(marker).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The largest magnitude of any number in an input.
uint64_t largest_value(const std::string& input) {
    uint64_t most = 0;
    for (const std::string& w : words_of(input)) {
        const long long v = std::stoll(w);
        most = std::max<uint64_t>(most, v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
    }
    return most;
}

// stress as a child of our own, for signals sent in the middle of a run: standard output and error on one pipe.
struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string seen;

    explicit Child(const std::vector<std::string>& args) {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(p[1], 1);
            dup2(p[1], 2);
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            std::vector<char*> argv{const_cast<char*>(STRESS_BIN)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(STRESS_BIN, argv.data());
            _exit(127);
        }
        close(p[1]);
        out = p[0];
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }

    // Reads until `text` has come or `seconds` have passed; whether it came.
    bool read_until(const std::string& text, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buffer[4096];
            const ssize_t got = read(out, buffer, sizeof buffer);
            if (got <= 0) break;
            seen.append(buffer, static_cast<size_t>(got));
        }
        return seen.find(text) != std::string::npos;
    }

    // The exit status once it has exited (128 + N for a signal N), -1 if it has not within `seconds`.
    int wait_exit(double seconds) {
        read_until("\x01never", seconds);  // drains the output until the pipe closes or the time is up
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(1 + seconds);
        for (;;) {
            int status = 0;
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

struct Planted {
    const char* program;
    const char* solution;
    std::vector<std::string> options;
    const char* verdict;
    size_t items;  // of the shrunk input: the fewest that show the fault
};

// Names the case in test listings instead of its bytes.
void PrintTo(const Planted& p, std::ostream* os) {
    *os << p.solution;
}

class PlantedFault : public ::testing::TestWithParam<Planted> {};

// Each planted fault is found, shrunk to the fewest items that show it (1-minimal), saved with its files,
// replayed by its own replay line, and reported alike with one job and with four.
TEST_P(PlantedFault, FoundShrunkSavedAndReplayed) {
    const Planted& p = GetParam();
    const std::string solution = planted(p.solution);
    std::string shrunk[2], head[2];
    for (int round = 0; round < 2; ++round) {
        ScratchDir out;
        std::vector<std::string> args{p.program, "--seed", "20261222", "--tests", "300", "-j", round == 0 ? "1" : "4",
                                      "--out", out.path.string()};
        args.insert(args.end(), p.options.begin(), p.options.end());
        // A shrink budget no sanitizer build on a loaded machine uses up: the 10 s default is the benchmark's.
        if (std::find(p.options.begin(), p.options.end(), "--shrink-time") == p.options.end())
            args.insert(args.end(), {"--shrink-time", "60"});
        args.insert(args.end(), {"--", solution});
        ProcessResult r = stress(args);
        ASSERT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_EQ(line_after(r.out, "seed "), "20261222");
        const Folder f = only_folder(out);
        for (const char* file :
             {"input.txt", "original.txt", "expected.txt", "got.txt", "stderr.txt", "verdict.txt", "trace.txt", "picture.svg",
              "report.html"})
            EXPECT_TRUE(std::filesystem::is_regular_file(f.dir / file)) << file;
        // The page holds the verdict, the shrunk input's picture and, for a wrong answer, the marked difference.
        const std::string page = f.file("report.html");
        EXPECT_NE(page.find("<svg"), std::string::npos);
        EXPECT_NE(page.find(p.verdict), std::string::npos);
        if (std::string(p.verdict) == "wrong answer") {
            EXPECT_NE(page.find("id=\"first-difference\""), std::string::npos);
        }
        // The trace explains our answer of the shrunk input and notes what the solution wrote.
        const std::string trace = f.file("trace.txt");
        EXPECT_EQ(trace.rfind(std::string(p.program) + ", case 1: ", 0), 0u) << trace;
        if (std::string(p.verdict) == "wrong answer") {
            EXPECT_NE(trace.find("(the solution answered "), std::string::npos) << trace;
        }
        EXPECT_EQ(f.file("picture.svg").rfind("<?xml", 0), 0u);
        const std::string input = f.file("input.txt");
        const std::string verdict = f.file("verdict.txt");
        head[round] = first_line(verdict);
        shrunk[round] = input;
        // The test that failed, with its kind and size; the verdict file's lines go to standard output too.
        const TestLine t = parse_test_line(head[round]);
        EXPECT_EQ(t.verdict, p.verdict) << verdict;
        EXPECT_EQ(t.size, "small") << head[round];
        EXPECT_EQ(kind_of_test(p.program, t.test), t.kind) << head[round];
        EXPECT_EQ(r.out.rfind("seed 20261222\n" + verdict.substr(0, verdict.find("replay: ")), 0), 0u) << r.out;
        EXPECT_EQ(line_after(verdict, "shrunk input: ").rfind(p.verdict, 0), 0u) << verdict;
        EXPECT_NE(line_after(verdict, "shrunk ").find(", 1-minimal"), std::string::npos) << verdict;
        EXPECT_EQ(fault_of(p.program, input, "input.txt"), "");
        EXPECT_EQ(fault_of(p.program, f.file("original.txt"), "original.txt"), "");
        EXPECT_EQ(size_of(p.program, input).cases, 1u) << input;
        EXPECT_EQ(size_of(p.program, input).items, p.items) << input;
        // The files describe one run on the shrunk input: our answers, and what the solution printed.
        EXPECT_EQ(f.file("expected.txt"), run_process(program_bin(p.program), input).out);
        if (std::string(p.verdict) == "wrong answer") {
            ProcessResult again = run_process(solution, input);
            EXPECT_EQ(f.file("got.txt"), again.out);
            EXPECT_NE(first_difference(f.file("expected.txt"), again.out), "");
        }
        // The replay line runs the original test again and fails the same way.
        std::vector<std::string> replay = words_of(line_after(verdict, "replay: "));
        ASSERT_GE(replay.size(), 4u) << verdict;
        EXPECT_EQ(replay.front(), STRESS_BIN) << "the tool as it was started";
        replay.erase(replay.begin());
        ScratchDir again_out;
        replay.insert(replay.begin() + 1, {"--no-shrink", "--out", again_out.path.string()});
        ProcessResult replayed = stress(replay);
        EXPECT_EQ(replayed.status, 1) << replayed.out << replayed.err;
        EXPECT_NE(replayed.out.find("\n" + head[round] + "\n"), std::string::npos) << replayed.out << "\nwanted: " << head[round];
    }
    EXPECT_EQ(head[0], head[1]) << "the same failure whatever the number of jobs";
    EXPECT_EQ(shrunk[0], shrunk[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Stress, PlantedFault,
    ::testing::Values(Planted{"exitorder", "exitorder_no_tie", {}, "wrong answer", 2},
                      Planted{"linestrike", "linestrike_unshared", {}, "wrong answer", 3},
                      Planted{"sweeptour", "sweeptour_nearest", {}, "wrong answer", 4},
                      Planted{"sweeptour", "sweeptour_crash", {}, "crash", 6},
                      Planted{"exitorder", "exitorder_label_difference", {}, "wrong answer", 2},
                      Planted{"exitorder", "exitorder_hang", {"--timeout", "0.5", "--shrink-time", "20"}, "time-out", 4},
                      // Each of its runs fills the memory limit: slow on a loaded machine, under a sanitizer slower.
                      Planted{"linestrike", "linestrike_hog", {"--memory", "256", "--shrink-time", "60"},
                              "memory limit", 3}),
    [](const ::testing::TestParamInfo<Planted>& param) { return std::string(param.param.solution); });

// Faults that show only with a large value shrink to the fewest items that show them, each value within twice
// the least that fails: the binary search of values, and items taken out with the others scaled up.
TEST(Stress, LargeValueFaultsShrinkToTheirLeast) {
    struct Row {
        const char* program;
        const char* solution;
        size_t items;
        uint64_t least;  // the least value that fails with that many items
    } rows[] = {
        {"sweeptour", "sweeptour_int_total", 2, uint64_t{1} << 31},
        {"sweeptour", "sweeptour_no_cap", 2, 10000000000000000},
        {"linestrike", "linestrike_short_weight", 2, 32768},
        {"exitorder", "exitorder_short_label", 1, 32768},
        // Not monotone: of two totals side by side past 2^53, one is right; binary search alone crawls here.
        {"sweeptour", "sweeptour_double", 2, (uint64_t{1} << 53) + 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.solution);
        ScratchDir out;
        // A budget that a sanitized build's slower runs cannot use up: the shrink ends when it is 1-minimal.
        ProcessResult r = stress({row.program, "--seed", "1", "--tests", "300", "--shrink-time", "120", "--out",
                                  out.path.string(), "--", planted(row.solution)});
        ASSERT_EQ(r.status, 1) << r.out << r.err;
        const std::string input = only_folder(out).file("input.txt");
        EXPECT_EQ(size_of(row.program, input).items, row.items) << input;
        EXPECT_GE(largest_value(input), row.least) << input;
        EXPECT_LE(largest_value(input), 2 * row.least) << input;
        EXPECT_NE(line_after(r.out, "shrunk ").find(", 1-minimal"), std::string::npos) << r.out;
    }
}

// A failure found at the largest size shrinks by chunks to the fewest items that show it, 1-minimal: a tie
// mishandled at exit keys from 65536 on, in one case of 100000 items, comes down to the two tied items.
TEST(Stress, MaxSizeFailureShrinksToTheFewestItems) {
    ScratchDir out;
    // A generous budget: the test is of where the shrinking ends, not of how fast it gets there.
    ProcessResult r = stress({"exitorder", "--seed", "12345", "--size", "max", "--kind", "ties", "--test", "4",
                              "--shrink-time", "300", "--out", out.path.string(), "--", planted("exitorder_tie_big")});
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("(ties, max): wrong answer"), std::string::npos) << r.out;
    // The max input is a small case of 7 items and then the one of 100000 items.
    EXPECT_NE(line_after(r.out, "shrunk 2 cases, 100007 items to ").find(", 1-minimal"), std::string::npos) << r.out;
    const std::string input = only_folder(out).file("input.txt");
    EXPECT_EQ(size_of("exitorder", input).items, 2u) << input;
    EXPECT_GE(largest_value(input), 65536u) << input;
}

// A table never cleared between cases: the shrunk input keeps two cases, and the summary says that the second
// passes on its own, which names the cause.
TEST(Stress, StateKeptBetweenCasesIsNamed) {
    ScratchDir out;
    ProcessResult r = stress({"exitorder", "--seed", "20261222", "--tests", "300", "--out", out.path.string(), "--",
                              planted("exitorder_no_reset")});
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    const std::string said = "\ncase 2 fails only after case 1: it passes on its own (state kept between cases?)\n";
    EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
    const Folder f = only_folder(out);
    EXPECT_NE(f.file("verdict.txt").find(said), std::string::npos);
    EXPECT_EQ(size_of("exitorder", f.file("input.txt")).cases, 2u);
}

// The second line of stress's output: the verdict of the failure, after "seed S".
std::string verdict_line(const std::string& out) {
    const size_t start = out.find('\n') + 1;
    return out.substr(start, out.find('\n', start) - start);
}

// A solution wrong one run in four, by chance: its failure is run again and called flaky with its counts (in
// the summary, verdict.txt and the report page); it is not shrunk, and nothing calls it 1-minimal. Three reruns
// that all fail come one time in 64: such a run is a failure that came every time, so more seeds are tried.
TEST(Stress, FlakyFailureIsNamedAndNotShrunk) {
    static const std::regex flaky(
        R"(^test \d+ \([a-z]+, small\): flaky: failed ([123]) of 4 runs; wrong answer: line 1: expected -?\d+, got 0$)");
    std::string head;
    bool seen = false;
    for (int seed = 1; seed <= 5 && !seen; ++seed) {
        ScratchDir out;
        ProcessResult r = stress({"exitorder", "--seed", std::to_string(seed), "--tests", "300", "-j", "1", "--out",
                                  out.path.string(), "--", HOSTILE_BIN, "flaky", program_bin("exitorder")});
        ASSERT_EQ(r.status, 1) << r.out << r.err;
        head = verdict_line(r.out);
        std::smatch m;
        if (!std::regex_match(head, m, flaky)) continue;
        seen = true;
        EXPECT_EQ(line_after(r.out, "not shrunk: "), "the failure is flaky, so a smaller input that passes would prove nothing")
            << r.out;
        EXPECT_EQ(r.out.find("1-minimal"), std::string::npos) << r.out;
        const Folder f = only_folder(out);
        EXPECT_EQ(first_line(f.file("verdict.txt")), head);
        EXPECT_NE(f.file("report.html").find("flaky: failed " + std::string(m[1]) + " of 4 runs"), std::string::npos);
        EXPECT_EQ(f.file("input.txt"), f.file("original.txt"));
    }
    EXPECT_TRUE(seen) << "no failure was called flaky; the last: " << head;
}

// Solutions wrong on chosen runs of each input (hostile's sighting): a replay that passes its first run is run
// again before it is called a pass; a shrunk input is run again before it is called 1-minimal.
TEST(Stress, ReplayThatPassesOnceIsRunAgain) {
    ScratchDir seen, out;
    // Wrong on the second run of each input: seed 1's test 1 passes its first.
    ProcessResult r = stress({"exitorder", "--seed", "1", "--test", "1", "--out", out.path.string(), "--", HOSTILE_BIN,
                              "sighting", "2", "99", seen.path.string(), program_bin("exitorder")});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string head = verdict_line(r.out);
    EXPECT_EQ(head.rfind("test 1 (", 0), 0u) << r.out;
    EXPECT_NE(head.find("): flaky: failed 1 of 4 runs; wrong answer: line 1: "), std::string::npos) << r.out;
}

TEST(Stress, ShrunkInputThatDoesNotFailAgainIsNotOneMinimal) {
    ScratchDir seen, out;
    // Wrong on every run of several cases (seed 1's test 1 has several), on the first run of one case.
    ProcessResult r = stress({"exitorder", "--seed", "1", "--tests", "300", "-j", "1", "--out", out.path.string(), "--",
                              HOSTILE_BIN, "sighting", "1", "1", seen.path.string(), program_bin("exitorder")});
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(parse_test_line(verdict_line(r.out)).verdict, "wrong answer") << r.out;
    EXPECT_NE(line_after(r.out, "shrunk ").find(" to 1 case, "), std::string::npos) << r.out;
    EXPECT_NE(line_after(r.out, "shrunk ").find(", not 1-minimal: the shrunk input is flaky"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(", 1-minimal"), std::string::npos) << r.out;
    EXPECT_EQ(line_after(r.out, "shrunk input: ").rfind("flaky: failed 1 of 4 runs; wrong answer: line 1: ", 0), 0u) << r.out;
    EXPECT_EQ(line_after(only_folder(out).file("verdict.txt"), "shrunk input: "), line_after(r.out, "shrunk input: "));
}

// Shrinking is budgeted in runs: a budget that ends it says so, and the same budget gives the same input however
// fast the runs were (here once on one job and once with every core busy running other tests). The clock is only
// a cap, and a cap that ends it says that it was the clock.
TEST(Stress, ShrinkingIsBudgetedInRunsAndTheClockIsACap) {
    std::vector<std::string> shrunk;
    for (const char* jobs : {"1", "16"}) {
        ScratchDir out;
        ProcessResult r = stress({"exitorder", "--seed", "12345", "--tests", "64", "-j", jobs, "--shrink-runs", "6",
                                  "--out", out.path.string(), "--", planted("exitorder_no_tie")});
        ASSERT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(line_after(r.out, "shrunk ").find(" in 6 runs ("), std::string::npos) << r.out;
        EXPECT_NE(line_after(r.out, "shrunk ").find(", stopped at --shrink-runs 6 before it was 1-minimal"), std::string::npos) << r.out;
        shrunk.push_back(only_folder(out).file("input.txt"));
    }
    EXPECT_EQ(shrunk[0], shrunk[1]);
    ScratchDir out;
    ProcessResult capped = stress({"exitorder", "--seed", "12345", "--tests", "64", "--shrink-time", "0", "--out",
                                   out.path.string(), "--", planted("exitorder_no_tie")});
    ASSERT_EQ(capped.status, 1) << capped.out << capped.err;
    EXPECT_NE(line_after(capped.out, "not shrunk in 0 runs").find(
                  ", stopped by the clock at --shrink-time 0 before it was 1-minimal (--shrink-runs 2000 not used up)"),
              std::string::npos)
        << capped.out;
}

// --input in a layout of its own: a solution that fails only where the input holds a tab is shrunk in that layout,
// to one case (written canonically, every smaller input would pass, and two cases were called 1-minimal).
TEST(Stress, OwnInputShrinksInItsOwnWhiteSpace) {
    ScratchDir dir;
    const std::string mine = dir.script("mine.txt", "2\n3\t10\t3\n1\t-1\n4\t2\n5\t-3\n1\t10\t1\n3\t-1\n");
    const std::string solution = dir.script(
        "tabs", "#!/bin/sh\nin=$(mktemp)\ncat > \"$in\"\nif grep -q \"$(printf '\\t')\" \"$in\"; then echo 0; else " +
                    program_bin("exitorder") + " < \"$in\"; fi\nrm -f \"$in\"\n");
    ScratchDir out;
    ProcessResult r = stress({"exitorder", "--input", mine, "--out", out.path.string(), "--shrink-time", "300", "--", solution});
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("\nshrunk 2 cases, 4 items to 1 case, 1 item in "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", 1-minimal\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nevery smaller input tried was written in the white space of " + mine + "\n"), std::string::npos) << r.out;
    const std::string shrunk = only_folder(out).file("input.txt");
    EXPECT_NE(shrunk.find('\t'), std::string::npos) << shrunk;
    EXPECT_EQ(shrunk.rfind("1\n", 0), 0u) << shrunk;
}

// --input: an input of one's own is judged as a test is; failing, it is shrunk, saved and replayed by its own
// line (exit 1); passing, the verdict (exit 0); invalid, refused before any run (exit 2).
TEST(Stress, OwnInputIsJudgedShrunkAndSaved) {
    ScratchDir dir;
    const std::string mine = (dir.path / "mine.txt").string();
    std::ofstream(mine) << generate_input("exitorder", "ties", SizeClass::max, 12345, 4);
    const std::string out = (dir.path / "out").string();
    // A budget no build or load uses up: the shrink's end is what is checked, not its speed.
    ProcessResult r =
        stress({"exitorder", "--input", mine, "--out", out, "--shrink-time", "300", "--", planted("exitorder_tie_big")});
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("input " + mine + ": wrong answer: line 2: expected ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nshrunk 2 cases, 100007 items to 1 case, 2 items in "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nreplay: " STRESS_BIN " exitorder --input " + mine + " -- "), std::string::npos) << r.out;
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(out)) folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(slurp(folders.front() / "original.txt"), slurp(mine));
    EXPECT_EQ(size_of("exitorder", slurp(folders.front() / "input.txt")).items, 2u);

    ProcessResult passed = stress({"exitorder", "--input", mine, "--out", out, "--", program_bin("exitorder")});
    EXPECT_EQ(passed.status, 0) << passed.out << passed.err;
    EXPECT_EQ(passed.out, "input " + mine + ": ok\n");

    const std::string cut = dir.script("cut.txt", "1\n3 5\n");
    ProcessResult refused = stress({"exitorder", "--input", cut, "--", program_bin("exitorder")});
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_EQ(refused.err.rfind("stress: --input is not a valid input of exitorder: " + cut + ":3:1: ", 0), 0u) << refused.err;
    EXPECT_EQ(refused.out, "");
}

// A solution may map its standard input, as judges give it a file: stress's runs, its shrinking's among them,
// give it one too. A right one passes; a wrong one fails as it would read through a pipe, and shrinks as far.
TEST(Stress, SolutionThatMapsItsInputIsGivenAFile) {
    ScratchDir out;
    ProcessResult right = stress({"exitorder", "--seed", "1", "--tests", "40", "--out", out.path.string(), "--", HOSTILE_BIN,
                                  "mapped", program_bin("exitorder")});
    EXPECT_EQ(right.status, 0) << right.out << right.err;
    ProcessResult wrong = stress({"exitorder", "--seed", "20261222", "--tests", "300", "--shrink-time", "60", "--out",
                                  out.path.string(), "--", HOSTILE_BIN, "mapped", planted("exitorder_no_tie")});
    ASSERT_EQ(wrong.status, 1) << wrong.out << wrong.err;
    const Folder f = only_folder(out);
    EXPECT_EQ(parse_test_line(first_line(f.file("verdict.txt"))).verdict, "wrong answer") << wrong.out;
    EXPECT_NE(line_after(f.file("verdict.txt"), "shrunk ").find(", 1-minimal"), std::string::npos) << wrong.out;
    EXPECT_EQ(size_of("exitorder", f.file("input.txt")).items, 2u) << wrong.out;
}

// An input that is wrong at its first byte is refused there, however much follows: /dev/zero never ends, so a
// stress that read it whole before validating it would grow until the limit set here ends it.
TEST(Stress, EndlessInputIsRefusedAtItsFirstFault) {
    ProcessOptions options;
    options.args = {"exitorder", "--input", "/dev/zero", "--", program_bin("exitorder")};
    options.timeout_seconds = 120;
#if !defined(SOLVERS_SANITIZE)
    options.address_limit = 4ul << 30;
#endif
    const ProcessResult r = run_process(STRESS_BIN, "", options);
    EXPECT_EQ(r.end, RunEnd::exited);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind("stress: --input is not a valid input of exitorder: /dev/zero:1:1: not a decimal integer", 0), 0u)
        << r.err;
    EXPECT_LT(r.peak_rss_kib, 256 << 10);
}

// A solution built with the sanitizers, reading past its table: its crash's verdict is the sanitizer's summary
// naming the source line, not the last line of its report, and the report page shows that standard error,
// escaped. Any input shows it: the shrunk one has one point.
TEST(Stress, SanitizerReportIsTheVerdict) {
    ScratchDir out;
    ProcessResult r = stress({"sweeptour", "--seed", "5", "--tests", "300", "--out", out.path.string(), "--",
                              planted("sweeptour_overrun")});
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    static const std::regex verdict(
        R"(\): crash: exit status \d+: SUMMARY: AddressSanitizer: heap-buffer-overflow \S*sweeptour_overrun\.cpp:\d+(?::\d+)? in main\n)");
    EXPECT_TRUE(std::regex_search(r.out, verdict)) << r.out;
    const Folder f = only_folder(out);
    EXPECT_EQ(size_of("sweeptour", f.file("input.txt")).items, 1u);
    const std::string page = f.file("report.html");
    const size_t section = page.find("<section id=\"report-stderr\">");
    ASSERT_NE(section, std::string::npos);
    EXPECT_NE(page.find("ERROR: AddressSanitizer: heap-buffer-overflow", section), std::string::npos);
    EXPECT_NE(page.find("ABORTING", section), std::string::npos) << "the tail of standard error";
}

// Without --size a run reaches the medium and max sizes: a table of 101 points where 104 are needed is found,
// its crash says the library's own words, its standard error is kept, and it shrinks to the 102 points that
// need the table. With --size small the same run passes.
TEST(Stress, DefaultRunReachesEverySize) {
    ScratchDir out;
    const std::string solution = planted("sweeptour_table101");
    ProcessResult r = stress({"sweeptour", "--seed", "5", "--tests", "300", "--out", out.path.string(), "--", solution});
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    const TestLine t = parse_test_line(first_line(r.out.substr(r.out.find('\n') + 1)));
    EXPECT_EQ(t.verdict, "crash") << r.out;
    EXPECT_NE(t.size, "small") << r.out;
    EXPECT_NE(r.out.find("_M_range_check"), std::string::npos) << "the last line of its standard error: " << r.out;
    const Folder f = only_folder(out);
    EXPECT_NE(f.file("stderr.txt").find("terminate called after throwing an instance of 'std::out_of_range'"),
              std::string::npos);
    EXPECT_EQ(size_of("sweeptour", f.file("input.txt")).items, 102u);
    // Every test before it passed, and so every smaller size: the summary names the smallest that fails.
    const std::string smaller = t.size == "max" ? "small and medium" : "small";
    EXPECT_NE(r.out.find("\nfails first at size " + t.size + "; every " + smaller + " test passed\n"), std::string::npos)
        << r.out;
    // A replay runs that test alone: it knows of no other size.
    ProcessResult replayed = stress({"sweeptour", "--seed", "5", "--test", std::to_string(t.test), "--no-shrink", "--out",
                                     out.path.string(), "--", solution});
    EXPECT_EQ(replayed.status, 1) << replayed.out;
    EXPECT_EQ(replayed.out.find("fails first"), std::string::npos) << replayed.out;

    ProcessResult small = stress({"sweeptour", "--seed", "5", "--tests", "300", "--size", "small", "--out",
                                  out.path.string(), "--", solution});
    EXPECT_EQ(small.status, 0) << small.out;
}

// The default run (every kind in turn, its mix of sizes) fails the faults that only extreme and worst-case inputs
// show, whatever the seed: a comparator that orders two departures by the difference of their labels (it wraps
// for labels far apart), and a linestrike that tries each line on every rectangle still present (n m checks on
// lines that meet no rectangle), which passes every random kind at every size and times out on kind miss, and on
// kind thin at max, whose every line is on y.
TEST(Stress, DefaultRunFailsEdgeAndSlowFaults) {
    const struct {
        const char* program;
        const char* solution;
        const char* verdict;
        const char* kind;  // of the first failing test, where only these kinds can show the fault
    } rows[] = {
        {"exitorder", "exitorder_label_difference", "wrong answer", nullptr},
        {"linestrike", "linestrike_scan", "time-out", "thin miss"},
    };
    for (const auto& row : rows)
        for (const char* seed : {"1", "2", "3"}) {
            SCOPED_TRACE(std::string(row.solution) + ", seed " + seed);
            ScratchDir out;
            // The slow solution takes 10 s and more on a max miss test and well under 0.1 s on the others: a limit
            // of 6 s keeps a loaded machine from timing out another kind first.
            ProcessResult r = stress({row.program, "--seed", seed, "--no-shrink", "--timeout", "6", "--out",
                                      out.path.string(), "--", planted(row.solution)});
            ASSERT_EQ(r.status, 1) << r.out << r.err;
            const TestLine t = parse_test_line(first_line(r.out.substr(r.out.find('\n') + 1)));
            EXPECT_EQ(t.verdict, row.verdict) << r.out;
            if (row.kind) {
                EXPECT_NE((std::string(" ") + row.kind + " ").find(" " + t.kind + " "), std::string::npos) << r.out;
            }
        }
}

// The size class of test T of a run without --size: of the rounds of one test per kind, every 4th is medium and
// every 32nd max.
SizeClass size_of_test(const std::string& program, int64_t test) {
    const int64_t round = (test - 1) / static_cast<int64_t>(generator_kinds(program).size());
    return round % 32 == 31 ? SizeClass::max : round % 4 == 3 ? SizeClass::medium : SizeClass::small;
}

// A time-out at the largest size (a slow linestrike on lines that meet no rectangle): the summary says that the
// smaller sizes passed, and the page says how long the run took of its limit, how many answers came and that they
// are ours so far, and the largest input of the kind that passed before it, worked out here again from the
// generator; it shows no difference at the end of the unfinished output.
TEST(Stress, TimeOutPageSaysHowFarTheRunGot) {
    ScratchDir out;
    ProcessResult r = stress({"linestrike", "--seed", "1", "--timeout", "3", "--no-shrink", "--out", out.path.string(),
                              "--", planted("linestrike_scan")});
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    const TestLine t = parse_test_line(first_line(r.out.substr(r.out.find('\n') + 1)));
    ASSERT_EQ(t.verdict, "time-out") << r.out;
    ASSERT_EQ(t.size, "max") << r.out;
    EXPECT_NE(r.out.find("\nfails first at size max; every small and medium test passed\n"), std::string::npos) << r.out;
    const Folder f = only_folder(out);
    const std::string page = f.file("report.html");
    EXPECT_EQ(page.find("end of output"), std::string::npos);
    EXPECT_TRUE(std::regex_search(page, std::regex(R"(id="time-out-time">Stopped after \d+\.\d\d s; its limit is 3 s\.<)")))
        << page.substr(0, 4000);

    // The answers that came and ours: all the same, but that the stop may have cut the last short.
    const std::string got = f.file("got.txt");
    const std::vector<std::string> theirs = words_of(got), ours = words_of(f.file("expected.txt"));
    ASSERT_LE(theirs.size(), ours.size());
    size_t whole = theirs.size();
    if (whole > 0 && theirs.back() != ours[whole - 1]) {
        EXPECT_EQ(ours[whole - 1].rfind(theirs.back(), 0), 0u) << "answer " << whole << " is not cut short: " << theirs.back();
        EXPECT_FALSE(std::isspace(static_cast<unsigned char>(got.back())));
        --whole;
    }
    for (size_t i = 0; i < whole; ++i) ASSERT_EQ(theirs[i], ours[i]) << "answer " << i + 1;
    const std::string came = whole == 0 ? "No "
                                        : std::to_string(whole) + (whole == 1 ? " answer" : " answers") + " of our " +
                                              std::to_string(ours.size()) + " came before it was stopped, and they match ours so far";
    EXPECT_NE(page.find("id=\"time-out-answers\">" + came), std::string::npos) << came;

    // The passing test of the kind below it with the most items, the first of equals.
    int64_t largest = 0;
    InputSize most;
    for (int64_t test = 1; test < t.test; ++test) {
        if (kind_of_test("linestrike", test) != t.kind) continue;
        const InputSize z = size_of("linestrike", generate_input("linestrike", t.kind, size_of_test("linestrike", test), 1,
                                                                 static_cast<uint64_t>(test)));
        if (largest == 0 || z.items > most.items) {
            largest = test;
            most = z;
        }
    }
    ASSERT_GT(largest, 0);
    const std::string named = "The largest input of its kind that passed: test " + std::to_string(largest) + " (" + t.kind +
                              ", " + size_class_name(size_of_test("linestrike", largest)) + "), " +
                              std::to_string(most.cases) + (most.cases == 1 ? " case, " : " cases, ") +
                              std::to_string(most.items) + " items, in ";
    EXPECT_NE(page.find(named), std::string::npos) << named;
}

// Our own programs as the solution pass, against themselves and against the brute force, and the summary
// names the slowest test, its kind and size, and the peak memory.
TEST(Stress, CorrectSolutionsPass) {
    for (const std::string& program : program_names()) {
        SCOPED_TRACE(program);
        ScratchDir out;
        // Max inputs come too: a sanitizer build of our programs needs more than the default time-out for them.
        ProcessResult r = stress({program, "--seed", "3", "--tests", "1000", "--timeout", "60", "--out", out.path.string(),
                                  "--", program_bin(program)});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("1000 tests passed"), std::string::npos) << r.out;
        static const std::regex slowest(R"(\nslowest: test \d+ \([a-z]+, (small|medium|max)\), \d+\.\d\d s of 60 s; peak \d+ MB \(test \d+\)\n)");
        EXPECT_TRUE(std::regex_search(r.out, slowest)) << r.out;
        ProcessResult b = stress({program, "--seed", "4", "--tests", "300", "--against", "brute", "--", program_bin(program)});
        EXPECT_EQ(b.status, 0) << b.out << b.err;
        EXPECT_EQ(r.err, "") << "no progress line when standard error is not a terminal";
    }
}

// A test's input depends on the seed and its number only: a replayed passing test passes alone.
TEST(Stress, ReplayedTestIsTheSameTest) {
    ProcessResult r = stress({"sweeptour", "--seed", "9", "--test", "42", "--", program_bin("sweeptour")});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\ntest 42 passed 4 of 4 runs\n"), std::string::npos) << r.out;
}

// Every process a solution starts ends with its run, also one that leaves its process group or session, with
// its output kept open or closed, and one that never rests; none is left when stress returns.
TEST(Stress, EscapedProcessesEndWithTheirRun) {
    const std::vector<std::vector<std::string>> hostile{
        {"escape", "setsid", "exits", "keeps"},  {"escape", "setpgid", "exits", "closes"},
        {"escape", "double", "exits", "closes"}, {"escape", "leapfrog", "exits", "closes"},
        {"escape", "setsid", "spins", "keeps"},  {"daemon"},
        {"spin", "setsid"},
    };
    for (std::vector<std::string> how : hostile) {
        const std::string marker = marker_for(how.front());
        std::string name;
        for (const std::string& w : how) name += w + " ";
        SCOPED_TRACE(name);
        how.push_back(marker);
        ScratchDir out;
        std::vector<std::string> args{"exitorder", "--seed", "1", "--tests", "8", "-j", "4", "--timeout", "1", "--no-shrink",
                                      "--out", out.path.string(), "--", HOSTILE_BIN};
        args.insert(args.end(), how.begin(), how.end());
        ProcessResult r = stress(args, 120);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(none_left(marker)) << "a process of the solution outlived stress";
        end_strays(marker);
    }
}

// A solution that answers right but leaves a process holding its output is not passed, and each run ends at
// once instead of at the time-out.
TEST(Stress, LeftoverHoldingTheOutputIsNotPassed) {
    ScratchDir dir;
    const std::string marker = marker_for("leftover");
    const std::string solution = dir.script("mine", "#!/bin/sh\n" + std::string(HOSTILE_BIN) + " spin plain " + marker +
                                                        " < /dev/null &\nexec " + program_bin("exitorder") + "\n");
    const auto start = std::chrono::steady_clock::now();
    ProcessResult r = stress({"exitorder", "--seed", "1", "--tests", "4", "-j", "1", "--timeout", "20", "--no-shrink",
                              "--out", dir.path.string() + "/out", "--", solution},
                             120);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(": crash: exit status 0, but processes it started were still running"), std::string::npos) << r.out;
    EXPECT_LT(seconds, 20) << "a run waited for the leftover until the time-out";
    EXPECT_TRUE(none_left(marker));
    end_strays(marker);
}

// A solution that answers right but leaves a sibling (clone(CLONE_PARENT): a child of stress itself) that calls
// setsid, closes its output and sleeps is a crash with one job, and its replay says the same.
TEST(Stress, SiblingOfTheSolutionIsACrashInTheRunAndItsReplay) {
    ScratchDir dir;
    const std::string marker = marker_for("sibling");
    const std::vector<std::string> solution{"--", HOSTILE_BIN, "sibling", marker, program_bin("exitorder")};
    std::vector<std::string> run{"exitorder", "--seed", "1", "--tests", "5", "-j", "1", "--no-shrink", "--out",
                                 dir.path.string() + "/out"};
    std::vector<std::string> replay{"exitorder", "--seed", "1", "--test", "1"};
    for (std::vector<std::string>* args : {&run, &replay}) {
        args->insert(args->end(), solution.begin(), solution.end());
        ProcessResult r = stress(*args, 120);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("crash: exit status 0, but processes it started were still running"), std::string::npos)
            << r.out;
        EXPECT_TRUE(none_left(marker)) << "the sibling outlived stress";
        end_strays(marker);
    }
}

// stress on three jobs of solutions that spin, started and seen running: three solutions, and stress itself, whose
// command line holds the marker too.
void start_spinning_stress(Child& stress_run, const std::string& marker) {
    ASSERT_TRUE(stress_run.read_until("seed 1\n", 30)) << stress_run.seen;
    for (int i = 0; i < 500 && processes_with(marker).size() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(processes_with(marker).size(), 4u);
}

std::vector<std::string> spinning_stress_args(const ScratchDir& out, const std::string& marker) {
    return {"exitorder", "--seed", "1", "--tests", "50", "-j", "3", "--timeout", "60", "--out",
            out.path.string(), "--", HOSTILE_BIN, "spin", "plain", marker};
}

// stress killed outright can say nothing, but its solutions die with it.
TEST(Stress, KilledStressTakesItsSolutionsWithIt) {
    const std::string marker = marker_for("killed");
    ScratchDir out;
    Child stress_run(spinning_stress_args(out, marker));
    ASSERT_NO_FATAL_FAILURE(start_spinning_stress(stress_run, marker));
    kill(stress_run.pid, SIGKILL);
    stress_run.wait_exit(30);
    EXPECT_TRUE(none_left(marker)) << "a solution outlived stress";
    end_strays(marker);
}

// SIGINT, SIGTERM and SIGHUP end every running solution, say how many tests ran, and exit 128 + the signal.
TEST(Stress, SignalsEndEveryRun) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const std::string marker = marker_for("signal");
        ScratchDir out;
        Child stress_run(spinning_stress_args(out, marker));
        ASSERT_NO_FATAL_FAILURE(start_spinning_stress(stress_run, marker));
        kill(stress_run.pid, sig);
        EXPECT_EQ(stress_run.wait_exit(30), 128 + sig) << stress_run.seen;
        EXPECT_NE(stress_run.seen.find("stopped by " + signal_name(sig) + ": 0 tests run, 0 failed\n"), std::string::npos)
            << stress_run.seen;
        EXPECT_TRUE(none_left(marker));
        end_strays(marker);
    }
}

// A signal while a failure is being shrunk: the shrinking stops, the failure found so far is reported and saved.
TEST(Stress, SignalWhileShrinkingReportsTheFailure) {
    ScratchDir out;
    Child stress_run({"exitorder", "--seed", "20261222", "--tests", "300", "--timeout", "2", "--shrink-time", "120",
                      "--out", out.path.string(), "--", planted("exitorder_hang")});
    ASSERT_TRUE(stress_run.read_until(": time-out: still running after 2 s\n", 60)) << stress_run.seen;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    kill(stress_run.pid, SIGINT);
    EXPECT_EQ(stress_run.wait_exit(30), 130) << stress_run.seen;
    EXPECT_NE(stress_run.seen.find(", stopped by SIGINT before it was 1-minimal\n"), std::string::npos) << stress_run.seen;
    const Folder f = only_folder(out);
    EXPECT_EQ(first_line(f.file("verdict.txt")), first_line(stress_run.seen.substr(stress_run.seen.find('\n') + 1)));
    EXPECT_EQ(fault_of("exitorder", f.file("input.txt"), "input.txt"), "");
}

// Standard error is read whole but kept as a bounded tail: a flood costs stress no memory, and the crash's
// last line is in its verdict and in stderr.txt.
TEST(Stress, StandardErrorFloodIsKeptAsItsTail) {
    ScratchDir dir;
    const std::string solution =
        dir.script("mine", "#!/bin/sh\nyes 'a line of the flood' | head -c 1000000000 >&2\necho 'the last words' >&2\nexit 3\n");
    ProcessResult r = stress({"exitorder", "--seed", "1", "--tests", "2", "-j", "2", "--timeout", "120", "--no-shrink",
                              "--out", dir.path.string() + "/out", "--", solution},
                             300);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(": crash: exit status 3: the last words\n"), std::string::npos) << r.out;
    EXPECT_LT(r.peak_rss_kib, 200 * 1024) << "standard error held whole";
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path / "out")) folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    const std::string err = slurp(folders.front() / "stderr.txt");
    EXPECT_LE(err.size(), 1u << 20);
    EXPECT_EQ(err.substr(err.size() - 15), "the last words\n");
    EXPECT_NE(slurp(folders.front() / "verdict.txt").find("before them dropped"), std::string::npos);
}

// Right answers and then 63 MiB of one-character tokens: a wrong answer found as the output comes, its folder
// and page written, and stress's peak bounded (the whole output, or its tokens, once cost gigabytes): got.txt
// holds the head of the output and verdict.txt says how much more there was; the page marks the first token past ours.
TEST(Stress, FloodOfTokensCostsBoundedMemory) {
    ScratchDir dir;
    ProcessResult r = stress({"exitorder", "--seed", "1", "--tests", "2", "-j", "1", "--timeout", "120", "--no-shrink", "--out",
                              dir.path.string() + "/out", "--", HOSTILE_BIN, "flood", "63", "tokens", program_bin("exitorder")});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(": wrong answer: line "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": expected end of output, got 1 ("), std::string::npos) << r.out;
    EXPECT_LT(r.peak_rss_kib, 256 * 1024) << "stress's peak";
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path / "out")) folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    const std::string got = slurp(folders.front() / "got.txt");
    EXPECT_EQ(got.size(), 1u << 20);
    const std::string verdict = slurp(folders.front() / "verdict.txt");
    EXPECT_NE(verdict.find("got.txt: the first " + std::to_string(got.size()) + " bytes of its output ("), std::string::npos)
        << verdict;
    EXPECT_NE(slurp(folders.front() / "report.html").find("id=\"first-difference\">1<"), std::string::npos);
}

// Two runs into one folder keep both failures whole: the second gets a name of its own, nothing of the first
// changes and no file of a run lies beside another's; what makes runs distinct is in the name.
TEST(Stress, FailureFoldersNeverOverwrite) {
    ScratchDir out;
    const std::vector<std::string> args{"exitorder", "--seed", "7", "--out", out.path.string(), "--",
                                        planted("exitorder_no_tie")};
    ASSERT_EQ(stress(args).status, 1);
    const std::vector<std::filesystem::path> once = out.entries();
    ASSERT_EQ(once.size(), 1u);
    std::vector<std::pair<std::string, std::string>> before;
    for (const auto& entry : std::filesystem::directory_iterator(once.front()))
        before.push_back({entry.path().filename().string(), slurp(entry.path())});
    std::sort(before.begin(), before.end());
    ASSERT_EQ(stress(args).status, 1);
    ProcessResult sized = stress({"exitorder", "--seed", "7", "--size", "small", "--kind", "ties", "--out",
                                  out.path.string(), "--", planted("exitorder_no_tie")});
    ASSERT_EQ(sized.status, 1);
    const std::vector<std::filesystem::path> all = out.entries();
    ASSERT_EQ(all.size(), 3u) << "hidden or half-written folders left behind";
    EXPECT_TRUE(std::filesystem::is_directory(once.front().string() + "-2"));
    std::vector<std::pair<std::string, std::string>> after;
    for (const auto& entry : std::filesystem::directory_iterator(once.front()))
        after.push_back({entry.path().filename().string(), slurp(entry.path())});
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
    bool named = false;
    for (const auto& p : all) named = named || p.filename().string().find("-ties-small-") != std::string::npos;
    EXPECT_TRUE(named) << all[0] << " " << all[2];
    EXPECT_NE(line_after(sized.out, "saved in ").find("-ties-small-"), std::string::npos) << sized.out;
}

// Numbers on the command line are in range or refused in one line with exit status 2, before any test; so is
// a command the kernel cannot run, an --out that cannot be written and a memory limit the command cannot start
// under.
TEST(Stress, OptionsRefusedInOneLine) {
    ScratchDir dir;
    const std::string no_hash_bang = dir.script("plain", "echo 1\n");
    const std::string empty = dir.script("empty", "");
    const std::string no_interpreter = dir.script("lost", "#!/no/such/interpreter\necho 1\n");
    const std::string a_file = dir.script("file", "#!/bin/sh\n");
    const std::string cat = "/bin/cat";
    const std::string jobs = std::to_string(64 * std::max(1u, std::thread::hardware_concurrency()) + 1);
    struct Row {
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {{"--timeout", "nan", "--", cat}, "stress: --timeout takes seconds above 0 up to 86400, not 'nan'"},
        {{"--timeout", "inf", "--", cat}, "stress: --timeout takes seconds above 0"},
        {{"--timeout", "0", "--", cat}, "stress: --timeout takes seconds above 0"},
        {{"--timeout=-1", "--", cat}, "stress: --timeout takes seconds above 0"},
        {{"--timeout", "1e3", "--", cat}, "stress: --timeout takes seconds above 0"},
        {{"--timeout", "86401", "--", cat}, "stress: --timeout takes seconds above 0 up to 86400"},
        {{"--time", "inf", "--", cat}, "stress: --time takes seconds above 0"},
        {{"--shrink-time", "nan", "--", cat}, "stress: --shrink-time takes seconds from 0"},
        {{"--memory", "nan", "--", cat}, "stress: --memory takes megabytes above 0"},
        {{"--memory", "inf", "--", cat}, "stress: --memory takes megabytes above 0"},
        {{"--memory", "0", "--", cat}, "stress: --memory takes megabytes above 0"},
        {{"--memory", "1e400", "--", cat}, "stress: --memory takes megabytes above 0 up to 16777216, not '1e400'"},
        {{"-j", jobs, "--", cat}, "stress: -j takes a number of jobs (64 per core at most) from 1 to"},
        {{"-j", "200000", "--", cat}, "stress: -j takes a number of jobs"},
        {{"-j", "0", "--", cat}, "stress: -j takes a number of jobs"},
        {{"--seed", "-5", "--", cat}, "stress: --seed takes a whole number from 0 to 18446744073709551615, not '-5'"},
        {{"--seed=-5", "--", cat}, "stress: --seed takes a whole number from 0 to 18446744073709551615, not '-5'"},
        {{"--seed", "18446744073709551616", "--", cat}, "stress: --seed takes a whole number"},
        {{"--seed", "0x10", "--", cat}, "stress: --seed takes a whole number"},
        {{"--tests", "99999999999999999999", "--", cat}, "stress: --tests takes a number of tests from 1 to 1000000000000"},
        {{"--tests", "0", "--", cat}, "stress: --tests takes a number of tests"},
        {{"--test", "0", "--", cat}, "stress: --test takes a test number from 1"},
        {{"--", no_hash_bang}, "stress: cannot start " + no_hash_bang + ": "},
        {{"--", empty}, "stress: cannot start " + empty + ": "},
        {{"--", no_interpreter}, "stress: cannot start " + no_interpreter + ": "},
        {{"--memory", "256", "--", no_hash_bang}, "stress: cannot start " + no_hash_bang + ": "},
        {{"--out", a_file, "--", cat}, "stress: --out " + a_file + ": "},
        {{"--out", a_file + "/under", "--", cat}, "stress: --out " + a_file + "/under: "},
        {{"--memory", "0.5", "--", program_bin("exitorder")}, "stress: --memory 0.5 is too small for " + program_bin("exitorder") + " to start"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args{"exitorder"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        SCOPED_TRACE(row.args.front() + " " + row.args[1]);
        ProcessResult r = stress(args, 60);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_EQ(r.err.rfind(row.message, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_EQ(r.out.find("seed"), std::string::npos) << "refused before the first test";
    }
    // At the edges of their ranges, numbers are taken, and the replay line repeats them as they were given.
    ProcessResult r = stress({"exitorder", "--seed", "18446744073709551615", "--timeout", "1.25", "--memory", "300.5",
                              "--shrink-time", "0", "-j", "2", "--out",
                              dir.path.string() + "/out", "--", planted("exitorder_no_tie")});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("replay: " STRESS_BIN " exitorder --seed 18446744073709551615 --test "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" --timeout 1.25 --memory 300.5 -- "), std::string::npos) << r.out;
}

// A folder that cannot be written after the run still leaves the whole report on standard output.
TEST(Stress, ReportGoesOutWhenTheFolderCannotBeWritten) {
    ScratchDir dir;
    const std::string out = (dir.path / "out").string();
    // Wrong, and on its way it puts a file where the failure folder must go.
    const std::string solution = dir.script("mine", "#!/bin/sh\nrm -rf " + out + "; echo > " + out + "\necho x\n");
    ProcessResult r = stress({"exitorder", "--seed", "1", "--tests", "3", "--no-shrink", "--out", out, "--", solution});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(": wrong answer: line 1: expected "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nreplay: " STRESS_BIN " exitorder --seed 1 --test 1 -- "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("saved in"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.rfind("stress: the failure is not saved: ", 0), 0u) << r.err;
}

// What a solution writes is shown escaped and shortened in the verdict and in the trace; a NUL cuts nothing;
// output past our last answer is counted; and the trace explains the case whose answers differ.
TEST(Stress, SolutionOutputShownSafely) {
    ScratchDir dir;
    struct Row {
        const char* name;
        std::string body;   // after our program's answers are in $ours
        std::string shown;  // in the verdict line
    } rows[] = {
        {"nul", "printf '4\\000x\\n'", "got 4\\x00x"},
        {"bell", "printf '\\007\\n'", "got \\x07"},
        {"long", "printf '%0100d\\n' 7", "got " + std::string(40, '0') + "..."},
        {"extra", "printf '%s\\n7\\n8\\n9\\n' \"$ours\"", "expected end of output, got 7 (3 lines more than expected)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string solution = dir.script(row.name, "#!/bin/sh\nours=$(" + program_bin("exitorder") + ")\n" + row.body + "\n");
        const std::string out = (dir.path / (std::string(row.name) + "-out")).string();
        ProcessResult r = stress({"exitorder", "--seed", "1", "--tests", "3", "--shrink-time", "2", "--out", out, "--", solution});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.out.find(row.shown), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\nreplay: "), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find('\0'), std::string::npos);
        std::vector<std::filesystem::path> folders;
        for (const auto& entry : std::filesystem::directory_iterator(out)) folders.push_back(entry.path());
        ASSERT_EQ(folders.size(), 1u);
        const std::string trace = slurp(folders.front() / "trace.txt");
        EXPECT_EQ(trace.find('\0'), std::string::npos);
        EXPECT_EQ(trace.find(std::string(60, '0')), std::string::npos) << trace;
    }
}

// With the input as generated, the trace is of the case whose answer is the first that differs, not case 1.
TEST(Stress, TraceExplainsTheCaseThatDiffers) {
    ScratchDir out;
    ProcessResult r = stress({"exitorder", "--seed", "20261222", "--no-shrink", "--out", out.path.string(), "--",
                              planted("exitorder_no_tie")});
    ASSERT_EQ(r.status, 1) << r.out;
    static const std::regex line(R"(: wrong answer: line (\d+): )");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, line)) << r.out;
    ASSERT_NE(m[1], "1") << "this seed must fail past the first case to tell";
    // exitorder answers one line per case.
    EXPECT_EQ(only_folder(out).file("trace.txt").rfind("exitorder, case " + std::string(m[1]) + ": ", 0), 0u);
}

// "memory limit" needs a failed allocation's own words under the limit, and a run without the limit that does
// not fail the same way; any other failure is a crash.
TEST(Stress, MemoryLimitOnlyOnEvidence) {
    ScratchDir dir;
    struct Row {
        const char* name;
        std::string script;
        const char* verdict;
    } rows[] = {
        {"assert", "#!/bin/sh\necho \"mine: memory.cpp:12: Assertion 'memory_ok' failed.\" >&2\nkill -ABRT $$\n", "crash"},
        {"always", "#!/bin/sh\necho \"terminate called after throwing an instance of 'std::bad_alloc'\" >&2\nexit 134\n",
         "crash"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string solution = dir.script(row.name, row.script);
        ProcessResult r = stress({"exitorder", "--seed", "1", "--tests", "3", "--memory", "256", "--no-shrink", "--out",
                                  (dir.path / (std::string(row.name) + "-out")).string(), "--", solution});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(parse_test_line(first_line(r.out.substr(r.out.find('\n') + 1))).verdict, row.verdict) << r.out;
    }
}

// The verdicts of single runs, by a table.
// --strict-output: the same right answers in every layout but the canonical one are wrong, each departure named
// where it is; a wrong answer is still named by its token first.
TEST(Verdicts, StrictOutputTakesOnlyOneAnswerALine) {
    struct Layout {
        const char* out;
        const char* departure;  // "" when canonical
    };
    const Layout layouts[] = {
        {"1\n22\n-3\n", ""},
        {"1 22 -3\n", "line 1: expected a line end after the first answer, got a space"},
        {"1\n22\n-3", "line 3: expected a line end after answer 3, got end of output"},
        {"1\r\n22\r\n-3\r\n", "line 1: expected a line end after the first answer, got a carriage return"},
        {"1\n22 \n-3\n", "line 2: expected a line end after answer 2, got a space"},
        {"1\n22\n-3\n\n", "line 4: expected end of output at the start of the line, got a line end"},
        {"1\n\n22\n-3\n", "line 2: expected an answer at the start of the line, got a line end"},
        {" 1\n22\n-3\n", "line 1: expected an answer at the start of the line, got a space"},
        {"1\t\n22\n-3\n", "line 1: expected a line end after the first answer, got a tab"},
    };
    Limits strict;
    strict.strict_output = true;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.out);
        EXPECT_EQ(strict_layout(l.out), l.departure);
        ProcessResult r;
        r.end = RunEnd::exited;
        r.status = 0;
        r.out = l.out;
        EXPECT_TRUE(judge(r, "1\n22\n-3\n", Limits{}).ok()) << "tokens alone pass every layout";
        const Verdict v = judge(r, "1\n22\n-3\n", strict);
        EXPECT_EQ(v.ok(), std::string(l.departure).empty());
        if (!v.ok()) {
            EXPECT_EQ(v.kind, VerdictKind::wrong_answer);
            EXPECT_EQ(v.detail, l.departure);
        }
        EXPECT_EQ(judge(r, "1\n22\n-4\n", strict).detail, "line 3: expected -4, got -3");
    }
}

TEST(Verdicts, OfOneRun) {
    Limits limited;
    limited.memory_bytes = 256ul << 20;
    auto run = [](int status, int signal, const std::string& out, const std::string& err) {
        ProcessResult r;
        r.end = signal != 0 ? RunEnd::signaled : RunEnd::exited;
        r.status = status;
        r.signal = signal;
        r.out = out;
        r.err = err;
        return r;
    };
    // Right answers, but the run ended another way.
    auto ended = [&](RunEnd end, bool leftovers = false) {
        ProcessResult r = run(end == RunEnd::exited ? 0 : -1, end == RunEnd::exited ? 0 : SIGKILL, "1\n2\n", "");
        r.end = end;
        r.ended_leftovers = leftovers;
        if (end == RunEnd::not_started) {
            r = ProcessResult{};
            r.start_error = "Exec format error";
        }
        return r;
    };
    struct Row {
        const char* name;
        ProcessResult run;
        Limits limits;
        VerdictKind kind;
        const char* detail;
    } rows[] = {
        {"right", run(0, 0, "1\n2\n", ""), Limits{}, VerdictKind::ok, ""},
        {"white space aside", run(0, 0, "  1 \r\n\t2", ""), Limits{}, VerdictKind::ok, ""},
        {"leading zero", run(0, 0, "01\n2\n", ""), Limits{}, VerdictKind::wrong_answer, "line 1: expected 1, got 01"},
        {"plus sign", run(0, 0, "+1\n2\n", ""), Limits{}, VerdictKind::wrong_answer, "line 1: expected 1, got +1"},
        {"short", run(0, 0, "1\n", ""), Limits{}, VerdictKind::wrong_answer, "line 2: expected 2, got end of output"},
        {"extra", run(0, 0, "1\n2\n3 4\n5\n", ""), Limits{}, VerdictKind::wrong_answer,
         "line 3: expected end of output, got 3 (2 lines more than expected)"},
        {"bad_alloc", run(-1, SIGABRT, "", "terminate called after throwing an instance of 'std::bad_alloc'\n  what():  std::bad_alloc\n"),
         limited, VerdictKind::memory_limit,
         "SIGABRT: terminate called after throwing an instance of 'std::bad_alloc': std::bad_alloc (under a limit of 256 MB)"},
        {"ENOMEM", run(1, 0, "", "mine: Cannot allocate memory\n"), limited, VerdictKind::memory_limit,
         "exit status 1: mine: Cannot allocate memory (under a limit of 256 MB)"},
        {"no limit", run(-1, SIGABRT, "", "std::bad_alloc\n"), Limits{}, VerdictKind::crash, "SIGABRT: std::bad_alloc"},
        {"assert", run(-1, SIGABRT, "", "a.out: x.cpp:3: memory: Assertion `p' failed.\n"), limited, VerdictKind::crash,
         "SIGABRT: a.out: x.cpp:3: memory: Assertion `p' failed."},
        {"out of memory words", run(1, 0, "", "not enough memory for the table\n\n"), limited, VerdictKind::crash,
         "exit status 1: not enough memory for the table"},
        {"crash after right answers", run(-1, SIGSEGV, "1\n2\n", ""), Limits{}, VerdictKind::crash, "SIGSEGV"},
        {"did not start", ended(RunEnd::not_started), Limits{}, VerdictKind::crash, "could not start: Exec format error"},
        {"timed out", ended(RunEnd::timed_out), Limits{}, VerdictKind::time_out, "still running after 2 s"},
        {"output capped", ended(RunEnd::output_capped), Limits{}, VerdictKind::output_limit, "more than 64 MiB of output"},
        {"left processes running", ended(RunEnd::exited, true), Limits{}, VerdictKind::crash,
         "exit status 0, but processes it started were still running (ended with the run)"},
        // The telling line of standard error, not its last.
        {"address sanitizer", run(1, 0, "",
                                  "=================================================================\n"
                                  "==27875==ERROR: AddressSanitizer: global-buffer-overflow on address 0x55d0 at pc 0x55c8\n"
                                  "READ of size 8 at 0x55d0 thread T0\n    #0 0x55c8 in main /home/me/mine.cpp:31\n"
                                  "SUMMARY: AddressSanitizer: global-buffer-overflow /home/me/mine.cpp:31 in main\n"
                                  "Shadow bytes around the buggy address:\n  0x0ab: 00 00 f9 f9\n==27875==ABORTING\n"),
         Limits{}, VerdictKind::crash,
         "exit status 1: SUMMARY: AddressSanitizer: global-buffer-overflow /home/me/mine.cpp:31 in main"},
        {"undefined behaviour first", run(1, 0, "",
                                          "mine.cpp:31:12: runtime error: signed integer overflow: 2147483647 + 1\n"
                                          "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior mine.cpp:31:12\n"),
         Limits{}, VerdictKind::crash, "exit status 1: mine.cpp:31:12: runtime error: signed integer overflow: 2147483647 + 1"},
        {"exception", run(-1, SIGABRT, "", "terminate called after throwing an instance of 'std::out_of_range'\n"
                                           "  what():  vector::_M_range_check: __n (which is 104) >= this->size()\n"
                                           "stack dump follows\n"),
         Limits{}, VerdictKind::crash,
         "SIGABRT: terminate called after throwing an instance of 'std::out_of_range': vector::_M_range_check: __n (which is 104) >= this->size()"},
        {"assertion among others", run(-1, SIGABRT, "", "step 1\nmine: mine.cpp:9: int main(): Assertion `n < 104' failed.\nbye\n"),
         Limits{}, VerdictKind::crash, "SIGABRT: mine: mine.cpp:9: int main(): Assertion `n < 104' failed."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Verdict v = judge(row.run, "1\n2\n", row.limits);
        EXPECT_EQ(v.name(), verdict_name(row.kind));
        EXPECT_EQ(v.detail, row.detail);
    }
    EXPECT_EQ(judge(run(0, 0, "1\n3\n", ""), "1\n2\n", Limits{}).first_wrong_token, 1u);
    EXPECT_EQ(shown_token(std::string("4\0\x7f\\", 4)), "4\\x00\\x7f\\x5c");
    EXPECT_EQ(last_line("first\n  the last \n\n \n"), "the last");
}

// The clock's cap holds on a large input whose every candidate is a long run, and the shrinker's memory stays
// proportional to the input (it once built every candidate up front).
TEST(Stress, ShrinkingKeepsToItsBudget) {
    ScratchDir dir;
    // Wrong on any input of more than 150000 lines: only a max test shows it, and no candidate can go small.
    const std::string solution = dir.script(
        "mine", "#!/bin/sh\nin=$(mktemp)\ncat > \"$in\"\nif [ $(wc -l < \"$in\") -gt 150000 ]; then " +
                    program_bin("linestrike") + " < \"$in\" | sed '$s/$/0/'; else " + program_bin("linestrike") +
                    " < \"$in\"; fi\nrm -f \"$in\"\n");
    // The limit keeps a loaded machine's max run from timing out, and one candidate's run within the margin.
    ProcessResult r = stress({"linestrike", "--seed", "1", "--tests", "1", "--size", "max", "--shrink-time", "3",
                              "--timeout", "8", "--out", (dir.path / "out").string(), "--", solution},
                             300);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    static const std::regex summary(R"(\n(?:shrunk .*|not shrunk) in \d+ runs? \((\d+\.\d) s\), stopped by the clock at --shrink-time 3 before it was 1-minimal \(--shrink-runs 2000 not used up\)\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, summary)) << r.out;
    EXPECT_LT(std::stod(m[1]), 3 + 10) << "far past the budget";
    EXPECT_LT(r.peak_rss_kib, 600 * 1024);
}

// A seed means the same inputs with every compiler and standard library (the suite runs under gcc and clang),
// and from one version to the next: a change here breaks every replay line users have kept.
TEST(Generator, SeedsMeanTheSameInputsEverywhere) {
    const std::pair<const char*, uint64_t> pinned[] = {
        {"exitorder", 0xea25908fbc6e884eULL}, {"linestrike", 0xfc280571017dbf2cULL}, {"sweeptour", 0xeb91a7b991c7a0c0ULL}};
    for (const Problem* problem : all_problems()) {
        const std::string& program = problem->name();
        const auto row = std::find_if(std::begin(pinned), std::end(pinned), [&](const auto& p) { return program == p.first; });
        ASSERT_NE(row, std::end(pinned)) << "no pinned hash of " << program << "'s inputs: pin one";
        const uint64_t hash = row->second;
        std::string all;
        for (const std::string& kind : generator_kinds(program))
            for (SizeClass size : {SizeClass::small, SizeClass::medium})
                for (uint64_t test = 1; test <= 3; ++test) all += generate_input(program, kind, size, 1, test);
        EXPECT_EQ(fnv1a(all), hash) << program;
    }
    EXPECT_EQ(generate_input("sweeptour", "zeros", SizeClass::small, 1, 1),
              "4\n3 2\n5 0\n2 2\n0\n6 6\n0 3 0 3 0\n8 2\n5 0 3 16 12 12 0\n");
}

TEST(Kit, BadUsage) {
    struct Usage {
        const char* tool;
        std::vector<std::string> args;
        const char* message;
    } rows[] = {
        {STRESS_BIN, {"nosuch", "--", "/bin/cat"}, "stress: unknown program 'nosuch'"},
        {STRESS_BIN, {"exitorder", "/bin/cat"}, "stress: missing `--`"},
        {STRESS_BIN, {"exitorder", "--"}, "stress: no command after `--`"},
        {STRESS_BIN, {"exitorder", "--", "/no/such/solution"}, "stress: cannot start /no/such/solution"},
        {STRESS_BIN, {"exitorder", "--size", "huge", "--", "/bin/cat"}, "stress: unknown size 'huge'"},
        {STRESS_BIN, {"exitorder", "--kind", "dense", "--", "/bin/cat"}, "stress: unknown kind 'dense' for exitorder"},
        {STRESS_BIN, {"exitorder", "--against", "brute", "--size", "max", "--", "/bin/cat"}, "stress: --against brute works on --size small only"},
        {STRESS_BIN, {"exitorder", "--tests", "x", "--", "/bin/cat"}, "stress: "},
        {STRESS_BIN, {"exitorder", "--bogus", "--", "/bin/cat"}, "stress: "},
        {TESTSET_BIN, {"exitorder"}, "testset: "},
        {TESTSET_BIN, {"nosuch", "--out", "/tmp/x"}, "testset: unknown program 'nosuch'"},
        {TESTSET_BIN, {"linestrike", "--out", "/tmp/x", "--count", "-1"}, "testset: --count takes 0..1000"},
        {TESTSET_BIN, {"linestrike", "--out", "/tmp/x", "-j", "0"}, "testset: -j takes 1..4096"},
    };
    for (const Usage& u : rows) {
        ProcessOptions options;
        options.args = u.args;
        ProcessResult r = run_process(u.tool, "", options);
        SCOPED_TRACE(u.args.front() + " ... " + u.args.back());
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_EQ(r.err.rfind(u.message, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
}

}  // namespace
