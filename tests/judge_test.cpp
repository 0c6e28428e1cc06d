// judge end to end: it names exactly the tests a wrong solution fails, on a set with answers and on one
// without; every verdict with its detail; natural order; the results file; bad usage; a signal that ends
// every run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "async_run.h"
#include "our_programs.h"
#include "problem.h"
#include "process.h"
#include "scratch.h"
#include "verdict.h"

using namespace kit;

namespace fs = std::filesystem;

namespace {

std::string planted(const std::string& name) {
    return std::string(PLANTED_DIR) + "/planted_" + name;
}

ProcessResult run_tool(const char* tool, const std::vector<std::string>& args) {
    ProcessOptions options;
    options.args = args;
    // A guard against a hang, not a budget: testset's default set took 227 s at a load of 80 on 15 cores.
    options.timeout_seconds = 420;
    return run_process(tool, "", options);
}

ProcessResult judge(std::vector<std::string> args, const std::vector<std::string>& command) {
    args.push_back("--");
    args.insert(args.end(), command.begin(), command.end());
    return run_tool(JUDGE_BIN, args);
}

// What stands beside path in its folder under a hidden name: a temporary left behind.
size_t names_beside(const fs::path& path) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        n += entry.path().filename().string().rfind("." + path.filename().string(), 0) == 0;
    return n;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One test's line: its name, its verdict (the words up to the first two spaces), the rest.
struct TestLine {
    std::string name;
    std::string verdict;
    std::string rest;
};

TestLine parse_line(const std::string& line) {
    TestLine t;
    const size_t name_end = line.find(' ');
    t.name = line.substr(0, name_end);
    const size_t from = line.find_first_not_of(' ', name_end);
    const size_t to = line.find("  ", from);
    t.verdict = line.substr(from, to - from);
    t.rest = to == std::string::npos ? "" : line.substr(to);
    return t;
}

// The test lines of judge's output, every line but the summary.
std::vector<TestLine> test_lines(const std::string& out) {
    std::vector<TestLine> tests;
    const std::vector<std::string> lines = lines_of(out);
    for (size_t i = 0; i + 1 < lines.size(); ++i) tests.push_back(parse_line(lines[i]));
    return tests;
}

// The tests a solution fails, found without judge: each run alone and its answers compared with NAME.ans.
std::set<std::string> failing_alone(const fs::path& dir, const std::string& solution) {
    std::set<std::string> failing;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".in") continue;
        fs::path answer = entry.path();
        answer.replace_extension(".ans");
        ProcessOptions options;
        options.timeout_seconds = 2;
        const ProcessResult r = run_process(solution, slurp(entry.path()), options);
        if (r.status != 0 || first_difference(slurp(answer), r.out) != "") failing.insert(entry.path().stem().string());
    }
    return failing;
}

// A wrong solution fails on some tests of a set and passes the others: judge names exactly those, in order,
// against the .ans files and, with them gone, against our program.
TEST(Judge, NamesExactlyTheTestsAWrongSolutionFails) {
    const std::pair<const char*, const char*> rows[] = {{"exitorder", "exitorder_no_tie"}, {"sweeptour", "sweeptour_nearest"}};
    for (const auto& [program, solution] : rows) {
        SCOPED_TRACE(solution);
        ScratchDir scratch;
        const fs::path dir = scratch.path / "set";
        ASSERT_EQ(run_tool(TESTSET_BIN, {program, "--out", dir.string(), "--count", "4", "--seed", "3"}).status, 0);
        const std::set<std::string> failing = failing_alone(dir, planted(solution));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".in") names.push_back(entry.path().stem().string());
        std::sort(names.begin(), names.end());  // NN: zero-padded, so sorted is natural
        ASSERT_FALSE(failing.empty());
        ASSERT_LT(failing.size(), names.size()) << "a set that tells nothing";
        for (bool with_answers : {true, false}) {
            SCOPED_TRACE(with_answers ? "with .ans" : "without .ans");
            if (!with_answers)
                for (const std::string& name : names) fs::remove(dir / (name + ".ans"));
            ProcessResult r = judge({program, dir.string(), "-j", "4"}, {planted(solution)});
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(r.err, "") << "no progress line off a terminal";
            std::vector<std::string> seen;
            std::set<std::string> failed;
            for (const TestLine& t : test_lines(r.out)) {
                seen.push_back(t.name);
                if (t.verdict != "ok") failed.insert(t.name);
                EXPECT_EQ(t.rest.ends_with("(no " + t.name + ".ans: against our " + program + ")"), !with_answers) << t.rest;
            }
            EXPECT_EQ(seen, names);
            EXPECT_EQ(failed, failing);
            const std::string last = lines_of(r.out).back();
            EXPECT_EQ(last.rfind(std::to_string(names.size() - failing.size()) + " of " + std::to_string(names.size()) +
                                     " passed; slowest ", 0),
                      0u)
                << last;
        }
        // Our program's verdicts, not its speed: a sanitizer build on a loaded machine takes 2 s on the largest.
        ProcessResult ours = judge({program, dir.string(), "--timeout", "20"}, {program_bin(program)});
        EXPECT_EQ(ours.status, 0) << ours.out << ours.err;
        for (const TestLine& t : test_lines(ours.out)) EXPECT_EQ(t.verdict, "ok") << t.name;
    }
}

// testset's default set fails the faults that only extreme and worst-case inputs show: a comparator that orders
// two departures by the difference of their labels fails some test with a wrong answer, and a linestrike that
// tries each line on every rectangle still present times out on the largest test of kind miss.
TEST(Judge, DefaultSetFailsEdgeAndSlowFaults) {
    const struct {
        const char* program;
        const char* solution;
        const char* verdict;
        const char* origin;  // in index.txt, of a test that fails
    } rows[] = {
        {"exitorder", "exitorder_label_difference", "wrong answer", ""},
        {"linestrike", "linestrike_scan", "time-out", "kind miss, size max"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.solution);
        ScratchDir scratch;
        const fs::path dir = scratch.path / "set";
        ASSERT_EQ(run_tool(TESTSET_BIN, {row.program, "--out", dir.string()}).status, 0);
        ProcessResult r = judge({row.program, dir.string(), "-j", "4"}, {planted(row.solution)});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        const std::string index = slurp(dir / "index.txt");
        bool seen = false;
        for (const TestLine& t : test_lines(r.out)) {
            if (t.verdict != row.verdict) continue;
            const size_t at = index.find("\n" + t.name + ": ");
            ASSERT_NE(at, std::string::npos) << t.name;
            seen = seen || index.substr(at, index.find('\n', at + 1) - at).find(row.origin) != std::string::npos;
        }
        EXPECT_TRUE(seen) << r.out << index;
    }
}

// --report: a page for exactly the failing tests, each holding the case whose answer differs, its picture and the
// received answer marked.
TEST(Judge, ReportPageForEachFailingTest) {
    ScratchDir scratch;
    const fs::path dir = scratch.path / "set";
    const fs::path reports = scratch.path / "reports";
    ASSERT_EQ(run_tool(TESTSET_BIN, {"exitorder", "--out", dir.string(), "--count", "4", "--seed", "3"}).status, 0);
    const std::set<std::string> failing = failing_alone(dir, planted("exitorder_no_tie"));
    ASSERT_FALSE(failing.empty());
    ProcessResult r = judge({"exitorder", dir.string(), "--report", reports.string()}, {planted("exitorder_no_tie")});
    EXPECT_EQ(r.status, 1) << r.err;
    std::set<std::string> pages;
    for (const auto& entry : fs::directory_iterator(reports)) pages.insert(entry.path().filename().string());
    EXPECT_EQ(pages, failing);
    for (const TestLine& t : test_lines(r.out)) {
        if (t.verdict == "ok") continue;
        SCOPED_TRACE(t.name);
        const std::string page = slurp(reports / t.name / "report.html");
        // "line 3: expected -3, got 5": the page marks the 5, in the case that holds answer 3.
        const std::string got = t.rest.substr(t.rest.rfind("got ") + 4);
        EXPECT_NE(page.find("id=\"first-difference\">" + got + "<"), std::string::npos) << t.rest;
        const size_t answer_line = std::stoul(t.rest.substr(t.rest.find("line ") + 5));
        // A case past what traces and pictures take (a max test of kind crossing) says so in their place.
        if (page.find("traces are made up to") == std::string::npos) {
            EXPECT_NE(page.find("exitorder, case " + std::to_string(answer_line) + ":"), std::string::npos)
                << "one answer per case: answer " << answer_line << " is case " << answer_line;
        }
        EXPECT_TRUE(page.find("<svg") != std::string::npos || page.find(" up to ") != std::string::npos);
    }
}

// Each way a run can end, with what the line says about it.
TEST(Judge, EachVerdictWithItsDetail) {
    ScratchDir scratch;
    for (const char* program : {"exitorder", "linestrike"}) {
        fs::create_directories(scratch.path / program);
        put(scratch.path / program / "1.in", slurp(std::string(EXAMPLES_DIR) + "/" + program + ".in"));
        put(scratch.path / program / "1.ans", slurp(std::string(EXAMPLES_DIR) + "/" + program + ".out"));
    }
    struct Row {
        const char* program;
        std::vector<std::string> options;
        std::vector<std::string> command;
        std::string verdict;
        std::string detail;  // what the line holds after the time and memory
    } rows[] = {
        {"exitorder", {}, {program_bin("exitorder")}, "ok", ""},
        {"exitorder", {}, {"/bin/cat"}, "wrong answer", "line 1: expected -1, got 4"},
        {"exitorder", {}, {"/bin/sh", "-c", "cat >/dev/null; echo 'it broke here' >&2; kill -SEGV $$"}, "crash", "SIGSEGV: it broke here"},
        {"exitorder", {}, {"/bin/sh", "-c", "cat >/dev/null; exit 3"}, "crash", "exit status 3"},
        {"exitorder", {"--timeout", "0.3"}, {"/bin/sh", "-c", "exec sleep 10"}, "time-out", "still running after 0.3 s"},
        {"exitorder", {}, {"/bin/sh", "-c", "exec yes"}, "output limit", "more than 64 MiB of output"},
        {"linestrike", {"--memory", "256"}, {planted("linestrike_hog")}, "memory limit", "std::bad_alloc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.verdict);
        std::vector<std::string> args{row.program, (scratch.path / row.program).string()};
        args.insert(args.end(), row.options.begin(), row.options.end());
        ProcessResult r = judge(args, row.command);
        EXPECT_EQ(r.status, row.verdict == "ok" ? 0 : 1) << r.out << r.err;
        const std::vector<TestLine> tests = test_lines(r.out);
        ASSERT_EQ(tests.size(), 1u) << r.out;
        EXPECT_EQ(tests[0].name, "1");
        EXPECT_EQ(tests[0].verdict, row.verdict) << r.out;
        // "  0.004 s    3.5 MiB  DETAIL"
        const size_t mib = tests[0].rest.find(" MiB");
        ASSERT_NE(mib, std::string::npos) << tests[0].rest;
        EXPECT_NE(tests[0].rest.find(" s "), std::string::npos) << tests[0].rest;
        const std::string detail = tests[0].rest.substr(mib + 4);
        if (row.detail.empty()) {
            EXPECT_EQ(detail, "");
        } else {
            EXPECT_NE(detail.find(row.detail), std::string::npos) << detail;
        }
    }
}

// Runs of digits by value ("2" before "10"), the rest as bytes; only NAME.in files are tests.
TEST(Judge, NaturalOrderAndOnlyInputFiles) {
    ScratchDir scratch;
    const std::string input = slurp(std::string(EXAMPLES_DIR) + "/sweeptour.in");
    const std::string answer = slurp(std::string(EXAMPLES_DIR) + "/sweeptour.out");
    for (const char* name : {"10", "2", "1", "b", "a10", "a9", "007", "7"}) {
        put(scratch.path / (std::string(name) + ".in"), input);
        put(scratch.path / (std::string(name) + ".ans"), answer);
    }
    put(scratch.path / "lonely.ans", answer);
    put(scratch.path / "notes.txt", "not a test\n");
    ProcessResult r = judge({"sweeptour", scratch.path.string()}, {program_bin("sweeptour")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> names;
    for (const TestLine& t : test_lines(r.out)) names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string>{"1", "2", "007", "7", "10", "a9", "a10", "b"}));
    EXPECT_EQ(lines_of(r.out).back().rfind("8 of 8 passed; ", 0), 0u) << r.out;
}

// --results: one JSON object per test that a JSON reader takes, whatever bytes the solution wrote to standard
// error; the verdicts are those of the lines.
TEST(Judge, ResultsAreJsonLines) {
    if (run_tool("/bin/sh", {"-c", "command -v python3"}).status != 0) GTEST_SKIP() << "no python3 to read JSON";
    ScratchDir scratch;
    const fs::path dir = scratch.path / "set";
    ASSERT_EQ(run_tool(TESTSET_BIN, {"exitorder", "--out", dir.string(), "--count", "1"}).status, 0);
    fs::remove(dir / "03.ans");
    const fs::path results = scratch.path / "results.jsonl";
    // Crashes after a line full of what JSON must escape, on inputs whose second line starts with 1.
    const std::string script = "read -r t; read -r a b; if [ \"${a#1}\" != \"$a\" ]; then printf 'bad \"q\" \\\\ \\t \\351\\n' >&2; "
                               "kill -ABRT $$; fi; cat >/dev/null; exec " + program_bin("exitorder") + " < /dev/null";
    ProcessResult r = judge({"exitorder", dir.string(), "--results", results.string()}, {"/bin/sh", "-c", script});
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    ProcessOptions py;
    py.args = {"-c",
               "import json, sys\n"
               "for line in open(sys.argv[1], encoding='utf-8'):\n"
               "    r = json.loads(line)\n"
               "    assert set(r) == {'test', 'input', 'expected', 'verdict', 'detail', 'seconds', 'cpu_seconds', "
               "'peak_kib', 'exit_status', 'signal', 'build'}, r\n"
               "    print(r['test'], r['verdict'].replace(' ', '_'), r['expected'], r['signal'], r['detail'])\n",
               results.string()};
    ProcessResult read = run_process("python3", "", py);
    ASSERT_EQ(read.status, 0) << read.err;
    const std::vector<TestLine> tests = test_lines(r.out);
    const std::vector<std::string> records = lines_of(read.out);
    ASSERT_EQ(records.size(), tests.size());
    bool crashed = false;
    for (size_t i = 0; i < tests.size(); ++i) {
        std::istringstream words(records[i]);
        std::string name, verdict, expected, signal;
        words >> name >> verdict >> expected >> signal;
        std::string detail;
        std::getline(words, detail);
        EXPECT_EQ(name, tests[i].name);
        std::replace(verdict.begin(), verdict.end(), '_', ' ');
        EXPECT_EQ(verdict, tests[i].verdict) << records[i];
        EXPECT_EQ(expected, tests[i].name == "03" ? "ours" : tests[i].name + ".ans");
        if (verdict == "crash") {
            crashed = true;
            EXPECT_EQ(signal, "SIGABRT");
            EXPECT_EQ(detail, " SIGABRT: bad \"q\" \\x5c \\x09 \\xe9") << records[i];
        }
    }
    EXPECT_TRUE(crashed) << r.out;
}

// An input from elsewhere without its .ans and not valid: nothing to judge it against, and the status says so.
TEST(Judge, AnswerlessInvalidInputIsNotJudged) {
    ScratchDir scratch;
    put(scratch.path / "good.in", slurp(std::string(EXAMPLES_DIR) + "/exitorder.in"));
    put(scratch.path / "bad.in", "1\n2 10 1\n3 -1\n");
    ProcessResult r = judge({"exitorder", scratch.path.string()}, {program_bin("exitorder")});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    const std::vector<TestLine> tests = test_lines(r.out);
    ASSERT_EQ(tests.size(), 2u) << r.out;
    EXPECT_EQ(tests[0].name, "bad");
    EXPECT_EQ(tests[0].verdict, "not judged: " + (scratch.path / "bad.in").string() + ":4:1: case 1: input ends inside item 2 of 2");
    EXPECT_EQ(tests[1].verdict, "ok");
}

// An input the problem does not define is never run on, also with an .ans beside it; the others still run, and
// --no-validate runs it for a setter who means it.
TEST(Judge, InvalidInputIsNotJudgedEvenWithAnAnswer) {
    ScratchDir scratch;
    const std::string good = slurp(std::string(EXAMPLES_DIR) + "/exitorder.in");
    put(scratch.path / "1.in", good);
    put(scratch.path / "1.ans", good);
    const std::string bad = "1\n2 10 1\n3 -1\n";
    put(scratch.path / "2.in", bad);
    put(scratch.path / "2.ans", bad);
    const fs::path ran = scratch.path / "ran";
    const std::vector<std::string> cat{"/bin/sh", "-c", "echo x >> " + ran.string() + "; exec cat"};
    ProcessResult r = judge({"exitorder", scratch.path.string()}, cat);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    const std::vector<TestLine> tests = test_lines(r.out);
    ASSERT_EQ(tests.size(), 2u) << r.out;
    EXPECT_EQ(tests[0].verdict, "ok");
    EXPECT_EQ(tests[1].verdict, "not judged: " + (scratch.path / "2.in").string() + ":4:1: case 1: input ends inside item 2 of 2");
    EXPECT_EQ(lines_of(slurp(ran)).size(), 2u) << "the start check and test 1 only";
    EXPECT_EQ(lines_of(r.out).back().rfind("1 of 2 passed; ", 0), 0u) << r.out;
    ProcessResult trusting = judge({"exitorder", scratch.path.string(), "--no-validate"}, cat);
    EXPECT_EQ(trusting.status, 0) << trusting.out << trusting.err;
}

// A 2 GiB input wrong at its first byte (a sparse file of zeros) is refused there: judge reads no more of it
// than the validator needs, so its memory stays small.
TEST(Judge, HugeInputIsRefusedAtItsFirstFault) {
    ScratchDir scratch;
    {
        std::ofstream(scratch.path / "big.in");
    }
    fs::resize_file(scratch.path / "big.in", 2ull << 30);
    ProcessResult r = judge({"exitorder", scratch.path.string()}, {program_bin("exitorder")});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    const std::vector<TestLine> tests = test_lines(r.out);
    ASSERT_EQ(tests.size(), 1u) << r.out;
    EXPECT_EQ(tests[0].verdict.rfind("not judged: " + (scratch.path / "big.in").string() + ":1:1: not a decimal integer", 0), 0u)
        << tests[0].verdict;
#if defined(SOLVERS_SANITIZE)
    // The sanitizers' allocator holds freed blocks back: a few hundred MiB more, still far below 2 GiB.
    EXPECT_LT(r.peak_rss_kib, 768 << 10) << "judge's peak";
#else
    EXPECT_LT(r.peak_rss_kib, 256 << 10) << "judge's peak";
#endif
}

// Every NAME.in is judged or named, whatever it is; an answer that is no regular file is refused, never read
// (a FIFO would block, /dev/zero never ends) nor taken as missing.
TEST(Judge, TestsItCannotReadAreNamed) {
    ScratchDir scratch;
    const fs::path& d = scratch.path;
    const std::string input = slurp(std::string(EXAMPLES_DIR) + "/exitorder.in");
    put(d / "01.in", input);
    fs::create_symlink(d / "nowhere", d / "02.in");
    fs::create_symlink(d / "03.in", d / "03.in");
    ASSERT_EQ(mkfifo((d / "04.in").c_str(), 0644), 0);
    fs::create_directories(d / "05.in");
    put(d / "06.in", input);
    fs::create_directories(d / "06.ans");
    put(d / "07.in", input);
    fs::create_symlink("/dev/zero", d / "07.ans");
    put(d / "08.in", input);
    ASSERT_EQ(mkfifo((d / "08.ans").c_str(), 0644), 0);
    ProcessResult r = judge({"exitorder", d.string()}, {program_bin("exitorder")});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    const std::vector<std::pair<std::string, std::string>> want{
        {"01", "ok"},
        {"02", "not judged: cannot open " + (d / "02.in").string() + ": No such file or directory"},
        {"03", "not judged: cannot open " + (d / "03.in").string() + ": Too many levels of symbolic links"},
        {"04", "not judged: 04.in: not a regular file"},
        {"05", "not judged: 05.in: not a regular file"},
        {"06", "not judged: 06.ans: not a regular file"},
        {"07", "not judged: 07.ans: not a regular file"},
        {"08", "not judged: 08.ans: not a regular file"},
    };
    std::vector<std::pair<std::string, std::string>> seen;
    for (const TestLine& t : test_lines(r.out)) seen.emplace_back(t.name, t.verdict);
    EXPECT_EQ(seen, want) << r.out;
    EXPECT_EQ(lines_of(r.out).back().rfind("1 of 8 passed; ", 0), 0u) << r.out;
}

// A test file that becomes a FIFO after the folder was read (here the first test's solution does it to the
// second test) is refused as one found so, never opened to wait for a writer.
TEST(Judge, FileReplacedByAFifoMeanwhileIsRefused) {
    for (const std::string file : {"2.in", "2.ans"}) {
        SCOPED_TRACE(file);
        ScratchDir scratch;
        const fs::path dir = scratch.path / "set";
        fs::create_directories(dir);
        for (const std::string name : {"1", "2"}) {
            put(dir / (name + ".in"), slurp(std::string(EXAMPLES_DIR) + "/exitorder.in"));
            put(dir / (name + ".ans"), slurp(std::string(EXAMPLES_DIR) + "/exitorder.out"));
        }
        const std::string swap = "rm " + (dir / file).string() + " && mkfifo " + (dir / file).string();
        AsyncRun run(JUDGE_BIN,
                     {"exitorder", dir.string(), "-j", "1", "--", "/bin/sh", "-c",
                      "case $(readlink /proc/$$/fd/0) in */1.in) " + swap + ";; esac; exec " + program_bin("exitorder")},
                     (scratch.path / "log").string());
        ASSERT_GT(run.pid, 0);
        ASSERT_EQ(run.wait(120), 2) << "judge hung on the FIFO\n" << run.out() << run.err();
        const std::vector<TestLine> tests = test_lines(run.out());
        ASSERT_EQ(tests.size(), 2u) << run.out();
        EXPECT_EQ(tests[0].verdict, "ok");
        EXPECT_EQ(tests[1].verdict, "not judged: " + file + ": not a regular file");
    }
}

// A solution that rewrites its own answer file (the path of its input is in /proc) is not judged.
TEST(Judge, AnswerChangedDuringTheRunIsNotJudged) {
    ScratchDir scratch;
    put(scratch.path / "1.in", slurp(std::string(EXAMPLES_DIR) + "/exitorder.in"));
    put(scratch.path / "1.ans", slurp(std::string(EXAMPLES_DIR) + "/exitorder.out"));
    const std::string script = "f=$(readlink /proc/$$/fd/0); case \"$f\" in *.in) echo 7 > \"${f%.in}.ans\";; esac; echo 7";
    for (int run = 0; run < 2; ++run) {
        put(scratch.path / "1.ans", slurp(std::string(EXAMPLES_DIR) + "/exitorder.out"));
        ProcessResult r = judge({"exitorder", scratch.path.string()}, {"/bin/sh", "-c", script});
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        const std::vector<TestLine> tests = test_lines(r.out);
        ASSERT_EQ(tests.size(), 1u) << r.out;
        EXPECT_EQ(tests[0].verdict, "not judged: 1.ans changed while the solution ran") << r.out;
    }
}

// A test's name is shown escaped: a newline in it forges no line, an escape sequence reaches no terminal. In
// the results, two different names never read the same.
TEST(Judge, NamesAreShownEscaped) {
    ScratchDir scratch;
    const fs::path dir = scratch.path / "set";
    fs::create_directories(dir);
    const std::string input = slurp(std::string(EXAMPLES_DIR) + "/exitorder.in");
    const std::string answer = slurp(std::string(EXAMPLES_DIR) + "/exitorder.out");
    for (const std::string name : {"a\n99  ok", "\x1b[31mred", "\xc3\xa9", "\\xc3\\xa9", "\xe9"}) {
        put(dir / (name + ".in"), input);
        put(dir / (name + ".ans"), answer);
    }
    const fs::path results = scratch.path / "r.jsonl";
    ProcessResult r = judge({"exitorder", dir.string(), "--results", results.string()}, {program_bin("exitorder")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    std::set<std::string> names;
    for (const TestLine& t : test_lines(r.out)) names.insert(t.name);
    EXPECT_EQ(names, (std::set<std::string>{"a\\n99", "\\x1b[31mred", "\xc3\xa9", "\\\\xc3\\\\xa9", "\\xe9"})) << r.out;
    EXPECT_EQ(lines_of(r.out).size(), 6u) << r.out;
    const std::vector<std::string> records = lines_of(slurp(results));
    ASSERT_EQ(records.size(), 5u);
    std::set<std::string> tests;
    for (const std::string& record : records) tests.insert(record.substr(0, record.find(",\"input\"")));
    EXPECT_EQ(tests.size(), 5u) << slurp(results);
}

// --report DIR is replaced whole: no page of an earlier run stays; a folder that judge did not write is refused
// before any test runs.
TEST(Judge, ReportFolderReplacedWhole) {
    ScratchDir scratch;
    const fs::path dir = scratch.path / "set";
    const fs::path reports = scratch.path / "reports";
    ASSERT_EQ(run_tool(TESTSET_BIN, {"exitorder", "--out", dir.string(), "--count", "1"}).status, 0);
    ASSERT_EQ(judge({"exitorder", dir.string(), "--report", reports.string()}, {"/bin/cat"}).status, 1);
    ASSERT_FALSE(fs::is_empty(reports));
    ProcessResult passing = judge({"exitorder", dir.string(), "--report", reports.string()}, {program_bin("exitorder")});
    EXPECT_EQ(passing.status, 0) << passing.err;
    for (const auto& entry : fs::directory_iterator(reports)) ADD_FAILURE() << "left from the run before: " << entry.path();
    EXPECT_EQ(names_beside(reports), 0u);
    const fs::path mine = scratch.path / "mine";
    fs::create_directories(mine);
    put(mine / "notes.txt", "mine\n");
    const fs::path ran = scratch.path / "ran";
    ProcessResult refused = judge({"exitorder", dir.string(), "--report", mine.string()}, {"/bin/sh", "-c", "echo x > " + ran.string()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "judge: " + mine.string() + " holds notes.txt, which judge did not write\n");
    EXPECT_EQ(slurp(mine / "notes.txt"), "mine\n");
    EXPECT_FALSE(fs::exists(ran)) << "ran before it refused";
}

// Output paths are checked before any test runs, and written through where they are no regular file.
TEST(Judge, OutputPathsCheckedFirstAndWrittenThrough) {
    ScratchDir scratch;
    const fs::path dir = scratch.path / "set";
    fs::create_directories(dir);
    put(dir / "1.in", slurp(std::string(EXAMPLES_DIR) + "/exitorder.in"));
    put(dir / "1.ans", slurp(std::string(EXAMPLES_DIR) + "/exitorder.out"));
    const fs::path ran = scratch.path / "ran";
    const std::vector<std::string> counting{"/bin/sh", "-c", "echo x >> " + ran.string() + "; exec " + program_bin("exitorder")};
    const std::string folder = scratch.path.string();
    const std::string missing = (scratch.path / "no" / "r.jsonl").string();
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {"--results", folder}, {"--results", missing}, {"--results", "/proc/self/status"}, {"--report", (dir / "1.in").string()}}) {
        SCOPED_TRACE(options[1]);
        std::vector<std::string> args{"exitorder", dir.string()};
        args.insert(args.end(), options.begin(), options.end());
        ProcessResult r = judge(args, counting);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("judge: ", 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(ran)) << "a test ran before the path was refused";
    }
    ProcessResult standard = judge({"exitorder", dir.string(), "--results", "-"}, {program_bin("exitorder")});
    EXPECT_EQ(standard.status, 0) << standard.err;
    EXPECT_NE(standard.out.find("{\"test\":\"1\""), std::string::npos) << standard.out;
}

TEST(Judge, BadUsageIsOneLineAndExitTwo) {
    ScratchDir scratch;
    const fs::path set = scratch.path / "set";
    fs::create_directories(set);
    put(set / "1.in", slurp(std::string(EXAMPLES_DIR) + "/exitorder.in"));
    const fs::path empty = scratch.path / "empty";
    fs::create_directories(empty);
    put(empty / "1.ans", "1\n");
    const std::string s = set.string();
    struct Usage {
        std::vector<std::string> args;
        std::string err;
    } rows[] = {
        {{"exitorder", s, "/bin/cat"}, "judge: missing `--` before the solution's command: judge PROGRAM DIR [OPTIONS] -- COMMAND [ARGS...]"},
        {{"exitorder", s, "--"}, "judge: no command after `--`"},
        {{"nosuch", s, "--", "/bin/cat"}, "judge: unknown program 'nosuch' (" + problem_names() + ")"},
        {{"exitorder", (scratch.path / "none").string(), "--", "/bin/cat"}, "judge: no such folder " + (scratch.path / "none").string()},
        {{"exitorder", (set / "1.in").string(), "--", "/bin/cat"}, "judge: " + (set / "1.in").string() + " is not a folder"},
        {{"exitorder", empty.string(), "--", "/bin/cat"}, "judge: no NAME.in in " + empty.string()},
        {{"exitorder", s, "--", "/no/such/solution"}, "judge: cannot start /no/such/solution: No such file or directory"},
        {{"exitorder", s, "--", (set / "1.in").string()}, "judge: cannot start " + (set / "1.in").string() + ": Permission denied"},
        {{"exitorder", s, "--timeout", "nan", "--", "/bin/cat"}, "judge: --timeout takes seconds above 0, up to 86400"},
        {{"exitorder", s, "--timeout", "inf", "--", "/bin/cat"}, "judge: --timeout takes seconds above 0, up to 86400"},
        {{"exitorder", s, "--timeout", "0", "--", "/bin/cat"}, "judge: --timeout takes seconds above 0, up to 86400"},
        {{"exitorder", s, "--timeout", "-1", "--", "/bin/cat"}, "judge: --timeout takes seconds above 0, up to 86400"},
        {{"exitorder", s, "--timeout", "1e3", "--", "/bin/cat"}, "judge: --timeout takes seconds above 0, up to 86400"},
        {{"exitorder", s, "--memory", "-5", "--", "/bin/cat"}, "judge: --memory takes megabytes above 0, up to 16777216"},
        {{"exitorder", s, "--memory", "1e30", "--", "/bin/cat"}, "judge: --memory takes megabytes above 0, up to 16777216"},
        {{"exitorder", s, "-j", "0", "--", "/bin/cat"}, "judge: -j takes 1..4096"},
        {{"exitorder", s, "-j", "99999999999", "--", "/bin/cat"}, "judge: "},
        {{"exitorder", s, "--bogus", "--", "/bin/cat"}, "judge: "},
    };
    for (const Usage& u : rows) {
        ProcessResult r = run_tool(JUDGE_BIN, u.args);
        SCOPED_TRACE(u.err);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_EQ(r.err.rfind(u.err, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// A signal ends every run at once (the solutions would sleep for a minute), says how far it got, and leaves
// no results file. SIGKILL leaves no word, but takes the solutions with it all the same.
TEST(Judge, SignalEndsEveryRunAndSaysSo) {
    ScratchDir scratch;
    const fs::path set = scratch.path / "set";
    fs::create_directories(set);
    for (const char* name : {"1", "2", "3"}) put(set / (std::string(name) + ".in"), slurp(std::string(EXAMPLES_DIR) + "/exitorder.in"));
    const fs::path pids = scratch.path / "pids";
    for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGKILL}) {
        SCOPED_TRACE(sig);
        fs::remove(pids);
        AsyncRun run(JUDGE_BIN,
                     {"exitorder", set.string(), "-j", "2", "--timeout", "100", "--results", (scratch.path / "r.jsonl").string(),
                      "--", "/bin/sh", "-c", "echo $$ >> " + pids.string() + "; exec sleep 60"},
                     (scratch.path / "log").string());
        ASSERT_GT(run.pid, 0);
        // The start check's run, then the two first tests.
        ASSERT_TRUE(wait_until([&] { return lines_of(slurp(pids)).size() >= 3; }, 30));
        kill(run.pid, sig);
        if (sig == SIGKILL) {
            EXPECT_EQ(run.wait(20), 1000 + SIGKILL);
        } else {
            EXPECT_EQ(run.wait(20), 128 + sig);
            EXPECT_EQ(run.err().rfind("judge: interrupted after 0 of 3 tests (0 passed); every run ended, ", 0), 0u) << run.err();
        }
        EXPECT_EQ(run.out(), "");
        EXPECT_FALSE(fs::exists(scratch.path / "r.jsonl"));
        for (const std::string& pid : lines_of(slurp(pids)))
            EXPECT_TRUE(wait_until([&] { return kill(std::stoi(pid), 0) != 0; }, 5)) << "solution " << pid << " still runs";
    }
}

// A process's state letter from /proc/PID/stat ('T' stopped), or 0 when it is gone.
char state_of(pid_t pid) {
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() ? 0 : stat[paren + 2];
}

// Ctrl-Z stops judge with its solutions and their clocks; after fg, a run that was stopped for longer than its
// time limit passes. The solution beats (a line into a file, and a short sleep) until the test lets it answer:
// while judge is stopped, it must not beat; after fg, it beats on. Ctrl-Z comes as soon as the solution started, so also while its
// start may not be registered yet.
TEST(Judge, StoppedTimeIsNotARunsTime) {
    ScratchDir scratch;
    const fs::path set = scratch.path / "set";
    fs::create_directories(set);
    for (const std::string name : {"1", "2"}) {
        put(set / (name + ".in"), slurp(std::string(EXAMPLES_DIR) + "/exitorder.in"));
        put(set / (name + ".ans"), slurp(std::string(EXAMPLES_DIR) + "/exitorder.out"));
    }
    const fs::path pids = scratch.path / "pids";
    const fs::path beats = scratch.path / "beats";
    const fs::path go = scratch.path / "go";
    AsyncRun run(JUDGE_BIN,
                 {"exitorder", set.string(), "-j", "1", "--timeout", "2", "--", "/bin/sh", "-c",
                  "echo $$ >> " + pids.string() + "; until [ -e " + go.string() + " ]; do echo >> " + beats.string() +
                      "; sleep 0.02; done; exec " + program_bin("exitorder")},
                 (scratch.path / "log").string());
    ASSERT_GT(run.pid, 0);
    // The start check's run (which its time-out ends), then the first test's.
    ASSERT_TRUE(wait_until([&] { return lines_of(slurp(pids)).size() >= 2; }, 60));
    kill(run.pid, SIGTSTP);
    EXPECT_TRUE(wait_until([&] { return state_of(run.pid) == 'T'; }, 30)) << "judge did not stop";
    // A beat under way when the stop came may land after the first look.
    const size_t before = slurp(beats).size();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const size_t after = slurp(beats).size();
    kill(run.pid, SIGCONT);
    // Beating again (and for longer than the runner takes between looks at its clock) before it may answer.
    EXPECT_TRUE(wait_until([&] { return slurp(beats).size() >= after + 10; }, 30)) << "the solution did not go on";
    put(go, "");
    EXPECT_EQ(run.wait(60), 0) << run.out() << run.err();
    EXPECT_NE(run.out().find("2 of 2 passed"), std::string::npos) << run.out();
    EXPECT_LE(after - before, 1u) << "the solution ran on while judge was stopped";
}

// Processes whose command line holds `marker`.
std::vector<pid_t> processes_with(const std::string& marker) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string cmdline = slurp(entry.path() / "cmdline");
        if (cmdline.find(marker) != std::string::npos) found.push_back(std::atoi(entry.path().filename().c_str()));
    }
    return found;
}

// The start check runs the solution too, under the subreaper like every test: what it leaves ends with it.
TEST(Judge, WhatTheStartCheckLeavesEndsWithIt) {
    ScratchDir scratch;
    const fs::path set = scratch.path / "set";
    fs::create_directories(set);
    put(set / "1.in", slurp(std::string(EXAMPLES_DIR) + "/exitorder.in"));
    const std::string marker = "judge-test-" + std::to_string(getpid()) + "-start-check";
    ProcessResult r = judge({"exitorder", set.string()}, {HOSTILE_BIN, "escape", "setsid", "exits", "closes", marker});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(wait_until([&] { return processes_with(marker).empty(); }, 2)) << "a process the start check left runs on";
    for (pid_t pid : processes_with(marker)) kill(pid, SIGKILL);
}

}  // namespace

namespace {

// The kit's own peak, at most: a run's figure is the largest of the tool and of what it waited for, and the
// solutions here are small.
constexpr long KIT_PEAK_KIB = 256 << 10;

}  // namespace

// Answers followed by 60 MiB of output, on every test, several at once: judge's memory stays bounded whatever
// it is (spaces after right answers pass; tokens past ours are a wrong answer, with a page that marks the first).
TEST(Judge, FloodsCostBoundedMemory) {
    ScratchDir scratch;
    const fs::path set = scratch.path / "set";
    fs::create_directories(set);
    for (int t = 1; t <= 16; ++t) {
        put(set / (std::to_string(t) + ".in"), slurp(std::string(EXAMPLES_DIR) + "/exitorder.in"));
        put(set / (std::to_string(t) + ".ans"), slurp(std::string(EXAMPLES_DIR) + "/exitorder.out"));
    }
    const struct {
        const char* fill;
        bool report;
        const char* verdict;
    } rows[] = {{"spaces", false, "ok"}, {"tokens", true, "wrong answer"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fill);
        const fs::path pages = scratch.path / (std::string("pages-") + row.fill);
        // A budget no loaded machine uses up: 60 MiB are judged as they come, while the solution waits on its pipe.
        std::vector<std::string> args{"exitorder", set.string(), "-j", "6", "--timeout", "120"};
        if (row.report) args.insert(args.end(), {"--report", pages.string()});
        ProcessResult r = judge(args, {HOSTILE_BIN, "flood", "60", row.fill, program_bin("exitorder")});
        EXPECT_EQ(r.status, row.report ? 1 : 0) << r.err;
        const std::vector<TestLine> tests = test_lines(r.out);
        EXPECT_EQ(tests.size(), 16u) << r.out;
        for (const TestLine& t : tests) {
            EXPECT_EQ(t.verdict, row.verdict) << t.name;
            if (!row.report) continue;
            EXPECT_NE(t.rest.find("expected end of output, got 1 ("), std::string::npos) << t.rest;
            EXPECT_NE(slurp(pages / t.name / "report.html").find("id=\"first-difference\">1<"), std::string::npos) << t.name;
        }
        EXPECT_LT(r.peak_rss_kib, KIT_PEAK_KIB) << "judge's peak, with " << tests.size() << " tests of 60 MiB output";
    }
}

// Memory that runs out all the same (here an input file that claims a terabyte, read whole): every run ends,
// judge says so and what it found, and exits 3.
TEST(Judge, OutOfMemoryEndsEveryRunAndExitsThree) {
#if defined(SOLVERS_SANITIZE)
    GTEST_SKIP() << "a sanitizer's allocator ends the process itself on an allocation it cannot make";
#endif
    if (slurp("/proc/sys/vm/overcommit_memory").rfind("1", 0) == 0) GTEST_SKIP() << "the kernel would grant a terabyte";
    ScratchDir scratch;
    const fs::path set = scratch.path / "set";
    fs::create_directories(set);
    put(set / "1.in", slurp(std::string(EXAMPLES_DIR) + "/exitorder.in"));
    put(set / "1.ans", slurp(std::string(EXAMPLES_DIR) + "/exitorder.out"));
    put(set / "2.in", "");
    put(set / "2.ans", "");
    ASSERT_EQ(truncate((set / "2.in").c_str(), 1ll << 40), 0);
    const std::string marker = "judge-test-" + std::to_string(getpid()) + "-out-of-memory";
    ProcessResult r = judge({"exitorder", set.string(), "-j", "2", "--timeout", "60"}, {HOSTILE_BIN, "spin", "plain", marker});
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_NE(r.err.find("judge: out of memory: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("every run ended"), std::string::npos) << r.err;
    EXPECT_TRUE(processes_with(marker).empty()) << "a solution runs on after judge ended";
    for (pid_t pid : processes_with(marker)) kill(pid, SIGKILL);
}
