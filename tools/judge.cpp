// judge PROGRAM DIR [--timeout S] [--memory MB] [-j JOBS] [--results FILE] [--report DIR] -- COMMAND [ARGS...]: runs a
// solution on every NAME.in of DIR (lines in natural order), and judges each run as stress does: against NAME.ans
// token by token, or where there is none against our program's answer. One line per test, a summary line, and
// with --results one JSON object per test for other programs; with --report a page per failing test.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "command_line.h"
#include "escape.h"
#include "failure_report.h"
#include "answer_stream.h"
#include "json_text.h"
#include "report.h"
#include "judge_files.h"
#include "source_build.h"
#include "signal_watch.h"
#include "tool_support.h"
#include "verdict.h"

using namespace kit;

namespace fs = std::filesystem;

namespace {

// What judge has found, for a message that must take no lock: tests judged of all, and passed.
std::atomic<size_t> judged_so_far{0}, passed_so_far{0}, test_count{0};

std::string found_so_far() {
    return std::to_string(passed_so_far.load()) + " of " + std::to_string(judged_so_far.load()) + " tests judged passed, of " +
           std::to_string(test_count.load());
}

[[noreturn]] void die(ExitStatus status, const std::string& message) {
    stop("judge", status, message);
}

struct Result {
    bool done = false;
    bool judged = false;  // false: not run, or nothing to judge against (detail says why)
    Verdict verdict;
    ProcessResult run;     // the plain build's: its figures are the solution's own
    bool sanitized = false;  // the verdict is the sanitized build's (the plain one passed)
};

std::string mib(long kib) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024);
    return text;
}

std::string seconds_text(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}

// A test's line: its name in a column of name_width, the verdict, the time and memory, the detail; a test that
// was not judged, only why.
std::string line_of(const std::string& program, const Test& t, const Result& r, size_t name_width) {
    const std::string name = terminal_text(t.name);
    std::string line = name + std::string(name_width - name.size(), ' ') + "  ";
    if (!r.judged) return line + "not judged: " + printable(r.verdict.detail);
    const std::string verdict = r.verdict.name();
    line += verdict + std::string(verdict.size() < 12 ? 12 - verdict.size() : 0, ' ');
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "  %9s  %10s", seconds_text(r.run.wall_seconds).c_str(), mib(r.run.peak_rss_kib).c_str());
    line += numbers;
    if (!r.verdict.detail.empty()) line += "  " + printable(r.verdict.detail);
    if (t.answer.empty()) line += "  (no " + name + ".ans: against our " + program + ")";
    return line;
}

// "P of N passed; slowest NAME, S; peak memory M (NAME)", over the tests that ran; "; K not judged" after.
void print_summary(const std::vector<Test>& tests, const std::vector<Result>& results, size_t passed) {
    std::optional<size_t> slowest;
    std::optional<size_t> largest;
    size_t unjudged = 0;
    for (size_t i = 0; i < tests.size(); ++i) {
        if (!results[i].judged) {
            ++unjudged;
            continue;
        }
        if (!slowest || results[i].run.wall_seconds > results[*slowest].run.wall_seconds) slowest = i;
        if (!largest || results[i].run.peak_rss_kib > results[*largest].run.peak_rss_kib) largest = i;
    }
    std::printf("%zu of %zu passed", passed, tests.size());
    if (slowest)
        std::printf("; slowest %s, %s; peak memory %s (%s)", terminal_text(tests[*slowest].name).c_str(),
                    seconds_text(results[*slowest].run.wall_seconds).c_str(), mib(results[*largest].run.peak_rss_kib).c_str(),
                    terminal_text(tests[*largest].name).c_str());
    if (unjudged > 0) std::printf("; %zu not judged", unjudged);
    std::printf("\n");
}

// One JSON object a line per test, for other programs: its verdict, time, memory and how its run ended.
void write_results(const std::string& path, const std::vector<Test>& tests, const std::vector<Result>& results) {
    std::string text;
    for (size_t i = 0; i < tests.size(); ++i) {
        const Result& r = results[i];
        char numbers[160];
        std::snprintf(numbers, sizeof numbers, "\"seconds\":%.6f,\"cpu_seconds\":%.6f,\"peak_kib\":%ld,", r.run.wall_seconds,
                      r.run.cpu_seconds, r.run.peak_rss_kib);
        text += "{" + json_name("test", tests[i].name) + "," + json_name("input", tests[i].input.filename().string()) + "," +
                json_name("expected", tests[i].answer.empty() ? "ours" : tests[i].answer.filename().string()) +
                ",\"verdict\":" + json_string(r.judged ? r.verdict.name() : "not judged") +
                ",\"detail\":" + json_string(r.verdict.detail) + "," + numbers + "\"exit_status\":" +
                (r.run.status >= 0 ? std::to_string(r.run.status) : "null") + ",\"signal\":" +
                (r.run.signal != 0 ? json_string(signal_name(r.run.signal)) : "null") +
                ",\"build\":" + json_string(r.sanitized ? "sanitized" : "plain") + "}\n";
    }
    if (std::optional<std::string> error = write_output(path, text)) die(ExitStatus::usage, *error);
}

struct Settings {
    const Problem* problem = nullptr;
    std::string program;
    std::string dir;
    std::vector<std::string> command;  // as it runs: a source's build
    std::vector<std::string> sanitized;  // a C++ source's sanitized build, run where the plain one passed; else empty
    std::vector<std::string> given;    // as given, for the replay line
    std::string stress = "stress";     // the stress beside this tool, for the replay line
    std::string limit_options;         // --timeout, --memory and --strict-output as given, for the replay line
    Limits limits;
    uint64_t jobs = 0;  // 0: the number of cores
    std::string results_path;
    std::string report_dir;
    bool validate = true;
};

// The settings, or the tool ends: 0 for --help, 2 for a command line it cannot use.
Settings parse_settings(int argc, char** argv) {
    Settings s;
    const int option_count = split_at_command(argc, argv, "judge", "judge PROGRAM DIR [OPTIONS] -- COMMAND [ARGS...]", s.command);
    std::string timeout_text = "2";
    std::string memory_text;
    std::string jobs_text;
    CLI::App app{"Runs a solution on every NAME.in of a folder and judges it against NAME.ans (or our program's "
                 "answer where there is none).",
                 "judge"};
    app.footer("Usage: judge PROGRAM DIR [OPTIONS] -- COMMAND [ARGS...]\nExit status: 0 every test passed, 1 one did "
               "not, 2 bad usage.");
    add_program(app, s.program);
    app.add_option("dir", s.dir, "folder of NAME.in (and NAME.ans) files")->required();
    app.add_option("--timeout", timeout_text, "seconds per run, then its processes are killed")
        ->capture_default_str()
        ->type_name("FLOAT");
    app.add_option("--memory", memory_text, "address-space limit of the solution, MB (default none)")->type_name("FLOAT");
    app.add_option("-j,--jobs", jobs_text, "tests run at once (default: the number of cores)")->type_name("INT");
    app.add_flag("--strict-output", s.limits.strict_output,
                 "one answer a line, each ended by a single line end and nothing else; else a wrong answer");
    app.add_option("--results", s.results_path, "also write each test's verdict, time and memory there, as JSON Lines");
    app.add_option("--report", s.report_dir, "write a report page of each failing test to DIR/NAME/report.html (DIR replaced whole)");
    bool trust = false;
    app.add_flag("--no-validate", trust, "run the solution also on inputs that validate refuses");
    parse_command_line(app, option_count, argv, "judge");
    s.validate = !trust;
    s.problem = &problem_or_stop("judge", s.program);
    if (s.command.empty()) die(ExitStatus::usage, "no command after `--`");
    s.given = s.command;
    s.command = resolve_command("judge", s.command);
    if (is_cpp_source(s.given.front())) {
        s.sanitized = s.given;
        s.sanitized.front() = built_source("judge", s.given.front(), BuildKind::sanitized);
    }
    if (const std::string self = argc > 0 ? argv[0] : ""; self.find('/') != std::string::npos)
        s.stress = self.substr(0, self.rfind('/') + 1) + "stress";
    if (app.count("--timeout")) s.limit_options += " --timeout " + shell_word(timeout_text);
    if (app.count("--memory")) s.limit_options += " --memory " + shell_word(memory_text);
    if (s.limits.strict_output) s.limit_options += " --strict-output";
    const double timeout = decimal_option("judge", "--timeout", timeout_text, true, 86400, {"seconds above 0, up to 86400", false});
    const double memory_mb = app.count("--memory") ? decimal_option("judge", "--memory", memory_text, true, 1 << 24,
                                                                    {"megabytes above 0, up to 16777216", false})
                                                   : 0;
    s.jobs = app.count("--jobs") ? whole_option("judge", "-j", jobs_text, 1, 4096, {"1..4096", false}) : 0;
    s.limits.timeout_seconds = timeout;
    s.limits.memory_bytes = static_cast<unsigned long>(memory_mb * 1024 * 1024);
    return s;
}

// The report page of a failing test, DIR/NAME/report.html under --report; on failure why. Ours is expected, or
// where the test has NAME.ans, that file (at answer_path, which opens it again), read for the lines the page shows.
std::optional<std::string> write_report(const Settings& s, const fs::path& pages, const Test& t, const Result& r,
                                        const ProcessResult& failed_run, const std::string& input, const std::string& expected, const OutputCheck& check,
                                        const std::string& answer_path) {
    // stress judges the one input as judge did and shrinks a failure; the command as given, a source and not
    // its cached build.
    std::string replay = shell_word(s.stress) + " " + s.program + " --input " + shell_word(t.input.string()) + s.limit_options + " --";
    for (const std::string& word : s.given) replay += " " + shell_word(word);
    const std::vector<std::string> verdict{
        r.verdict.name() + (r.verdict.detail.empty() ? "" : ": " + printable(r.verdict.detail)),
        "test " + t.name + " of " + s.dir + (t.answer.empty() ? ", against our " + s.program : "")};
    std::optional<TimeOut> time_out;
    if (r.verdict.kind == VerdictKind::time_out) time_out = TimeOut{r.run.wall_seconds, s.limits.timeout_seconds, ""};
    // NAME.ans whole when it is of a size a page takes in (a time-out's page counts its answers), else the lines
    // the page shows of it.
    std::optional<KeptText> answer_lines;
    std::string answers;
    struct stat st {};
    if (!answer_path.empty() && stat(answer_path.c_str(), &st) == 0 && st.st_size <= (8 << 20)) {
        if (std::optional<std::string> error = read_input(answer_path, answers)) return "cannot read " + t.answer.string();
    } else if (!answer_path.empty()) {
        const int fd = open(answer_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        answer_lines.emplace();
        if (fd < 0 || keep_file_lines(fd, check.difference, *answer_lines) != 0)
            return "cannot read " + t.answer.string() + ": " + std::strerror(errno);
    }
    const std::string page = failure_report(*s.problem, t.name, verdict, replay, input,
                                            answer_path.empty() ? expected : answers, failed_run.out, failed_run.err,
                                            failed_run.err_dropped, time_out ? &*time_out : nullptr, &check,
                                            answer_lines ? &*answer_lines : nullptr);
    // A test named "." or ".." (from "..in") must not land beside the others.
    const fs::path folder = pages / (t.name == "." || t.name == ".." ? "test" + t.name : t.name);
    std::error_code ec;
    fs::create_directories(folder, ec);
    return write_file(folder / "report.html", page);
}

// The order in which the tests are taken up: with several jobs the largest inputs first (a stable sort, natural
// order among equals), so that the longest runs do not start last with every other job idle; with one, natural
// order, so that each line is printed as soon as its run ends. The lines are printed in natural order either way.
std::vector<size_t> run_order(const std::vector<Test>& tests, size_t workers) {
    std::vector<size_t> order(tests.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (workers <= 1) return order;
    std::vector<uintmax_t> size(tests.size(), 0);
    for (size_t i = 0; i < tests.size(); ++i) {
        std::error_code ec;
        if (tests[i].refused.empty()) size[i] = fs::file_size(tests[i].input, ec);
        if (ec) size[i] = 0;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return size[a] > size[b]; });
    return order;
}

}  // namespace

int main(int argc, char** argv) {
    // First, before any thread (the runner's too): the signals wait for the watcher alone.
    SignalWatch signals;
    // What a solution starts ends with its run, also a process that leaves its group: from the first run on,
    // the start check's included.
    become_subreaper();
    end_runs_when_memory_runs_out("judge", kill_all_runs, found_so_far);
    const Settings settings = parse_settings(argc, argv);
    const std::string& program = settings.program;
    const std::string& dir = settings.dir;
    const std::vector<std::string>& command = settings.command;
    const Limits& limits = settings.limits;
    const std::string& results_path = settings.results_path;
    const Problem& problem = *settings.problem;

    const std::vector<Test> tests = tests_in(dir);
    test_count = tests.size();
    // Every output is checked before anything runs, the start check included.
    if (!results_path.empty())
        if (std::optional<std::string> error = check_output(results_path)) die(ExitStatus::usage, *error);
    ReportFolder report(settings.report_dir);
    auto refuse_start = [&](const std::string& message) {
        report.discard();
        die(ExitStatus::usage, message);
    };
    const bool need_ours = std::any_of(tests.begin(), tests.end(), [](const Test& t) { return t.answer.empty(); });
    const std::string ours = need_ours ? our_program_path(program) : "";
    if (need_ours && ours.empty()) refuse_start("some tests have no NAME.ans and our " + program + " is not beside this tool");
    if (std::string why = start_check(command); !why.empty()) refuse_start("cannot start " + command.front() + ": " + why);

    std::vector<Result> results(tests.size());
    std::mutex lock;  // results, the printing, the counts
    size_t printed = 0;
    size_t passed = 0;
    size_t failed = 0;
    bool unusable = false;
    const bool progress = isatty(2) != 0;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    size_t name_width = 0;
    for (const Test& t : tests) name_width = std::max(name_width, terminal_text(t.name).size());
    auto clear_progress = [&] {
        if (progress) std::fprintf(stderr, "\r%70s\r", "");
    };
    auto show_progress = [&] {
        if (!progress) return;
        std::fprintf(stderr, "\r%zu of %zu tests, %zu failed, %.1f s ", passed + failed, tests.size(), failed, elapsed());
    };

    signals.watch([&](int sig) {
        std::lock_guard<std::mutex> guard(lock);
        clear_progress();
        std::fflush(stdout);
        report.discard();
        die(ended_by_signal(sig), "interrupted after " + std::to_string(passed + failed) + " of " +
                                      std::to_string(tests.size()) + " tests (" + std::to_string(passed) +
                                      " passed); every run ended" +
                                      (results_path.empty() ? "" : ", " + results_path + " not written"));
    });

    // A fault that ends the tool while tests run: every run ends first.
    std::atomic<bool> abandoned{false};
    auto abandon = [&](ExitStatus status, const std::string& message) {
        abandoned = true;
        kill_all_runs();
        std::lock_guard<std::mutex> guard(lock);
        clear_progress();
        report.discard();
        die(status, message);
    };

    // input and expected: a worker's buffers, kept from test to test, so that a large input does not cost
    // fresh pages each time.
    auto run_test = [&](size_t i, std::string& input, std::string& expected) {
        const Test& t = tests[i];
        Result r;
        input.clear();
        expected.clear();
        // Not run: why goes on the line, and the test counts as not judged.
        auto refuse = [&](const std::string& why) {
            r.judged = false;
            r.verdict.detail = why;
            r.done = true;
            return r;
        };
        if (!t.refused.empty()) return refuse(t.refused);
        // The runs read the input file themselves, reopened from the one held here; its text is read here to
        // validate it before anything runs on it, and for a report. Held from before its check: a name replaced
        // since the folder was read (by a FIFO, say) is refused, and cannot hang the tool.
        HeldFile input_file, answer_file;
        if (std::optional<std::string> error = input_file.open(t.input)) return refuse(*error);
        // Validated as it is read: a huge input wrong near its start is refused there, not read whole first.
        if (settings.validate) {
            const ValidatedInput v = input_file.read_validated(problem, input);
            if (v.error) return refuse(*v.error);
            if (v.fault) return refuse(v.fault->text());
        } else if (std::optional<std::string> error = input_file.read(input)) {
            return refuse(*error);
        }
        // NAME.ans is read as the comparison goes, never whole; ours is kept, as our program wrote it.
        std::optional<ExpectedAnswers> answers;
        if (!t.answer.empty()) {
            if (std::optional<std::string> error = answer_file.open(t.answer)) return refuse(*error);
            const int fd = open(answer_file.again().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) return refuse("cannot open " + t.answer.string() + ": " + std::strerror(errno));
            answers.emplace(fd);
            r.judged = true;
        } else {
            ProcessOptions options;
            options.timeout_seconds = 120;
            options.stdin_path = input_file.again();
            ProcessResult mine = run_process(ours, "", options);
            if (mine.end == RunEnd::stopped) return r;
            if (mine.status == 0) {
                expected = std::move(mine.out);
                answers.emplace(expected);
                r.judged = true;
            } else if (std::optional<Fault> fault = problem.validate(input, t.input.string())) {
                // From elsewhere and not an input of the problem (under --no-validate): nothing to judge against.
                return refuse("no " + t.name + ".ans, and it is not a valid input: " + fault->text());
            } else {
                abandon(ExitStatus::fault_of_ours, "internal error: our " + program + " failed on the valid input " + t.input.string() + ": " +
                           last_line(mine.err));
            }
        }
        OutputCheck check;
        // A page needs no more of the output than a fixed head (for the answers of the case it explains), however
        // large the answers: many jobs at once each keep only that.
        r.verdict = run_and_judge(command, "", *answers, limits, r.run, check, input_file.again(), KEPT_HEAD_BYTES);
        if (answers->error() != 0) return refuse("cannot read " + t.answer.string() + ": " + std::strerror(answers->error()));
        // The sanitized build where the plain one passed, as stress runs it; and once where the plain one crashed
        // telling nothing, for the line it quotes. Its time and memory are not the solution's: the line keeps the
        // plain run's.
        ProcessResult sanitized;
        const bool bare = bare_crash(r.run);
        if (!settings.sanitized.empty() && r.run.end != RunEnd::stopped && (r.verdict.ok() || bare)) {
            std::optional<ExpectedAnswers> again;
            if (!t.answer.empty()) {
                const int fd = open(answer_file.again().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
                if (fd < 0) return refuse("cannot open " + t.answer.string() + ": " + std::strerror(errno));
                again.emplace(fd);
            } else {
                again.emplace(expected);
            }
            const Limits slower = sanitized_limits(limits);
            OutputCheck sanitized_check;
            sanitized = run_solution(settings.sanitized, "", slower, *again, sanitized_check, input_file.again(), KEPT_HEAD_BYTES);
            if (sanitized.end == RunEnd::stopped) return r;
            if (again->error() != 0) return refuse("cannot read " + t.answer.string() + ": " + std::strerror(again->error()));
            if (bare) {
                add_sanitized_cause(r.verdict, sanitized);
            } else if (Verdict v = sanitized_verdict(sanitized, sanitized_check, slower); !v.ok()) {
                r.verdict = std::move(v);
                r.sanitized = true;
                check = std::move(sanitized_check);
            }
        }
        // A solution can reach its files (its input's path is in /proc): a verdict against a file it rewrote is none.
        if (r.run.end != RunEnd::stopped) {
            if (mark_of(t.input) != input_file.mark()) return refuse(t.name + ".in changed while the solution ran");
            if (!t.answer.empty() && mark_of(t.answer) != answer_file.mark())
                return refuse(t.name + ".ans changed while the solution ran");
        }
        if (!r.verdict.ok() && r.run.end != RunEnd::stopped && report.wanted()) {
            if (std::optional<std::string> error = write_report(settings, report.pages(), t, r, r.sanitized ? sanitized : r.run,
                                                                input, expected, check,
                                                                          t.answer.empty() ? "" : answer_file.again()))
                abandon(ExitStatus::usage, *error);
        }
        // The line and the results need only the figures: nothing of the output waits for the other tests.
        r.run.out = std::string();
        r.run.err = std::string();
        r.done = true;
        return r;
    };

    const size_t workers = std::min<size_t>(tests.size(), settings.jobs > 0 ? static_cast<size_t>(settings.jobs)
                                                                    : std::max(1u, std::thread::hardware_concurrency()));
    const std::vector<size_t> order = run_order(tests, workers);
    std::atomic<size_t> next{0};
    auto worker = [&] {
        std::string input;
        std::string expected;
        for (size_t k; (k = next++) < tests.size();) {
            const size_t i = order[k];
            Result r = run_test(i, input, expected);
            if (!r.done) return;  // interrupted: the watcher ends the tool
            std::lock_guard<std::mutex> guard(lock);
            // A run that the signal ended, or that it kept from starting, is no verdict.
            if (abandoned || SignalWatch::stopping()) return;
            if (r.judged && r.verdict.ok()) ++passed;
            else ++failed;
            judged_so_far = passed + failed;
            passed_so_far = passed;
            unusable = unusable || !r.judged;
            results[i] = std::move(r);
            clear_progress();
            for (; printed < tests.size() && results[printed].done; ++printed)
                std::printf("%s\n", line_of(program, tests[printed], results[printed], name_width).c_str());
            std::fflush(stdout);
            show_progress();
        }
    };
    std::vector<std::thread> threads;
    for (size_t i = 0; i < workers; ++i) threads.emplace_back(worker);
    std::atomic<bool> all_done{false};
    std::thread ticker([&] {
        while (progress && !all_done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            std::lock_guard<std::mutex> guard(lock);
            if (!all_done) show_progress();
        }
    });
    for (std::thread& t : threads) t.join();
    {
        std::lock_guard<std::mutex> guard(lock);
        all_done = true;
        clear_progress();
    }
    ticker.join();
    // The workers stopped for a signal: its watcher ends the tool.
    while (abandoned || SignalWatch::stopping()) std::this_thread::sleep_for(std::chrono::seconds(1));

    std::lock_guard<std::mutex> guard(lock);  // a signal from here on waits until the tool has ended
    if (std::optional<std::string> error = report.commit()) die(ExitStatus::finding, *error);
    print_summary(tests, results, passed);
    if (!results_path.empty()) write_results(results_path, tests, results);
    std::fflush(stdout);
    std::_Exit(exit_code(unusable ? ExitStatus::usage : failed > 0 ? ExitStatus::finding : ExitStatus::ok));
}
