/*
 * Turns the command line into one checked Settings, and writes the line that repeats a test from
 * it. The words after `--` are split off first, then CLI11 stores the options, many of them as
 * plain text that take_numbers parses and range-checks later. After that the problem, the command,
 * the size, the input and the output folder are checked in turn, and any refusal ends the tool
 * with a single message. The solution is run last, once everything it depends on is settled.
 * replay_line depends on the texts and the command being kept as typed.
 */
#include "options.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "command_line.h"
#include "source_build.h"
#include "tool_support.h"

using namespace kit;

namespace stress {

namespace {

// Upper bound shared by --time, --timeout and --shrink-time: one day.
constexpr double MAX_SECONDS = 86400;
constexpr double MAX_MEGABYTES = 16777216;  // 16 TiB
// The range message of -j spells this number out, so the two have to change together.
constexpr unsigned JOBS_PER_CORE = 64;
constexpr uint64_t MAX_SHRINK_RUNS = 10000000;

// Refuses a memory limit under which the command cannot even start: on empty input it fails under the limit
// and not without it.
void check_memory_limit(const Settings& s) {
    // Zero stands for no limit, so there is nothing to compare.
    if (s.limits.memory_bytes == 0) return;
    Limits none = s.limits;
    none.memory_bytes = 0;
    const ProcessResult free_run = run_solution(s.command, "", none);
    const ProcessResult limited = run_solution(s.command, "", s.limits);
    const bool failed = limited.end == RunEnd::not_started || limited.signal != 0 || limited.status != 0;
    // A command that exits non-zero on empty input even without the limit says nothing about the
    // limit, so it is let through. Only a failure that the limit brings on is refused.
    if (!failed || free_run.status != 0) return;
    // The most telling cause comes first: the start error if it never ran, then the signal, then
    // the exit status. The last line of its standard error is added when there is one.
    std::string how = limited.end == RunEnd::not_started ? limited.start_error
                      : limited.signal != 0 ? signal_name(limited.signal)
                                            : "exit status " + std::to_string(limited.status);
    const std::string last = last_line(limited.err);
    if (!last.empty()) how += ": " + last;
    die(ExitStatus::usage,
        "--memory " + s.memory_text + " is too small for " + s.command.front() + " to start (on empty input: " + how + ")");
}

// --out can take a new folder: it exists and takes a file, or its nearest existing parent takes a folder.
void check_out_dir(const std::string& out) {
    std::error_code ec;
    std::filesystem::path at = out;
    // Climbs to the nearest existing ancestor: for `runs/a/b` where only `runs` exists, it tries
    // `runs/a`, then stops at `runs`. The comparison with parent_path ends the climb at a root,
    // which is its own parent. A relative path of which nothing exists ends empty and so means the
    // current folder.
    while (!at.empty() && !std::filesystem::exists(at, ec))
        at = at.has_parent_path() && at.parent_path() != at ? at.parent_path() : "";
    if (at.empty()) at = ".";
    if (!std::filesystem::is_directory(at, ec)) die(ExitStatus::usage, "--out " + out + ": " + at.string() + " is not a folder");
    // Making a folder is the real test: it also catches a read-only file system, which permission
    // bits would not show. The probe is removed at once, and the --out folder itself is not
    // created here.
    std::string probe = (at / ".stress-probe-XXXXXX").string();
    if (!mkdtemp(probe.data()))
        die(ExitStatus::usage, "--out " + out + ": cannot write in " + at.string() + ": " + std::strerror(errno));
    rmdir(probe.c_str());
}

// The numbers, each checked by the shared parser.
struct NumberTexts {
    std::string seed, tests, time, jobs, test;
};

// Runs after CLI11 has filled the texts; app.count tells an option that was given from one left at
// its default.
void take_numbers(const CLI::App& app, const NumberTexts& n, Settings& s) {
    if (app.count("--seed"))
        s.seed = whole_option("stress", "--seed", n.seed, 0, UINT64_MAX, whole_range("a whole number", 0, UINT64_MAX));
    else
        s.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    if (app.count("--tests")) {
        s.tests = static_cast<int64_t>(
            whole_option("stress", "--tests", n.tests, 1, MAX_TESTS, whole_range("a number of tests", 1, MAX_TESTS)));
        s.tests_given = true;
    }
    if (app.count("--test"))
        s.only_test = static_cast<int64_t>(
            whole_option("stress", "--test", n.test, 1, MAX_TESTS, whole_range("a test number", 1, MAX_TESTS)));
    // hardware_concurrency may return 0 when the number is unknown; one core is assumed then, so
    // that neither the default nor the upper bound of -j becomes 0. With 8 cores the default is 8
    // jobs and the most is 512.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned most_jobs = JOBS_PER_CORE * cores;
    s.jobs = app.count("--jobs") ? static_cast<unsigned>(whole_option(
                                       "stress", "-j", n.jobs, 1, most_jobs,
                                       whole_range("a number of jobs (64 per core at most)", 1, most_jobs)))
                                 : cores;
    auto seconds = [](const char* option, const std::string& text, bool above_zero) {
        return decimal_option("stress", option, text, above_zero, MAX_SECONDS, decimal_range("seconds", above_zero, MAX_SECONDS));
    };
    if (app.count("--time")) s.time_limit = seconds("--time", n.time, true);
    if (app.count("--timeout")) s.limits.timeout_seconds = seconds("--timeout", s.timeout_text, true);
    // Rounded up to whole bytes: 0.5 gives 524288, and a tiny positive value gives 1 rather than
    // 0, which would mean no limit at all.
    if (app.count("--memory"))
        s.limits.memory_bytes = static_cast<unsigned long>(std::ceil(
            decimal_option("stress", "--memory", s.memory_text, true, MAX_MEGABYTES,
                           decimal_range("megabytes", true, MAX_MEGABYTES)) *
            1024 * 1024));
    // Parsed whether given or not, so the default texts pass through the same checks. Unlike the
    // other times, 0 is accepted here.
    s.shrink_time = seconds("--shrink-time", s.shrink_time_text, false);
    s.shrink_runs = static_cast<size_t>(whole_option("stress", "--shrink-runs", s.shrink_runs_text, 0, MAX_SHRINK_RUNS,
                                                     whole_range("a number of runs", 0, MAX_SHRINK_RUNS)));
}

// --input: a file that holds a valid input, read whole; it takes the place of the generated tests.
void take_input(const CLI::App& app, Settings& s) {
    // These options choose or count generated tests, so they have no meaning beside a single given
    // input. Options about judging, such as --timeout or --strict-output, stay allowed.
    for (const char* generated : {"--seed", "--kind", "--size", "--tests", "--time", "--test"})
        if (app.count(generated)) die(ExitStatus::usage, std::string("--input takes no ") + generated);
    if (s.input_file.empty()) die(ExitStatus::usage, "--input takes a file");
    // Validated as it is read: an endless input (/dev/zero) wrong at its first byte is refused there.
    const bool standard = s.input_file == "-";
    const int fd = standard ? 0 : open(s.input_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) die(ExitStatus::usage, "--input: cannot open " + s.input_file + ": " + std::strerror(errno));
    const ValidatedInput v = read_validated(*s.problem, fd, standard ? "standard input" : s.input_file, s.input_file, s.input);
    // Closed before the results are looked at, as both refusals below end the tool; standard input
    // is not ours to close.
    if (!standard) close(fd);
    if (v.error) die(ExitStatus::usage, "--input: " + *v.error);
    if (v.fault) die(ExitStatus::usage, "--input is not a valid input of " + s.program + ": " + v.fault->text());
}

}  // namespace

Settings parse_settings(int argc, char** argv) {
    Settings s;
    const int options = split_at_command(argc, argv, "stress", "stress PROGRAM [OPTIONS] -- COMMAND [ARGS...]", s.command);
    CLI::App app{"Runs a solution against our program on seeded generated inputs; shrinks and saves the first failure.",
                 "stress"};
    app.footer("Usage: stress PROGRAM [OPTIONS] -- COMMAND [ARGS...]\nThe solution reads one input on standard input and writes its answers on standard output.");
    // Numbers are bound as text so that the shared parser words the refusals. The texts that
    // replay_line or later messages need live in Settings, the rest only here.
    NumberTexts n;
    std::string size_text;
    add_program(app, s.program);
    app.add_option("--seed", n.seed, "seed of the run, 0 to 2^64-1 (default: from the clock, printed first)");
    app.add_option("--kind", s.kind, "generator kind (default: every kind in turn)");
    app.add_option("--size", size_text, "small, medium or max (default: mostly small, every 4th round medium, every 32nd max)");
    app.add_option("--tests", n.tests, "number of tests (default 1000)");
    app.add_option("--time", n.time, "stop starting tests after this many seconds");
    app.add_option("-j,--jobs", n.jobs, "tests run at once (default: the number of cores)");
    app.add_option("--timeout", s.timeout_text, "seconds per run, then it and all it started are killed (default 2)");
    app.add_option("--memory", s.memory_text, "address-space limit of the solution, MB (default none)");
    app.add_option("--against", s.against, "ours or brute (brute: small size only)")->capture_default_str();
    app.add_flag("--strict-output", s.limits.strict_output,
                 "one answer a line, each ended by a single line end and nothing else; else a wrong answer");
    app.add_flag("--no-shrink", [&](int64_t) { s.shrink = false; }, "report the failing input as generated");
    app.add_option("--shrink-runs", s.shrink_runs_text, "candidate runs the shrinking may take")->capture_default_str();
    app.add_option("--shrink-time", s.shrink_time_text, "seconds the shrinking may take at most, whatever runs are left")->capture_default_str();
    app.add_option("--out", s.out_dir, "folder for failure folders")->capture_default_str();
    app.add_option("--test", n.test, "run only this test number (to replay a failure)");
    app.add_option("--input", s.input_file, "run this input of one's own instead (shrunk and saved if it fails)");
    parse_command_line(app, options, argv, "stress");
    // Needed before the kind check and take_input, which both read s.problem.
    s.problem = &problem_or_stop("stress", s.program);
    if (s.command.empty()) die(ExitStatus::usage, "no command after `--`");
    // As typed: a path runs from where it ran, a bare name was found on PATH and is found again.
    if (argc > 0 && argv[0][0] != '\0') s.self = argv[0];
    // Kept before resolving: replay_line prints the words as typed, while the runs use the
    // resolved ones.
    s.given = s.command;
    s.command = resolve_command("stress", s.given);
    // A C++ source also gets a sanitized build: the same arguments with the first word replaced by
    // the built program. For other commands s.sanitized is left as it was.
    if (is_cpp_source(s.given.front())) {
        s.sanitized = s.given;
        s.sanitized.front() = built_source("stress", s.given.front(), BuildKind::sanitized);
    }
    if (!s.kind.empty()) kind_or_stop("stress", *s.problem, s.kind);
    if (app.count("--size")) {
        s.size = parse_size_class(size_text);
        if (!s.size) die(ExitStatus::usage, "unknown size '" + size_text + "' (small, medium or max)");
    }
    if (s.against != "ours" && s.against != "brute") die(ExitStatus::usage, "--against takes ours or brute");
    if (s.against == "brute" && s.size && *s.size != SizeClass::small)
        die(ExitStatus::usage, "--against brute works on --size small only");
    take_numbers(app, n, s);
    if (app.count("--input")) take_input(app, s);
    s.ours = our_program_path(s.program);
    if (s.ours.empty() && s.against == "ours") die(ExitStatus::usage, "cannot find our " + s.program + " beside this tool");
    if (s.out_dir.empty()) die(ExitStatus::usage, "--out takes a folder");
    check_out_dir(s.out_dir);
    // Before the memory check, so that a command that cannot start at all is reported as that and
    // not blamed on --memory.
    if (std::string why = start_check(s.command); !why.empty())
        die(ExitStatus::usage, "cannot start " + s.command.front() + ": " + why);
    check_memory_limit(s);
    return s;
}

// Options that only steer the search or the shrinking, such as --jobs, --time or --shrink-runs,
// are left out, as they do not change how the test is judged.
std::string replay_line(const Settings& s, int64_t test) {
    std::string line = shell_word(s.self) + " " + s.program;
    // An own input replaces seed and test number, as take_input refuses those options beside
    // --input.
    if (!s.input_file.empty()) line += " --input " + shell_word(s.input_file);
    else line += " --seed " + std::to_string(s.seed) + " --test " + std::to_string(test);
    if (!s.kind.empty()) line += " --kind " + s.kind;
    if (s.size) line += std::string(" --size ") + size_class_name(*s.size);
    if (s.against != "ours") line += " --against " + s.against;
    // The text as typed, not the parsed number, so nothing is lost in formatting: `--timeout 0.25`
    // comes back as `0.25`.
    if (!s.timeout_text.empty()) line += " --timeout " + s.timeout_text;
    if (!s.memory_text.empty()) line += " --memory " + s.memory_text;
    if (s.limits.strict_output) line += " --strict-output";
    line += " --";
    for (const std::string& w : s.given) line += " " + shell_word(w);
    return line;
}

}  // namespace stress
