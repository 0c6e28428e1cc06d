// What the parts of stress share: the settings of a run, what one test is, and how a run of ours or of the
// solution is taken. The parts: command_line (the settings, checked), test_loop (the tests in batches over
// the jobs), shrinking (a smaller input that fails alike) and failure_folder (the report and its folder).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exit_status.h"
#include "problem.h"
#include "process.h"
#include "answer_stream.h"
#include "verdict.h"

namespace stress {

// The most tests a run takes; a run with --time and no --tests takes this many, as good as no end.
constexpr int64_t MAX_TESTS = 1000000000000;

struct Settings {
    const Problem* problem = nullptr;
    std::string program;
    std::vector<std::string> command;  // as it runs: a source's plain build
    std::vector<std::string> given;    // as given, for the replay line
    // A C++ source's sanitized build, run on the tests beside the plain one (untimed); empty for any other
    // command.
    std::vector<std::string> sanitized;
    std::string ours;  // our program's path
    std::string self = "stress";  // this tool as it was started (argv[0]), for the replay line
    uint64_t seed = 0;
    std::string kind;               // empty: every kind in turn
    std::optional<SizeClass> size;  // none: the classes in turn (size_of)
    int64_t tests = 1000;
    bool tests_given = false;
    double time_limit = 0;  // 0: none
    unsigned jobs = 0;
    kit::Limits limits;
    // As given, for the replay line: it must run exactly what ran.
    std::string timeout_text, memory_text;
    std::string against = "ours";
    bool shrink = true;
    size_t shrink_runs = 2000;
    std::string shrink_runs_text = "2000";
    double shrink_time = 60;
    std::string shrink_time_text = "60";
    std::string out_dir = "stress-failures";
    int64_t only_test = 0;  // replay one test
    std::string input_file;  // --input: this input, not generated ones
    std::string input;       // its text, valid
};

// A test is run this many times (its first run among them) before its failure is taken as reproducible, and
// a replay as many before it is called a pass.
constexpr int RUNS_TO_CONFIRM = 4;

// Of `runs` runs of one input, `failed` failed; no runs: it was not run again.
struct Repeats {
    int runs = 0;
    int failed = 0;
    // It failed, and passed too: then no smaller input that passes shows anything.
    bool flaky() const { return failed > 0 && failed < runs; }
};

// One test run: its input, the answers it was judged against, the run and its verdict.
struct Outcome {
    int64_t test = 0;
    std::string input;
    std::string expected;
    kit::ProcessResult run;   // its out only the head of the output: check says how much there was
    kit::OutputCheck check;
    kit::Verdict verdict;
    bool sanitized = false;  // the failure is the sanitized build's: shrink it with that build
    Repeats repeats;
};

// One run of a test as the loop takes it: the plain build, and where that passed, the sanitized one; where the
// plain build crashed telling nothing (kit::bare_crash), its verdict with what the sanitized build's run says. A
// run stopped by a signal comes back as it was stopped (run.end), for the caller to see.
struct TestRun {
    kit::ProcessResult run;  // its out only the head of the output: check says how much there was
    kit::OutputCheck check;
    kit::Verdict verdict;
    bool sanitized = false;
};
TestRun run_test(const Settings& s, const std::string& input, const std::string& expected);

// o's input run again until it has had RUNS_TO_CONFIRM runs (o's own the first), counted in o.repeats; when o
// passed and a later run fails, that run takes o's place. A signal ends it early: the counts are of the runs
// taken.
void run_again(const Settings& s, Outcome& o);

// A test that passed, as the report of a later failure names it.
struct PassedTest {
    int64_t test = 0;
    InputSize size;
    double seconds = 0;  // the solution's run
};

// What the tests numbered below a failure showed, for its report.
struct BelowFailure {
    bool all_ran = false;  // every one of them ran, and so passed (not after a signal, nor for --test or --input)
    std::optional<PassedTest> largest_of_kind;  // of the failure's kind, the one of most items (the first of equals)
};

// The command of the plain build or of the sanitized one, and the limits it runs under (kit::sanitized_limits).
const std::vector<std::string>& command_of(const Settings& s, bool sanitized);
kit::Limits limits_of(const Settings& s, bool sanitized);
// The sanitized build's verdict on a test the plain build passed (kit::sanitized_verdict).
kit::Verdict sanitized_verdict(const Settings& s, const std::string& input, const std::string& expected,
                               kit::ProcessResult& run, kit::OutputCheck& check);
// The same verdict of a run of the sanitized build already taken.
kit::Verdict sanitized_judge(const Settings& s, const kit::ProcessResult& run, const kit::OutputCheck& check);
// A run of command on input under limits, its output judged as it comes against expected (never kept whole).
kit::ProcessResult run_checked(const std::vector<std::string>& command, const std::string& input,
                               const kit::Limits& limits, const std::string& expected, kit::OutputCheck& check);

// Every run ends, then "stress: MESSAGE" and exit with status.
[[noreturn]] void die(ExitStatus status, const std::string& message);
// A signal has asked us to stop (the signal watch has ended every run).
bool stopping();
// text on standard output, at once.
void print(const std::string& text);

// Test T's generator kind and size class: every kind in turn, and the size classes in rounds (see size_of).
std::string kind_of(const Settings& s, int64_t test);
SizeClass size_of(const Settings& s, int64_t test);
// "test T (KIND, SIZE)"; with --input, "input FILE"
std::string test_name(const Settings& s, int64_t test);
// "VERDICT: DETAIL"
std::string verdict_text(const kit::Verdict& v);
// "flaky: failed F of R runs; " for a flaky outcome, else ""
std::string flaky_text(const Repeats& r);

// The parsed form of an input that we made or shrank, so valid; refused, it is a fault of ours (exit 3).
std::unique_ptr<ParsedInput> parsed(const Settings& s, const std::string& input, const std::string& name);
// Our program's answers to input; false when the run was stopped by a signal. Our program failing on a valid
// input is a fault of ours (exit 3).
bool our_answers(const Settings& s, const std::string& input, std::string& answers);
// What the solution's answers are judged against: the brute force's (--against brute) or ours.
bool expected_answers(const Settings& s, const std::string& input, std::string& answers);

}  // namespace stress
