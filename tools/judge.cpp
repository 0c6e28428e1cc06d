// judge PROGRAM DIR [--timeout S] [--memory MB] [-j JOBS] [--results FILE] [--report DIR] -- COMMAND [ARGS...]: runs a
// solution on every NAME.in of DIR, in natural order, and judges each run as stress does: against NAME.ans
// token by token, or where there is none against our program's answer. One line per test, a summary line, and
// with --results one JSON object per test for other programs; with --report a page per failing test.
#include <fcntl.h>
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
#include "failure_report.h"
#include "signal_watch.h"
#include "tool_support.h"
#include "verdict.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void die(ExitStatus status, const std::string& message) {
    stop("judge", status, message);
}

struct Test {
    std::string name;  // NAME of NAME.in
    fs::path input;
    fs::path answer;  // NAME.ans, empty when there is none
};

struct Result {
    bool done = false;
    bool judged = false;  // false: no answer to judge against (detail says why)
    Verdict verdict;
    ProcessResult run;
};

// "2" before "10": runs of digits compare by value, the rest byte by byte; equal values by their spelling.
bool natural_less(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            size_t ei = i;
            size_t ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            size_t zi = i;
            size_t zj = j;
            while (zi + 1 < ei && a[zi] == '0') ++zi;
            while (zj + 1 < ej && b[zj] == '0') ++zj;
            if (ei - zi != ej - zj) return ei - zi < ej - zj;
            const int c = a.compare(zi, ei - zi, b, zj, ej - zj);
            if (c != 0) return c < 0;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    if (i < a.size() || j < b.size()) return j < b.size();
    return a < b;
}

// Printable ASCII as it is, every other byte as \xNN: a detail may quote an answer file from elsewhere.
std::string printable(const std::string& s) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (char c : printable(s)) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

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

std::vector<Test> tests_in(const std::string& dir) {
    std::error_code ec;
    const fs::file_status st = fs::status(dir, ec);
    if (!fs::exists(st)) die(ExitStatus::usage, "no such folder " + dir);
    if (!fs::is_directory(st)) die(ExitStatus::usage, dir + " is not a folder");
    std::vector<Test> tests;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        std::error_code kind;
        if (file.size() <= 3 || !file.ends_with(".in") || !it->is_regular_file(kind)) continue;
        Test t{file.substr(0, file.size() - 3), it->path(), {}};
        fs::path answer = it->path();
        answer.replace_extension(".ans");
        if (fs::is_regular_file(answer, kind)) t.answer = answer;
        tests.push_back(std::move(t));
    }
    if (ec) die(ExitStatus::usage, "cannot read " + dir + ": " + ec.message());
    if (tests.empty()) die(ExitStatus::usage, "no NAME.in in " + dir);
    std::sort(tests.begin(), tests.end(), [](const Test& a, const Test& b) { return natural_less(a.name, b.name); });
    return tests;
}

// A test's line: its name in a column of name_width, the verdict, the time and memory, the detail.
std::string line_of(const std::string& program, const Test& t, const Result& r, size_t name_width) {
    std::string verdict = r.judged ? r.verdict.name() : "not judged";
    std::string line = t.name + std::string(name_width - t.name.size(), ' ') + "  " + verdict +
                       std::string(verdict.size() < 12 ? 12 - verdict.size() : 0, ' ');
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "  %9s  %10s", seconds_text(r.run.wall_seconds).c_str(), mib(r.run.peak_rss_kib).c_str());
    line += numbers;
    if (!r.verdict.detail.empty()) line += "  " + printable(r.verdict.detail);
    if (t.answer.empty() && r.judged) line += "  (no " + t.name + ".ans: against our " + program + ")";
    return line;
}

// "P of N passed; slowest NAME, S; peak memory M (NAME)"
void print_summary(const std::vector<Test>& tests, const std::vector<Result>& results, size_t passed) {
    size_t slowest = 0;
    size_t largest = 0;
    for (size_t i = 0; i < tests.size(); ++i) {
        if (results[i].run.wall_seconds > results[slowest].run.wall_seconds) slowest = i;
        if (results[i].run.peak_rss_kib > results[largest].run.peak_rss_kib) largest = i;
    }
    std::printf("%zu of %zu passed; slowest %s, %s; peak memory %s (%s)\n", passed, tests.size(),
                tests[slowest].name.c_str(), seconds_text(results[slowest].run.wall_seconds).c_str(),
                mib(results[largest].run.peak_rss_kib).c_str(), tests[largest].name.c_str());
}

// One JSON object a line per test, for other programs: its verdict, time, memory and how its run ended.
void write_results(const std::string& path, const std::vector<Test>& tests, const std::vector<Result>& results) {
    std::string text;
    for (size_t i = 0; i < tests.size(); ++i) {
        const Result& r = results[i];
        char numbers[160];
        std::snprintf(numbers, sizeof numbers, "\"seconds\":%.6f,\"cpu_seconds\":%.6f,\"peak_kib\":%ld,", r.run.wall_seconds,
                      r.run.cpu_seconds, r.run.peak_rss_kib);
        text += "{\"test\":" + json_string(tests[i].name) + ",\"input\":" + json_string(tests[i].input.filename().string()) +
                ",\"expected\":" + json_string(tests[i].answer.empty() ? "ours" : tests[i].answer.filename().string()) +
                ",\"verdict\":" + json_string(r.judged ? r.verdict.name() : "not judged") +
                ",\"detail\":" + json_string(r.verdict.detail) + "," + numbers + "\"exit_status\":" +
                (r.run.status >= 0 ? std::to_string(r.run.status) : "null") + ",\"signal\":" +
                (r.run.signal != 0 ? json_string(signal_name(r.run.signal)) : "null") + "}\n";
    }
    if (std::optional<std::string> error = write_file(path, text)) die(ExitStatus::usage, *error);
}

struct Settings {
    const Problem* problem = nullptr;
    std::string program;
    std::string dir;
    std::vector<std::string> command;
    Limits limits;
    uint64_t jobs = 0;  // 0: the number of cores
    std::string results_path;
    std::string report_dir;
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
    app.add_option("--results", s.results_path, "also write each test's verdict, time and memory there, as JSON Lines");
    app.add_option("--report", s.report_dir, "write a report page of each failing test to DIR/NAME/report.html");
    parse_command_line(app, option_count, argv, "judge");
    s.problem = &problem_or_stop("judge", s.program);
    if (s.command.empty()) die(ExitStatus::usage, "no command after `--`");
    const double timeout = decimal_option("judge", "--timeout", timeout_text, true, 86400, {"seconds above 0, up to 86400", false});
    const double memory_mb = app.count("--memory") ? decimal_option("judge", "--memory", memory_text, true, 1 << 24,
                                                                    {"megabytes above 0, up to 16777216", false})
                                                   : 0;
    s.jobs = app.count("--jobs") ? whole_option("judge", "-j", jobs_text, 1, 4096, {"1..4096", false}) : 0;
    s.limits.timeout_seconds = timeout;
    s.limits.memory_bytes = static_cast<unsigned long>(memory_mb * 1024 * 1024);
    return s;
}

// The report page of a failing test, DIR/NAME/report.html under --report; on failure why.
std::optional<std::string> write_report(const Settings& s, const Test& t, const Result& r, const std::string& input,
                                        const std::string& expected) {
    std::string replay;
    for (const std::string& word : s.command) replay += (replay.empty() ? "" : " ") + shell_word(word);
    replay += " < " + shell_word(t.input.string());
    const std::vector<std::string> verdict{
        r.verdict.name() + (r.verdict.detail.empty() ? "" : ": " + printable(r.verdict.detail)),
        "test " + t.name + " of " + s.dir + (t.answer.empty() ? ", against our " + s.program : "")};
    const std::string page =
        failure_report(*s.problem, t.name, verdict, replay, input, expected, r.run.out, r.run.err, r.run.err_dropped);
    // A test named "." or ".." (from "..in") must not land beside the others.
    const fs::path folder = fs::path(s.report_dir) / (t.name == "." || t.name == ".." ? "test" + t.name : t.name);
    std::error_code ec;
    fs::create_directories(folder, ec);
    return write_file(folder / "report.html", page);
}

}  // namespace

int main(int argc, char** argv) {
    // First, before any thread (the runner's too): the signals wait for the watcher alone.
    SignalWatch signals;
    const Settings settings = parse_settings(argc, argv);
    const std::string& program = settings.program;
    const std::string& dir = settings.dir;
    const std::vector<std::string>& command = settings.command;
    const Limits& limits = settings.limits;
    const std::string& results_path = settings.results_path;
    const std::string& report_dir = settings.report_dir;
    const Problem& problem = *settings.problem;

    const std::vector<Test> tests = tests_in(dir);
    if (!report_dir.empty()) {
        std::error_code ec;
        fs::create_directories(report_dir, ec);
        if (ec || !fs::is_directory(report_dir)) die(ExitStatus::usage, "cannot make the report folder " + report_dir + ": " + ec.message());
    }
    const bool need_ours = std::any_of(tests.begin(), tests.end(), [](const Test& t) { return t.answer.empty(); });
    const std::string ours = need_ours ? our_program_path(program) : "";
    if (need_ours && ours.empty()) die(ExitStatus::usage, "some tests have no NAME.ans and our " + program + " is not beside this tool");
    if (std::string why = start_check(command); !why.empty()) die(ExitStatus::usage, "cannot start " + command.front() + ": " + why);

    // What a solution starts ends with its run, also a process that leaves its group.
    become_subreaper();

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
    for (const Test& t : tests) name_width = std::max(name_width, t.name.size());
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
        die(status, message);
    };

    // input and expected: a worker's buffers, kept from test to test, so that a large input does not cost
    // fresh pages each time.
    auto run_test = [&](size_t i, std::string& input, std::string& expected) {
        const Test& t = tests[i];
        Result r;
        input.clear();
        expected.clear();
        // The runs read the input file themselves; its text is read here only for a message or a report (never
        // both: a test with no answer to judge against gets no report).
        auto load_input = [&] {
            if (std::optional<std::string> error = read_input(t.input.string(), input)) abandon(ExitStatus::usage, *error);
        };
        if (const int fd = open(t.input.c_str(), O_RDONLY | O_CLOEXEC); fd < 0)
            abandon(ExitStatus::usage, "cannot open " + t.input.string() + ": " + std::strerror(errno));
        else
            close(fd);
        if (!t.answer.empty()) {
            if (std::optional<std::string> error = read_input(t.answer.string(), expected)) abandon(ExitStatus::usage, *error);
            r.judged = true;
        } else {
            ProcessOptions options;
            options.timeout_seconds = 120;
            options.stdin_path = t.input.string();
            ProcessResult mine = run_process(ours, "", options);
            if (mine.end == RunEnd::stopped) return r;
            if (mine.status == 0) {
                expected = std::move(mine.out);
                r.judged = true;
            } else if (load_input(); std::optional<Fault> fault = problem.validate(input, t.input.string())) {
                // From elsewhere and not an input of the problem: nothing to judge against.
                r.verdict.detail = "no " + t.name + ".ans, and it is not a valid input: " + fault->text();
            } else {
                abandon(ExitStatus::fault_of_ours, "internal error: our " + program + " failed on the valid input " + t.input.string() + ": " +
                           last_line(mine.err));
            }
        }
        if (r.judged) r.verdict = run_and_judge(command, "", expected, limits, r.run, t.input.string());
        if (r.judged && !r.verdict.ok() && r.run.end != RunEnd::stopped && !report_dir.empty()) {
            load_input();
            if (std::optional<std::string> error = write_report(settings, t, r, input, expected)) abandon(ExitStatus::usage, *error);
        }
        r.done = true;
        return r;
    };

    std::atomic<size_t> next{0};
    auto worker = [&] {
        std::string input;
        std::string expected;
        for (size_t i; (i = next++) < tests.size();) {
            Result r = run_test(i, input, expected);
            if (!r.done) return;  // interrupted: the watcher ends the tool
            std::lock_guard<std::mutex> guard(lock);
            // A run that the signal ended, or that it kept from starting, is no verdict.
            if (abandoned || SignalWatch::stopping()) return;
            if (r.judged && r.verdict.ok()) ++passed;
            else ++failed;
            unusable = unusable || !r.judged;
            results[i] = std::move(r);
            clear_progress();
            for (; printed < tests.size() && results[printed].done; ++printed)
                std::printf("%s\n", line_of(program, tests[printed], results[printed], name_width).c_str());
            std::fflush(stdout);
            show_progress();
        }
    };
    const size_t workers = std::min<size_t>(tests.size(), settings.jobs > 0 ? static_cast<size_t>(settings.jobs)
                                                                    : std::max(1u, std::thread::hardware_concurrency()));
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
    print_summary(tests, results, passed);
    if (!results_path.empty()) write_results(results_path, tests, results);
    std::fflush(stdout);
    std::_Exit(exit_code(unusable ? ExitStatus::usage : failed > 0 ? ExitStatus::finding : ExitStatus::ok));
}
