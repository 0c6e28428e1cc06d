// A solution given as its source: built by the kit into a cache and run by stress and judge, built once per
// content, refused with the compiler's first error when it does not build, a .py run with python3; and
// stress's sanitized build, which finds the overrun a plain build passes; profile times a source's build.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "scratch.h"

namespace fs = std::filesystem;
using namespace kit;

namespace {

// Right: the plain walk over the gaps. Built with the problems' folder on the include path, through CXX.
const char* const RIGHT = R"(#include <cstdint>
#include <cstdio>
#include <vector>
#include "sweeptour_walk.h"
int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, s = 0;
        if (std::scanf("%d%d", &n, &s) != 2) return 1;
        std::vector<int64_t> gaps;
        for (int i = 1; i < n; ++i) {
            long long v = 0;
            if (std::scanf("%lld", &v) != 1) return 1;
            gaps.push_back(v);
        }
        std::printf("%lld\n", static_cast<long long>(sweeptour::sweeptour_walk(s, gaps).answer));
    }
}
)";

// Right as RIGHT is, but it clears a whole table of 4 MiB before each case: cheap on a thousand cases, seconds
// on the hundred thousand a judge's input may hold.
const char* const CLEARS_PER_CASE = R"(#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include "sweeptour_walk.h"
static char seen[1 << 22];
int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        std::memset(seen, 0, sizeof seen);
        int n = 0, s = 0;
        if (std::scanf("%d%d", &n, &s) != 2) return 1;
        if (seen[s * 4099 % sizeof seen]) return 1;
        seen[s * 4099 % sizeof seen] = 1;
        std::vector<int64_t> gaps;
        for (int i = 1; i < n; ++i) {
            long long v = 0;
            if (std::scanf("%lld", &v) != 1) return 1;
            gaps.push_back(v);
        }
        std::printf("%lld\n", static_cast<long long>(sweeptour::sweeptour_walk(s, gaps).answer));
    }
}
)";

// Each test its own cache, and the compiler that finds the problems' headers.
struct SourceTest : ::testing::Test {
    ScratchDir dir;
    fs::path cache = dir.path / "cache";
    void SetUp() override {
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        setenv("CXX", "g++ -I" PROBLEMS_DIR, 1);
    }
    ProcessResult tool(const std::string& bin, const std::vector<std::string>& args) {
        ProcessOptions o;
        o.args = args;
        o.timeout_seconds = 300;
        return run_process(bin, "", o);
    }
    std::vector<fs::path> cached() const {
        std::vector<fs::path> found;
        // The builds, not the source every sanitized build links in beside the solution's.
        for (const auto& e : fs::directory_iterator(cache / "batch-kit"))
            if (e.path().filename().string().rfind("sanitized-defaults", 0) != 0) found.push_back(e.path());
        return found;
    }
};

TEST_F(SourceTest, StressAndJudgeBuildASourceOnceAndJudgeIt) {
    const fs::path right = dir.path / "right.cpp";
    put(right, RIGHT);
    // A compiler that notes every build (not its --version, nor the -M listing of what each source of several
    // reads): the cache is seen by what was compiled.
    const fs::path log = dir.path / "builds.log", cxx = dir.path / "cxx.sh";
    put(cxx, "#!/bin/sh\ncase \" $* \" in *\" --version \"*|*\" -M \"*) ;; *) echo build >> '" + log.string() +
                 "' ;; esac\nexec g++ -I" PROBLEMS_DIR " \"$@\"\n");
    fs::permissions(cxx, fs::perms::owner_all);
    setenv("CXX", cxx.c_str(), 1);
    const auto builds_logged = [&] { return fs::exists(log) ? std::ranges::count(slurp(log), '\n') : 0; };
    ProcessResult r = tool(STRESS_BIN, {"sweeptour", "--seed", "5", "--tests", "30", "--out", (dir.path / "f").string(),
                                        "--", right.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("30 tests passed"), std::string::npos) << r.out;
    // The plain build and the sanitized one, each once.
    const std::vector<fs::path> builds = cached();
    ASSERT_EQ(builds.size(), 2u);
    const fs::file_time_type built = fs::last_write_time(builds[0]);

    const fs::path set = dir.path / "set";
    ASSERT_EQ(tool(TESTSET_BIN, {"sweeptour", "--out", set.string(), "--count", "4", "--seed", "3"}).status, 0);
    r = tool(JUDGE_BIN, {"sweeptour", set.string(), "--", right.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(cached(), builds) << "judge built the source again";
    EXPECT_EQ(fs::last_write_time(builds[0]), built);
    EXPECT_EQ(builds_logged(), 2) << "the plain and the sanitized build, each once, whatever ran after";

    // A wrong source is built (a new content, a new binary) and found wrong by both.
    const std::string wrong = std::string(PLANTED_SOURCES) + "/sweeptour_int_total.cpp";
    r = tool(STRESS_BIN, {"sweeptour", "--seed", "5", "--tests", "200", "--no-shrink", "--out",
                          (dir.path / "f").string(), "--", wrong});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("wrong answer"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-- " + wrong), std::string::npos) << "the replay names the source: " << r.out;
    EXPECT_EQ(cached().size(), 4u);

    // judge's page of a failing test replays it through stress, which shrinks it: the source as given, not its build.
    const fs::path pages = dir.path / "pages";
    r = tool(JUDGE_BIN, {"sweeptour", set.string(), "--report", pages.string(), "--timeout", "5", "--", wrong});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    size_t seen = 0;
    for (const auto& page : fs::directory_iterator(pages)) {
        const std::string name = page.path().filename().string();
        const std::string text = slurp(page.path() / "report.html");
        const std::string replay = "stress sweeptour --input " + (set / (name + ".in")).string() + " --timeout 5 -- " + wrong;
        EXPECT_NE(text.find(replay), std::string::npos) << name << ": no " << replay;
        EXPECT_EQ(text.find((cache / "batch-kit").string()), std::string::npos) << name << " names the cached build";
        ++seen;
    }
    EXPECT_GT(seen, 0u);
}

TEST_F(SourceTest, ASourceThatDoesNotBuildIsRefusedWithTheFirstError) {
    const fs::path broken = dir.path / "broken.cpp";
    put(broken, "int main() {\n    return missing_name;\n}\nint also = wrong;\n");
    for (const char* bin : {STRESS_BIN, JUDGE_BIN, PROFILE_BIN}) {
        SCOPED_TRACE(bin);
        std::vector<std::string> args = {"sweeptour"};
        if (std::string(bin) == JUDGE_BIN) args.push_back(dir.path.string());
        for (const std::string& w : {std::string("--"), broken.string()}) args.push_back(w);
        const ProcessResult r = tool(bin, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("cannot build " + broken.string() + ": " + broken.string() + ":2:"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("missing_name"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("wrong"), std::string::npos) << "only the first error: " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    EXPECT_TRUE(!fs::exists(cache / "batch-kit") || cached().empty()) << "a failed build leaves nothing";
}

// profile builds a source as the other tools do (the plain build timed, the sanitized one run untimed) and
// profiles the plain build: a quadratic exitorder's source reaches the time limit where ours does not.
TEST_F(SourceTest, ProfileProfilesTheBuildOfASource) {
    const std::string source = std::string(PLANTED_SOURCES) + "/exitorder_quadratic.cpp";
    const ProcessResult r = tool(PROFILE_BIN, {"exitorder", "--timeout", "1", "--", source});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("profile exitorder, kind crossing, time limit 1 s, 3 inputs a size: " + source + "\n", 0), 0u)
        << r.out;
    EXPECT_NE(r.out.find("the solution stopped at the time limit (1 s) at N = "), std::string::npos) << r.out;
    // At the largest size ours is timed; the solution stopped there or before.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\n +100,000  N = 100,000 +[0-9.]+ m?s\\*? +(-|time-out)\n"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nexponent: solution \\d+\\.\\d\\d, ours "))) << r.out;
    std::vector<fs::path> builds = cached();
    std::sort(builds.begin(), builds.end());
    ASSERT_EQ(builds.size(), 2u);
    EXPECT_TRUE(std::regex_match(builds[0].filename().string(), std::regex("exitorder_quadratic-[0-9a-f]+-[0-9]+"))) << builds[0];
    EXPECT_EQ(builds[1].filename().string().rfind("exitorder_quadratic-san-", 0), 0u) << builds[1];
}

// profile takes a source's verdicts as judge and stress do: the overrun that only the sanitized build shows fails
// it, said to be that build's, and a bare SIGSEGV of the plain build quotes the sanitized build's line.
TEST_F(SourceTest, ProfileJudgesASourceAsJudgeDoes) {
    const std::string overrun = std::string(PLANTED_SOURCES) + "/sweeptour_sentinel.cpp";
    ProcessResult r = tool(PROFILE_BIN, {"sweeptour", "--timeout", "10", "--", overrun});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("\nthe solution failed: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": crash: in the sanitized build: "), std::string::npos) << r.out;
    struct rlimit stack {};
    getrlimit(RLIMIT_STACK, &stack);
    if (stack.rlim_cur == RLIM_INFINITY || stack.rlim_cur > (12u << 20)) return;
    const std::string deep = std::string(PLANTED_SOURCES) + "/sweeptour_deep_insert.cpp";
    r = tool(PROFILE_BIN, {"sweeptour", "--timeout", "10", "--", deep});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\nthe solution failed: .*: crash: SIGSEGV; in the sanitized build: SUMMARY: AddressSanitizer: stack-overflow \S*sweeptour_deep_insert\.cpp:\d+ in insert\n)")))
        << r.out;
}

TEST_F(SourceTest, APythonSolutionRunsWithPython3) {
    const fs::path py = dir.path / "mine.py";
    put(py, "import subprocess, sys\n"
            "sys.stdout.buffer.write(subprocess.run(['" SWEEPTOUR_PROGRAM "'], stdin=sys.stdin, capture_output=True).stdout)\n");
    const ProcessResult r = tool(STRESS_BIN, {"sweeptour", "--seed", "2", "--tests", "5", "--out",
                                              (dir.path / "f").string(), "--", py.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("5 tests passed"), std::string::npos) << r.out;
}

// Right answers on one line: passed by tokens, wrong under --strict-output, in stress and in judge.
TEST_F(SourceTest, StrictOutputRefusesAnswersOnOneLine) {
    const fs::path py = dir.path / "one_line.py";
    put(py, "import subprocess, sys\n"
            "out = subprocess.run(['" SWEEPTOUR_PROGRAM "'], stdin=sys.stdin, capture_output=True).stdout.split()\n"
            "sys.stdout.buffer.write(b' '.join(out) + b'\\n')\n");
    const fs::path set = dir.path / "set";
    ASSERT_EQ(tool(TESTSET_BIN, {"sweeptour", "--out", set.string(), "--count", "2", "--seed", "3"}).status, 0);
    const std::string out = (dir.path / "f").string();
    // Python and the process it starts, on a set whose max test holds the most cases: a limit no loaded machine
    // reaches, so that only the layout of the answers can fail.
    const std::vector<std::string> stress = {"sweeptour", "--seed", "2", "--tests", "3", "--size", "medium", "--timeout", "30", "--out", out};
    const std::vector<std::string> judge = {"sweeptour", set.string(), "--timeout", "30"};
    for (const auto& [bin, base] : {std::pair<std::string, std::vector<std::string>>{STRESS_BIN, stress}, {JUDGE_BIN, judge}}) {
        SCOPED_TRACE(bin);
        std::vector<std::string> args = base;
        for (const std::string& w : {std::string("--"), py.string()}) args.push_back(w);
        EXPECT_EQ(tool(bin, args).status, 0);
        args.insert(args.begin() + 1, "--strict-output");
        const ProcessResult r = tool(bin, args);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("line 1: expected a line end after the first answer, got a space"),
                  std::string::npos) << r.out;
    }
}

// One past the end of a table the size of the largest case: the plain build passes, the sanitized one is caught.
TEST_F(SourceTest, StressFindsAnOverrunThroughTheSanitizedBuild) {
    const std::string source = std::string(PLANTED_SOURCES) + "/sweeptour_sentinel.cpp";
    const std::string out = (dir.path / "f").string();
    // A limit no loaded machine reaches: the first plain run of a max test must not time out instead.
    const std::vector<std::string> args = {"sweeptour", "--seed", "1", "--size", "max", "--tests", "2",
                                           "--timeout", "10", "--out", out, "--"};
    auto with = [&](const std::string& command) {
        std::vector<std::string> all = args;
        all.push_back(command);
        return all;
    };
    ProcessResult plain = tool(STRESS_BIN, with(PLANTED_DIR "/planted_sweeptour_sentinel"));
    EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
    ProcessResult r = tool(STRESS_BIN, with(source));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("crash: in the sanitized build"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("to 1 case, 104 items"), std::string::npos) << "shrunk with the sanitized build: " << r.out;
}

// The many small cases that the limits allow are a test of testset's set: the solution that clears a whole table
// per case times out there, and only there.
TEST_F(SourceTest, ClearingWholeTablesPerCaseTimesOutOnTheMostCases) {
    const fs::path solution = dir.path / "clears.cpp";
    put(solution, CLEARS_PER_CASE);
    const fs::path set = dir.path / "set";
    ASSERT_EQ(tool(TESTSET_BIN, {"sweeptour", "--out", set.string(), "--count", "1"}).status, 0);
    const ProcessResult r = tool(JUDGE_BIN, {"sweeptour", set.string(), "--", solution.string()});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string index = slurp(set / "index.txt");
    std::istringstream lines(r.out);
    size_t timed_out = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" time-out ") == std::string::npos) continue;
        ++timed_out;
        const std::string name = line.substr(0, line.find(' '));
        EXPECT_NE(index.find("\n" + name + ": kind short, size max"), std::string::npos) << line << "\n" << index;
        EXPECT_EQ(slurp(set / (name + ".in")).rfind("100000\n", 0), 0u) << name;
    }
    EXPECT_EQ(timed_out, 1u) << r.out;
}

// A sweeptour input of one case with `points` points, every gap 1.
std::string points_input(int points) {
    std::string text = "1\n" + std::to_string(points) + " 1\n";
    for (int i = 1; i < points; ++i) text += i == 1 ? "1" : " 1";
    return text + "\n";
}

// judge runs a source as stress does: where the plain build passes, the sanitized one, whose failure is the
// test's, said to be that build's, in the line and the results. The overrun's plain build passes the same set.
TEST_F(SourceTest, JudgeFindsAnOverrunThroughTheSanitizedBuild) {
    const fs::path set = dir.path / "set";
    fs::create_directories(set);
    put(set / "1.in", points_input(3));
    put(set / "2.in", points_input(104));
    const fs::path results = dir.path / "results.jsonl";
    const std::string source = std::string(PLANTED_SOURCES) + "/sweeptour_sentinel.cpp";
    ProcessResult plain = tool(JUDGE_BIN, {"sweeptour", set.string(), "--timeout", "10", "--", PLANTED_DIR "/planted_sweeptour_sentinel"});
    EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
    ProcessResult r = tool(JUDGE_BIN, {"sweeptour", set.string(), "--timeout", "10", "--results", results.string(), "--", source});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    static const std::regex line(R"(\n2  crash +[0-9.]+ s .* in the sanitized build: exit status \d+: \S)");
    EXPECT_TRUE(std::regex_search(r.out, line)) << r.out;
    EXPECT_EQ(r.out.find("1  ok"), 0u) << r.out;
    const std::string json = slurp(results);
    EXPECT_NE(json.find("\"build\":\"plain\"}\n"), std::string::npos) << json;
    EXPECT_NE(json.find("\"build\":\"sanitized\"}\n"), std::string::npos) << json;
}

// What only the sanitized build calls a fault is none: a recursion that the plain build's stack holds, and a block
// never freed at exit. stress and judge pass the right source that does both.
TEST_F(SourceTest, SanitizedBuildFaultsNoRightRun) {
    const std::string source = std::string(PLANTED_SOURCES) + "/sweeptour_deep_leaky.cpp";
    ProcessResult r = tool(STRESS_BIN, {"sweeptour", "--seed", "5", "--tests", "20", "--out", (dir.path / "f").string(),
                                        "--", source});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const fs::path set = dir.path / "set";
    fs::create_directories(set);
    put(set / "1.in", points_input(5));
    put(set / "2.in", points_input(104));
    r = tool(JUDGE_BIN, {"sweeptour", set.string(), "--timeout", "10", "--", source});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("1  ok", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n2  ok"), std::string::npos) << r.out;
}

// A plain build's bare SIGSEGV (its stack overflowed: nothing on standard error) is run once in the sanitized
// build, and its verdict quotes the line that build names, in judge and in stress alike.
TEST_F(SourceTest, BareCrashQuotesTheSanitizedBuildsLine) {
    struct rlimit stack {};
    getrlimit(RLIMIT_STACK, &stack);
    if (stack.rlim_cur == RLIM_INFINITY || stack.rlim_cur > (12u << 20))
        GTEST_SKIP() << "a stack limit above 12 MiB holds what overflows a common 8 MiB";
    const std::string source = std::string(PLANTED_SOURCES) + "/sweeptour_deep_insert.cpp";
    const fs::path set = dir.path / "set";
    fs::create_directories(set);
    put(set / "1.in", points_input(104));
    static const std::regex quoted(
        R"(crash: SIGSEGV; in the sanitized build: SUMMARY: AddressSanitizer: stack-overflow \S*sweeptour_deep_insert\.cpp:\d+ in insert)");
    ProcessResult r = tool(JUDGE_BIN, {"sweeptour", set.string(), "--timeout", "10", "--", source});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(1  crash +[0-9.]+ s .* SIGSEGV; in the sanitized build: SUMMARY: AddressSanitizer: stack-overflow \S*sweeptour_deep_insert\.cpp:\d+ in insert)")))
        << r.out;
    r = tool(STRESS_BIN, {"sweeptour", "--input", (set / "1.in").string(), "--timeout", "10", "--no-shrink", "--out",
                          (dir.path / "f").string(), "--", source});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(std::regex_search(r.out, quoted)) << r.out;
}

}  // namespace
