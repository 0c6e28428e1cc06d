// stress PROGRAM [OPTIONS] -- COMMAND [ARGS...]: runs a solution against our program (or the brute force)
// on seeded generated inputs, reports the lowest-numbered failing test, shrinks it and saves a folder.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "command_line.h"
#include "explain.h"
#include "shrink.h"
#include "tool_support.h"
#include "verdict.h"

namespace {

struct Settings {
    const Problem* problem = nullptr;
    std::string program;
    std::vector<std::string> command;
    uint64_t seed = 0;
    std::string kind;  // empty: every kind in turn
    std::string size_name = "small";
    SizeClass size = SizeClass::small;
    int64_t tests = 1000;
    double time_limit = 0;  // 0: none
    unsigned jobs = 0;
    Limits limits;
    double memory_mb = 0;
    std::string against = "ours";
    bool shrink = true;
    double shrink_time = 60;
    std::string out_dir = "stress-failures";
    int64_t only_test = 0;  // replay one test
};

struct Outcome {
    bool done = false;
    Verdict verdict;
    std::string input;
    std::string expected;
    ProcessResult got;
};

std::string kind_of(const Settings& s, int64_t test) {
    if (!s.kind.empty()) return s.kind;
    const std::vector<std::string>& kinds = s.problem->kinds();
    return kinds[static_cast<size_t>(test - 1) % kinds.size()];
}

// What posix_spawnp would find: the path itself when it holds a '/', else the first match on PATH.
bool can_start(const std::string& exe) {
    if (exe.find('/') != std::string::npos) return access(exe.c_str(), X_OK) == 0 && !std::filesystem::is_directory(exe);
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t b = 0; b <= dirs.size();) {
        size_t e = dirs.find(':', b);
        if (e == std::string::npos) e = dirs.size();
        std::string candidate = (e > b ? dirs.substr(b, e - b) : ".") + "/" + exe;
        if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return true;
        b = e + 1;
    }
    return false;
}

[[noreturn]] void die(int status, const std::string& message) {
    stop("stress", status, message);
}

// The parsed form of an input that we made or shrank, so valid; refused, it is a fault of ours.
std::unique_ptr<ParsedInput> parsed(const Settings& s, const std::string& input, const std::string& name) {
    Problem::Parsed p = s.problem->parse(input, name);
    if (!p.input) die(3, "internal error: an input of ours is invalid (a bug of ours): " + p.fault->text());
    return std::move(p.input);
}

// Our answers, or the brute force's; our program failing on a valid input is a fault of ours.
std::string expected_answers(const Settings& s, const std::string& ours, const std::string& input) {
    if (s.against == "brute") return parsed(s, input, "-")->brute_answers();
    ProcessOptions options;
    options.timeout_seconds = 60;
    ProcessResult r = run_process(ours, input, options);
    if (r.status != 0) die(3, "internal error: " + s.program + " failed on a valid input: " + r.err);
    return r.out;
}

Outcome run_test(const Settings& s, const std::string& ours, int64_t test) {
    Outcome o;
    o.input = s.problem->generate(kind_of(s, test), s.size, s.seed, static_cast<uint64_t>(test));
    if (std::optional<Fault> fault = s.problem->validate(o.input, "test " + std::to_string(test)))
        die(3, "internal error: the generator made an invalid input (a bug of ours): " + fault->text());
    o.expected = expected_answers(s, ours, o.input);
    o.got = run_solution(s.command, o.input, s.limits);
    o.verdict = judge(o.got, o.expected, s.limits);
    o.done = true;
    return o;
}

std::string quoted(const std::string& word) {
    bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./=:+,") == std::string::npos;
    if (plain) return word;
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string replay_line(const Settings& s, int64_t test) {
    std::string line = "stress " + s.program + " --seed " + std::to_string(s.seed) + " --test " + std::to_string(test);
    if (!s.kind.empty()) line += " --kind " + s.kind;
    if (s.size != SizeClass::small) line += " --size " + s.size_name;
    if (s.against != "ours") line += " --against " + s.against;
    if (s.limits.timeout_seconds != 2) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", s.limits.timeout_seconds);
        line += std::string(" --timeout ") + seconds;
    }
    if (s.memory_mb != 0) line += " --memory " + std::to_string(static_cast<long>(s.memory_mb));
    line += " --";
    for (const std::string& w : s.command) line += " " + quoted(w);
    return line;
}

void save(const std::filesystem::path& path, const std::string& text) {
    if (std::optional<std::string> error = write_file(path, text)) die(2, *error);
}

size_t line_count(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + (!text.empty() && text.back() != '\n');
}

std::string describe_size(const InputSize& z) {
    return std::to_string(z.cases) + (z.cases == 1 ? " case, " : " cases, ") + std::to_string(z.items) +
           (z.items == 1 ? " item" : " items");
}

int report_failure(const Settings& s, const std::string& ours, int64_t test, const Outcome& first) {
    std::string shrunk = first.input;
    std::string shrink_line;
    if (s.shrink) {
        auto still_fails = [&](const std::string& text) {
            std::string expected = expected_answers(s, ours, text);
            return judge(run_solution(s.command, text, s.limits), expected, s.limits).kind == first.verdict.kind;
        };
        ShrinkReport r = parsed(s, first.input, "-")->shrink(still_fails, s.shrink_time);
        shrunk = r.input;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", r.seconds);
        shrink_line = "shrunk " + describe_size(parsed(s, first.input, "-")->size()) + " to " +
                      describe_size(parsed(s, shrunk, "-")->size()) + " in " + std::to_string(r.runs) + " runs (" +
                      seconds + " s" + (r.out_of_time ? ", stopped at --shrink-time" : "") + ")";
    }
    // The shrunk input is judged once more, so every file describes the same run.
    std::string expected = expected_answers(s, ours, shrunk);
    ProcessResult got = run_solution(s.command, shrunk, s.limits);
    Verdict v = judge(got, expected, s.limits);
    if (v.kind != first.verdict.kind) {
        shrunk = first.input;
        expected = first.expected;
        got = first.got;
        v = first.verdict;
        shrink_line += shrink_line.empty() ? "" : "; the shrunk input did not fail again, the original is kept";
    }

    std::filesystem::path dir = std::filesystem::path(s.out_dir) /
                                (s.program + "-seed-" + std::to_string(s.seed) + "-test-" + std::to_string(test));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) die(2, "cannot create " + dir.string() + ": " + ec.message());
    std::string lines = "test " + std::to_string(test) + ": " + v.name() + (v.detail.empty() ? "" : ": " + v.detail) + "\n";
    if (v.kind != VerdictKind::wrong_answer) {
        lines += "ended by: " + (got.timed_out         ? std::string("the time-out (its process group killed)")
                                 : got.output_capped ? std::string("the output limit (its process group killed)")
                                 : got.signal != 0   ? signal_name(got.signal)
                                                   : "exit status " + std::to_string(got.status)) + "\n";
    }
    if (!shrink_line.empty()) lines += shrink_line + "\n";
    lines += "original test: " + first.verdict.name() + (first.verdict.detail.empty() ? "" : ": " + first.verdict.detail) + "\n";
    lines += "replay: " + replay_line(s, test) + "\n";
    save(dir / "input.txt", shrunk);
    save(dir / "original.txt", first.input);
    save(dir / "expected.txt", expected);
    save(dir / "got.txt", got.out);
    save(dir / "verdict.txt", lines);
    // Why our answer is what it is, with what the solution wrote beside it.
    std::vector<std::string> got_tokens;
    {
        std::istringstream words(got.out);
        for (std::string w; words >> w;) got_tokens.push_back(w);
    }
    std::unique_ptr<ParsedInput> shrunk_input = parsed(s, shrunk, "input.txt");
    Explanation why = shrunk_input->explain(1, true, &got_tokens);
    if (why.status == 0) {
        save(dir / "picture.svg", why.svg);
    } else {
        const std::string refusal = why.error;
        why = shrunk_input->explain(1, false, &got_tokens);
        if (why.status == 0) why.trace += "(no picture: " + refusal + ")\n";
    }
    if (why.status == 0) save(dir / "trace.txt", why.trace);
    std::fputs(lines.c_str(), stdout);
    std::printf("saved in %s/\n", dir.string().c_str());
    if (line_count(shrunk) <= 20) std::printf("input:\n%s", shrunk.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    // Everything after the first "--" is the solution's command line, untouched by the option parser.
    int split = 1;
    while (split < argc && std::string(argv[split]) != "--") ++split;
    for (int i = split + 1; i < argc; ++i) s.command.push_back(argv[i]);
    bool asks_help = false;
    for (int i = 1; i < split; ++i) asks_help = asks_help || std::string(argv[i]) == "-h" || std::string(argv[i]) == "--help";
    if (split >= argc && !asks_help) die(2, "missing `--` before the solution's command: stress PROGRAM [OPTIONS] -- COMMAND [ARGS...]");

    CLI::App app{"Runs a solution against our program on seeded generated inputs; shrinks and saves the first failure.",
                 "stress"};
    app.footer("Usage: stress PROGRAM [OPTIONS] -- COMMAND [ARGS...]\nThe solution reads one input on standard input and writes its answers on standard output.");
    app.add_option("program", s.program, problem_names())->required();
    app.add_option("--seed", s.seed, "seed of the run (default: from the clock, printed first)");
    app.add_option("--kind", s.kind, "generator kind (default: every kind in turn)");
    app.add_option("--size", s.size_name, "small, medium or max")->capture_default_str();
    app.add_option("--tests", s.tests, "number of tests (default 1000)");
    app.add_option("--time", s.time_limit, "stop starting tests after this many seconds");
    app.add_option("-j,--jobs", s.jobs, "tests run at once (default: the number of cores)");
    app.add_option("--timeout", s.limits.timeout_seconds, "seconds per run, then the process group is killed")->capture_default_str();
    app.add_option("--memory", s.memory_mb, "address-space limit of the solution, MB (default none)");
    app.add_option("--against", s.against, "ours or brute (brute: small size only)")->capture_default_str();
    app.add_flag("--no-shrink", [&](int64_t) { s.shrink = false; }, "report the failing input as generated");
    app.add_option("--shrink-time", s.shrink_time, "seconds the shrinking may take")->capture_default_str();
    app.add_option("--out", s.out_dir, "folder for failure folders")->capture_default_str();
    app.add_option("--test", s.only_test, "run only this test number (to replay a failure)");
    parse_command_line(app, split, argv, "stress");
    s.problem = &problem_or_stop("stress", s.program);
    const std::vector<std::string>& kinds = s.problem->kinds();
    if (s.command.empty()) die(2, "no command after `--`");
    if (!s.kind.empty() && std::find(kinds.begin(), kinds.end(), s.kind) == kinds.end()) {
        std::string all;
        for (const std::string& k : kinds) all += (all.empty() ? "" : ", ") + k;
        die(2, "unknown kind '" + s.kind + "' for " + s.program + " (" + all + ")");
    }
    if (std::optional<SizeClass> size = parse_size_class(s.size_name)) s.size = *size;
    else die(2, "unknown size '" + s.size_name + "' (small, medium or max)");
    if (s.against != "ours" && s.against != "brute") die(2, "--against takes ours or brute");
    if (s.against == "brute" && s.size != SizeClass::small) die(2, "--against brute works on --size small only");
    if (s.tests < 1 || s.limits.timeout_seconds <= 0 || s.memory_mb < 0 || s.shrink_time < 0 || s.time_limit < 0)
        die(2, "--tests, --timeout, --memory, --time and --shrink-time take positive numbers");
    if (app.count("--test") && s.only_test < 1) die(2, "--test takes a test number from 1");
    s.limits.memory_bytes = static_cast<unsigned long>(s.memory_mb * 1024 * 1024);
    if (app.count("--seed") == 0) s.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    std::string ours = our_program_path(s.program);
    if (ours.empty() && s.against == "ours") die(2, "cannot find our " + s.program + " beside this tool");
    if (!can_start(s.command.front())) die(2, "cannot start " + s.command.front() + ": no such executable file");
    std::printf("seed %llu\n", static_cast<unsigned long long>(s.seed));
    std::fflush(stdout);

    if (s.only_test > 0) {
        Outcome o = run_test(s, ours, s.only_test);
        if (o.verdict.ok()) {
            std::printf("test %lld passed\n", static_cast<long long>(s.only_test));
            return 0;
        }
        return report_failure(s, ours, s.only_test, o);
    }

    const unsigned jobs = s.jobs > 0 ? s.jobs : std::max(1u, std::thread::hardware_concurrency());
    const int64_t total = app.count("--tests") || s.time_limit == 0 ? s.tests : INT64_MAX;
    std::atomic<int64_t> next{1};
    std::atomic<int64_t> lowest_failure{INT64_MAX};
    std::atomic<int64_t> finished{0};
    std::atomic<int64_t> failures{0};
    std::mutex lock;
    Outcome failed;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    std::atomic<bool> time_up{false};
    auto worker = [&] {
        for (;;) {
            if (s.time_limit > 0 && elapsed() > s.time_limit) time_up = true;
            if (time_up) return;
            int64_t test = next++;
            // Tests above a known failure cannot change which failure is reported.
            if (test > total || test > lowest_failure) return;
            Outcome o = run_test(s, ours, test);
            ++finished;
            if (o.verdict.ok()) continue;
            ++failures;
            std::lock_guard<std::mutex> guard(lock);
            if (test < lowest_failure) {
                lowest_failure = test;
                failed = o;
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < jobs; ++i) threads.emplace_back(worker);
    const bool progress = isatty(2) != 0;
    std::atomic<bool> all_done{false};
    std::thread ticker([&] {
        while (progress && !all_done) {
            double t = elapsed();
            std::fprintf(stderr, "\r%lld tests, %lld failed, %.0f tests/s, %.1f s ", static_cast<long long>(finished.load()),
                         static_cast<long long>(failures.load()), t > 0 ? static_cast<double>(finished) / t : 0.0, t);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        if (progress) std::fprintf(stderr, "\r%60s\r", "");
    });
    for (std::thread& t : threads) t.join();
    all_done = true;
    ticker.join();
    const double seconds = elapsed();
    if (lowest_failure != INT64_MAX) return report_failure(s, ours, lowest_failure, failed);
    std::printf("%lld tests passed in %.1f s (%.0f tests/s)\n", static_cast<long long>(finished.load()), seconds,
                seconds > 0 ? static_cast<double>(finished) / seconds : 0.0);
    return 0;
}
