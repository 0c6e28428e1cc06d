// stress PROGRAM [OPTIONS] -- COMMAND [ARGS...]: runs a solution against our program (or the brute force)
// on seeded generated inputs, reports the lowest-numbered failing test, shrinks it and saves a folder.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "command_line.h"
#include "explanation.h"
#include "failure_report.h"
#include "shrink.h"
#include "tool_support.h"
#include "verdict.h"

namespace {

// Tests whose answers come from one run of our program (their cases in one input): at most this many, and few
// enough that every job gets about four batches.
constexpr int64_t MAX_BATCH = 64;
// Also the total when only --time bounds a run. It is far enough below INT64_MAX that adding
// batches to a test number cannot overflow.
constexpr int64_t MAX_TESTS = 1000000000000;
constexpr double MAX_SECONDS = 86400;
constexpr double MAX_MEGABYTES = 16777216;  // 16 TiB
// The ceiling of -j grows with the machine: 8 cores allow 512 jobs.
constexpr unsigned JOBS_PER_CORE = 64;

// Filled by main before any worker starts and only read afterwards, so the threads share it
// without a lock.
struct Settings {
    const Problem* problem = nullptr;
    std::string program;
    std::vector<std::string> command;
    // May stay empty with --against brute, where the answers are computed in this process.
    std::string ours;  // our program's path
    uint64_t seed = 0;
    std::string kind;                // empty: every kind in turn
    std::optional<SizeClass> size;   // none: the classes in turn (size_of)
    int64_t tests = 1000;
    // Tells a given --tests 1000 from the default 1000: with --time alone the default does not end
    // the run.
    bool tests_given = false;
    double time_limit = 0;  // 0: none
    unsigned jobs = 0;
    Limits limits;
    // As given, for the replay line: it must run exactly what ran.
    std::string timeout_text, memory_text;
    std::string against = "ours";
    bool shrink = true;
    double shrink_time = 10;
    std::string shrink_time_text = "10";
    std::string out_dir = "stress-failures";
    int64_t only_test = 0;  // replay one test
};

// A signal that asked us to stop (0: none), set by the thread that waits for them.
std::atomic<int> stop_signal{0};

// Once true it stays true. The signal's thread also kills the running processes, so a result that
// arrives after this turns true may come from a killed run and must be thrown away.
bool stopping() {
    return stop_signal.load() != 0;
}

// The runs are killed first because the process ends here. Status 2 goes with a bad argument or a
// refusal by the system, 3 with an internal error; worker threads may call it too.
[[noreturn]] void die(int status, const std::string& message) {
    kill_all_runs();
    stop("stress", status, message);
}

// ---- the command line: numbers in range or refused ----

bool digits_only(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Refuses an empty text, a sign or a space as well as a value above UINT64_MAX.
std::optional<uint64_t> whole_number(const std::string& text) {
    if (!digits_only(text)) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        const auto d = static_cast<uint64_t>(c - '0');
        // Tests v * 10 + d before computing it, since unsigned overflow would wrap silently. For
        // 18446744073709551615 the last step compares 1844674407370955161 with the same number and
        // passes; with a final 6 the bound is one less and the text is refused.
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

// A decimal number without sign or exponent, as "2", "0.5" or ".5": never NaN or infinite.
std::optional<double> decimal(const std::string& text) {
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    // Either side of the point may be missing, as in "5." or ".5", but not both.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if ((!whole.empty() && !digits_only(whole)) || (!fraction.empty() && !digits_only(fraction))) return std::nullopt;
    // A bound on the digits before the point keeps the result finite; the real range is checked by
    // real_option.
    if (whole.size() > 30) return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

// Least must not be negative, as it is compared as an unsigned number. A missing or oversized
// number ends the program through die, so the result needs no further check.
int64_t count_option(const std::string& option, const std::string& text, int64_t least, int64_t most, const char* what) {
    std::optional<uint64_t> v = whole_number(text);
    if (!v || *v < static_cast<uint64_t>(least) || *v > static_cast<uint64_t>(most))
        die(2, option + " takes " + what + " from " + std::to_string(least) + " to " + std::to_string(most) + ", not '" +
                   text + "'");
    return static_cast<int64_t>(*v);
}

// Fifteen significant digits without trailing zeros, so 86400 prints as "86400" and 0.5 as "0.5".
std::string number_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// above_zero: the least is excluded.
double real_option(const std::string& option, const std::string& text, bool above_zero, double most, const char* unit) {
    std::optional<double> v = decimal(text);
    if (!v || (above_zero ? *v <= 0 : *v < 0) || *v > most)
        die(2, option + " takes " + unit + (above_zero ? " above 0" : " from 0") + " up to " + number_text(most) +
                   ", not '" + text + "'");
    return *v;
}

// ---- what a test is ----

std::string kind_of(const Settings& s, int64_t test) {
    // Tests are numbered from 1. With three kinds, tests 1, 2, 3 and 4 take kinds 0, 1, 2 and 0.
    // The result depends on the settings and the number alone, which is what lets one test be
    // replayed by itself.
    if (!s.kind.empty()) return s.kind;
    const std::vector<std::string>& kinds = s.problem->kinds();
    return kinds[static_cast<size_t>(test - 1) % kinds.size()];
}

// Without --size, rounds of tests (one of each kind) go small, small, small, medium, ..., and every 32nd
// round max: a run that did not ask still meets the tables' limits and inputs too large for a slow solution.
SizeClass size_of(const Settings& s, int64_t test) {
    if (s.size) return *s.size;
    if (s.against == "brute") return SizeClass::small;
    // With --kind given, a round is a single test.
    const int64_t kinds = s.kind.empty() ? static_cast<int64_t>(s.problem->kinds().size()) : 1;
    const int64_t round = (test - 1) / kinds;
    // Must be asked before the medium rule, since round 31 also leaves 3 on division by 4. With
    // three kinds, tests 10 to 12 are round 3 and medium, and tests 94 to 96 are round 31 and max.
    if (round % 32 == 31) return SizeClass::max;
    if (round % 4 == 3) return SizeClass::medium;
    return SizeClass::small;
}

std::string test_name(const Settings& s, int64_t test) {
    return "test " + std::to_string(test) + " (" + kind_of(s, test) + ", " + size_class_name(size_of(s, test)) + ")";
}

// The parsed form of an input that we made or shrank, so valid; refused, it is a fault of ours.
std::unique_ptr<ParsedInput> parsed(const Settings& s, const std::string& input, const std::string& name) {
    Problem::Parsed p = s.problem->parse(input, name);
    if (!p.input) die(3, "internal error: an input of ours is invalid (a bug of ours): " + p.fault->text());
    return std::move(p.input);
}

// Our program's answers to input; false when the run was stopped by a signal. Our program failing on a valid
// input is a fault of ours.
bool our_answers(const Settings& s, const std::string& input, std::string& answers) {
    ProcessOptions options;
    options.timeout_seconds = 600;
    ProcessResult r = run_process(s.ours, input, options);
    // Asked before the failure check: a run killed because of a signal would otherwise be reported
    // as a fault of our program.
    if (r.stopped || stopping()) return false;
    if (!r.started || r.status != 0 || r.timed_out)
        die(3, "internal error: our " + s.program + " failed on a valid input (a bug of ours): " +
                   (r.started ? last_line(r.err) : r.start_error));
    answers = std::move(r.out);
    return true;
}

bool expected_answers(const Settings& s, const std::string& input, std::string& answers) {
    if (s.against == "brute") {
        // The brute force runs inside this process, so kill_all_runs does not cut it short and
        // this branch has no failure to return.
        answers = parsed(s, input, "-")->brute_answers();
        return true;
    }
    return our_answers(s, input, answers);
}

// Everything the report needs of one test, so that a failure can be written out later without
// running it again.
struct Outcome {
    int64_t test = 0;
    std::string input;
    std::string expected;
    ProcessResult run;
    Verdict verdict;
};

// A candidate fails as the original did: the same verdict, and for a crash the same ending (one signal, one
// exit status), so that shrinking keeps to one fault.
bool same_failure(const Outcome& original, const Verdict& v, const ProcessResult& run) {
    // For a wrong answer the kind is enough; where and how it is wrong may change as the input
    // shrinks.
    if (v.kind != original.verdict.kind) return false;
    if (v.kind != VerdictKind::crash) return true;
    return run.signal == original.run.signal && run.status == original.run.status;
}

// ---- running the tests ----

struct Tally {
    // Guards the rest of the tally while workers run. The progress line and the workers' early
    // exits use the atomics in Run instead, so they do not wait for it.
    std::mutex lock;
    int64_t finished = 0;
    int64_t failed = 0;
    int64_t slowest_test = 0;
    // Below any real time, so the first finished test becomes the slowest even at 0 seconds.
    double slowest_seconds = -1;
    long peak_kib = 0;
    int64_t peak_test = 0;
    bool have_failure = false;
    Outcome failure;  // the lowest-numbered failure so far
};

// The state shared by the workers of one run. They claim ranges of test numbers from next, and
// lowest_failure tells them when higher numbers are no longer worth running.
struct Run {
    const Settings& s;
    Tally tally;
    std::atomic<int64_t> next{1};
    // INT64_MAX stands for no failure yet, so comparisons with a test number need no special case.
    std::atomic<int64_t> lowest_failure{INT64_MAX};
    std::atomic<int64_t> finished{0};
    std::atomic<int64_t> failures{0};
    std::atomic<bool> time_up{false};
    int64_t total = 0;
    int64_t batch = 1;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    explicit Run(const Settings& settings) : s(settings) {}

    double elapsed() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }

    // Counts a finished test and keeps its outcome only when it is the lowest failure so far.
    // Tests finish in varying order, so a later call may replace a failure with a lower-numbered
    // one.
    void record(int64_t test, Outcome&& o) {
        std::lock_guard<std::mutex> guard(tally.lock);
        ++tally.finished;
        if (o.run.wall_seconds > tally.slowest_seconds) {
            tally.slowest_seconds = o.run.wall_seconds;
            tally.slowest_test = test;
        }
        if (o.run.peak_rss_kib > tally.peak_kib) {
            tally.peak_kib = o.run.peak_rss_kib;
            tally.peak_test = test;
        }
        if (o.verdict.ok()) return;
        ++tally.failed;
        if (!tally.have_failure || test < tally.failure.test) {
            tally.have_failure = true;
            tally.failure = std::move(o);
            int64_t low = lowest_failure.load();
            // A failed exchange loads the current value into low, so the loop ends when test is
            // stored or a smaller number is already there. Workers read this value without the
            // lock.
            while (test < low && !lowest_failure.compare_exchange_weak(low, test)) {
            }
        }
    }

    // Tests first..last: their inputs, our answers from one run over all their cases, then the solution on each.
    void run_batch(int64_t first, int64_t last) {
        struct Test {
            int64_t number;
            std::string input;
            std::vector<size_t> lines;
            std::string expected;
        };
        std::vector<Test> tests;
        size_t cases = 0;
        for (int64_t t = first; t <= last; ++t) {
            // The generator gets the run's seed and the test's own number, so the input does not
            // depend on the batch or thread it falls in.
            Test test{t, s.problem->generate(kind_of(s, t), size_of(s, t), s.seed, static_cast<uint64_t>(t)), {}, {}};
            Problem::Parsed p = s.problem->parse(test.input, "test " + std::to_string(t));
            if (!p.input) die(3, "internal error: the generator made an invalid input (a bug of ours): " + p.fault->text());
            test.lines = p.input->answer_lines();
            cases += test.lines.size();
            if (s.against == "brute") test.expected = p.input->brute_answers();
            tests.push_back(std::move(test));
        }
        if (s.against != "brute") {
            // The joined input starts with the sum of the case counts: inputs of 2 and 1 cases go
            // under a count of 3. Each input then adds what follows its own count.
            std::string joined = std::to_string(cases);
            for (const Test& t : tests) {
                // Each input without its case count: the rest starts at the white space after it.
                const size_t begin = t.input.find_first_not_of(" \t\n\r\v\f");
                const size_t rest = begin == std::string::npos ? t.input.size() : t.input.find_first_of(" \t\n\r\v\f", begin);
                joined.append(t.input, rest == std::string::npos ? t.input.size() : rest, std::string::npos);
                if (!joined.empty() && joined.back() != '\n') joined += '\n';
            }
            std::string answers;
            // Stopped by a signal: the whole batch is dropped uncounted, since none of its tests
            // has an expected answer.
            if (!our_answers(s, joined, answers)) return;
            size_t at = 0;
            for (Test& t : tests) {
                // Cuts the joint answers apart by counting lines. A test whose cases have 1 and 2
                // answer lines takes the next 3 lines, and the next test starts where those end. A
                // last line without a newline still counts.
                size_t want = 0;
                for (size_t l : t.lines) want += l;
                const size_t from = at;
                for (; want > 0 && at < answers.size(); --want) {
                    const size_t eol = answers.find('\n', at);
                    at = eol == std::string::npos ? answers.size() : eol + 1;
                }
                if (want > 0) die(3, "internal error: our " + s.program + " gave too few answers (a bug of ours)");
                t.expected = answers.substr(from, at - from);
            }
        }
        for (Test& t : tests) {
            // Tests above a known failure cannot change which failure is reported.
            if (t.number > lowest_failure.load() || stopping()) return;
            Outcome o;
            o.test = t.number;
            o.run = run_solution(s.command, t.input, s.limits);
            o.verdict = judge(o.run, t.expected, s.limits);
            // Has to come before any counting: a solution killed because of a signal would
            // otherwise be recorded as a failure.
            if (o.run.stopped || stopping()) return;
            // Moved only now, because the run and the judging above still read them.
            o.input = std::move(t.input);
            o.expected = std::move(t.expected);
            ++finished;
            if (!o.verdict.ok()) ++failures;
            record(t.number, std::move(o));
        }
    }

    void worker() {
        for (;;) {
            // Time is looked at between batches, so a batch once begun is run through. The shared
            // flag then stops the other workers at their next turn.
            if (s.time_limit > 0 && elapsed() > s.time_limit) time_up = true;
            if (time_up || stopping()) return;
            // Each worker claims a range no other gets, and ranges are handed out in rising order.
            const int64_t first = next.fetch_add(batch);
            // Numbers below a known failure have already been claimed by some worker and still
            // run, so leaving here cannot hide a lower failure.
            if (first > total || first > lowest_failure.load()) return;
            // The last range may be short: with 1000 tests in batches of 31 it starts at 993 and
            // ends at 1000.
            run_batch(first, std::min(total, first + batch - 1));
        }
    }
};

// ---- reporting ----

std::string quoted(const std::string& word) {
    // Quotes for a POSIX shell. An empty word becomes '' so that it is not lost, and a quote
    // inside a word closes the string, adds an escaped quote and opens it again.
    bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./=:+,") == std::string::npos;
    if (plain) return word;
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Every option that changes what test T is or how it is judged, as it was given.
std::string replay_line(const Settings& s, int64_t test) {
    // The counts, time and jobs of the run are left out, since they decide how many tests run but
    // not what test T is. The limits go in as the user typed them, so no rounding changes them.
    std::string line = "stress " + s.program + " --seed " + std::to_string(s.seed) + " --test " + std::to_string(test);
    if (!s.kind.empty()) line += " --kind " + s.kind;
    if (s.size) line += std::string(" --size ") + size_class_name(*s.size);
    if (s.against != "ours") line += " --against " + s.against;
    if (!s.timeout_text.empty()) line += " --timeout " + s.timeout_text;
    if (!s.memory_text.empty()) line += " --memory " + s.memory_text;
    line += " --";
    for (const std::string& w : s.command) line += " " + quoted(w);
    return line;
}

size_t line_count(const std::string& text) {
    // A last line without a newline counts too, so "a\nb" has 2 lines and an empty text has 0.
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + (!text.empty() && text.back() != '\n');
}

std::string describe_size(const InputSize& z) {
    return std::to_string(z.cases) + (z.cases == 1 ? " case, " : " cases, ") + std::to_string(z.items) +
           (z.items == 1 ? " item" : " items");
}

std::string verdict_text(const Verdict& v) {
    return v.name() + (v.detail.empty() ? "" : ": " + v.detail);
}

uint64_t fnv1a(const std::string& s) {
    uint64_t h = 1469598103934665603ULL;
    // The bytes are read as unsigned, so that one above 127 is not sign-extended over the whole
    // hash. The multiplication wraps modulo 2^64 by design.
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

// The failure folder's name: what makes this run distinct, then a short hash of the command.
std::string folder_name(const Settings& s, int64_t test) {
    std::string name = s.program + "-seed-" + std::to_string(s.seed) + "-test-" + std::to_string(test);
    if (!s.kind.empty()) name += "-" + s.kind;
    if (s.size) name += std::string("-") + size_class_name(*s.size);
    std::string command;
    // The zero byte after each word keeps the word boundaries in the hash: "ab" "c" and "a" "bc"
    // would otherwise give the same text.
    for (const std::string& w : s.command) command += w + '\0';
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08llx", static_cast<unsigned long long>(fnv1a(command) & 0xffffffffULL));
    return name + "-" + hash;
}

// Writes the files into a new folder under a temporary name, then renames it to the first free name of
// `name`, `name-2`, ...: an earlier failure is never overwritten, and no file of it ends up beside new ones.
std::optional<std::string> save_folder(const std::filesystem::path& out, const std::string& name,
                                       const std::vector<std::pair<std::string, std::string>>& files,
                                       std::filesystem::path& saved) {
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) return "cannot create " + out.string() + ": " + ec.message();
    // The temporary folder is made inside out itself, so the final rename stays within one file
    // system.
    std::string temp = (out / ("." + name + ".XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so from here on temp holds the folder's real
    // name.
    if (!mkdtemp(temp.data())) return "cannot write in " + out.string() + ": " + std::strerror(errno);
    for (const auto& [file, text] : files)
        if (std::optional<std::string> error = write_file(std::filesystem::path(temp) / file, text)) {
            std::filesystem::remove_all(temp, ec);
            return error;
        }
    // mkdtemp makes the folder for its owner alone; this lets others read it.
    chmod(temp.c_str(), 0755);
    for (int n = 1; n <= 10000; ++n) {
        saved = out / (n == 1 ? name : name + "-" + std::to_string(n));
        // The kernel checks for an existing name and renames in one step, so two runs saving at
        // the same moment cannot take the same name.
        if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, saved.c_str(), RENAME_NOREPLACE) == 0) return std::nullopt;
        // Only a taken name is worth another try; any other error would come back for every
        // number.
        if (errno != EEXIST) break;
    }
    // Kept before the clean-up, which may change errno.
    const int why = errno;
    std::filesystem::remove_all(temp, ec);
    return "cannot save in " + out.string() + ": " + std::strerror(why);
}

// Index of the case that answer token `token` belongs to; past the last answer (or none differing), the last case.
size_t case_of_token(const std::vector<size_t>& lines, size_t token) {
    // With lines {1, 2, 1}, token 2 is not below 1, then is below 1 + 2, so it belongs to case 1,
    // counted from 0. Token 4 is past the end and gives the last case, 2.
    size_t start = 0;
    for (size_t c = 0; c < lines.size(); ++c) {
        if (token < start + lines[c]) return c;
        start += lines[c];
    }
    return lines.empty() ? 0 : lines.size() - 1;
}

// Flushed each time, so that what is known so far can be read while a long shrinking is still
// going on.
void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

// What the shrinking did, in one line.
std::string shrink_summary(const Settings& s, const InputSize& from, const InputSize& to, bool changed,
                           const ShrinkReport& r, VerdictKind kind) {
    const std::string runs = std::to_string(r.runs) + (r.runs == 1 ? " run (" : " runs (") + seconds_text(r.seconds) + " s)";
    // Shrinking may change values and leave the size as it was; the line then names the values,
    // not two equal sizes.
    const std::string sizes = from.cases == to.cases && from.items == to.items
                                  ? "the values of " + describe_size(to)
                                  : describe_size(from) + " to " + describe_size(to);
    std::string line = changed         ? "shrunk " + sizes + " in " + runs
                       : r.one_minimal ? "not shrunk: no smaller input failed the same way in " + runs
                                       : "not shrunk in " + runs;
    if (kind == VerdictKind::time_out && changed) line += ", each input kept timed out again";
    // The order matters: a search that reached a 1-minimal input is reported so even if a signal
    // or the time limit came as well.
    if (r.one_minimal) line += ", 1-minimal";
    else if (r.stopped) line += ", stopped by " + signal_name(stop_signal.load()) + " before it was 1-minimal";
    else if (r.out_of_time) line += ", stopped at --shrink-time " + s.shrink_time_text + " before it was 1-minimal";
    return line;
}

// A memory limit is confirmed once for the input reported (shrinking compares the verdicts judge gives).
Verdict confirmed(const Settings& s, const Outcome& o) {
    // After a signal no confirming run is made, and the verdict stands as judged.
    return stopping() ? o.verdict : confirm_memory_limit(s.command, o.input, s.limits, o.run, o.verdict);
}

// Prints the failure, shrinks it if there is time, and saves the folder. Each step works after a
// signal too, with the shrinking left out or cut short, so that an interrupted run still keeps its
// failure.
int report_failure(const Settings& s, const Outcome& first) {
    std::string head = test_name(s, first.test) + ": " + verdict_text(confirmed(s, first)) + "\n";
    print(head);
    std::unique_ptr<ParsedInput> original = parsed(s, first.input, "original.txt");
    // Starts as the original failure, so that everything below works alike when nothing smaller is
    // found.
    Outcome best = first;
    std::string lines = head;
    if (s.shrink && !stopping()) {
        ShrinkGoal goal;
        goal.seconds = s.shrink_time;
        goal.stop = stopping;
        const std::vector<size_t> answer_lines = original->answer_lines();
        goal.suspect_case = case_of_token(answer_lines, first.verdict.first_wrong_token);
        // Besides answering, this keeps each candidate that fails in best, together with its run
        // and expected answers, so after the search best is the last one accepted.
        goal.still_fails = [&](const std::string& text) {
            Outcome o;
            // Every candidate has answers of its own, so they are computed afresh. If that is
            // interrupted, the candidate counts as not failing.
            if (stopping() || !expected_answers(s, text, o.expected)) return false;
            o.run = run_solution(s.command, text, s.limits);
            o.verdict = judge(o.run, o.expected, s.limits);
            if (o.run.stopped || stopping() || !same_failure(first, o.verdict, o.run)) return false;
            o.test = first.test;
            o.input = text;
            best = std::move(o);
            return true;
        };
        ShrinkReport r = original->shrink(goal);
        const bool changed = best.input != first.input;
        std::string summary = shrink_summary(s, original->size(), parsed(s, best.input, "-")->size(), changed, r,
                                             first.verdict.kind) + "\n";
        // The original's verdict was confirmed for the first line; a new input has to be confirmed
        // for itself.
        if (changed) {
            best.verdict = confirmed(s, best);
            summary += "shrunk input: " + verdict_text(best.verdict) + "\n";
        }
        print(summary);
        lines += summary;
    } else if (s.shrink) {
        lines += "not shrunk: stopped by " + signal_name(stop_signal.load()) + "\n";
        // The head is already on the screen, so only what was added after it is printed.
        print(lines.substr(head.size()));
    }
    // The replay names the test as drawn, since the shrunk input cannot be drawn from a seed.
    const std::string replay = "replay: " + replay_line(s, first.test) + "\n";
    lines += replay;
    print(replay);

    // Why our answer is what it is, for the case whose answers differ, with what the solution wrote beside it.
    std::unique_ptr<ParsedInput> shrunk = parsed(s, best.input, "input.txt");
    const std::vector<size_t> answer_lines = shrunk->answer_lines();
    const size_t wrong_case = case_of_token(answer_lines, best.verdict.first_wrong_token);
    std::vector<std::string> tokens = shown_tokens(best.run.out);
    size_t begin = 0;
    // Skips the answers of the cases before the wrong one. With answer_lines {1, 2, 1} and
    // wrong_case 1 it gives 1, and the loop below takes tokens 1 and 2, or fewer if the solution
    // wrote less.
    for (size_t c = 0; c < wrong_case; ++c) begin += answer_lines[c];
    std::vector<std::string> answers;
    for (size_t i = begin; i < tokens.size() && i < begin + (answer_lines.empty() ? 0 : answer_lines[wrong_case]); ++i)
        answers.push_back(tokens[i]);
    std::vector<std::pair<std::string, std::string>> files{
        {"input.txt", best.input}, {"original.txt", first.input}, {"expected.txt", best.expected},
        {"got.txt", best.run.out}, {"stderr.txt", best.run.err}};
    // Cases are counted from 0 here and from 1 in explain, hence the + 1.
    Explanation why = shrunk->explain(wrong_case + 1, true, &answers);
    // A refusal may concern the picture alone, so the explanation is asked for once more without
    // one and the reason is noted in the trace. If that is refused too, the folder has no trace.
    if (why.status != 0) {
        const std::string refusal = why.error;
        why = shrunk->explain(wrong_case + 1, false, &answers);
        if (why.status == 0) why.trace += "(no picture: " + refusal + ")\n";
    }
    if (why.status == 0) {
        files.push_back({"trace.txt", why.trace});
        if (!why.svg.empty()) files.push_back({"picture.svg", why.svg});
    }
    if (best.run.err_dropped > 0)
        lines += "stderr.txt: the last " + std::to_string(best.run.err.size()) + " bytes of its standard error (" +
                 std::to_string(best.run.err_dropped) + " before them dropped)\n";
    // The same on one page to open in a browser.
    std::vector<std::string> verdict_lines;
    // Splits the text into lines for the page. The replay line is left out because it is passed on
    // its own, and min covers a last line without a newline.
    for (size_t at = 0; at < lines.size();) {
        const size_t end = std::min(lines.find('\n', at), lines.size());
        if (end > at && lines.compare(at, 8, "replay: ") != 0) verdict_lines.push_back(lines.substr(at, end - at));
        at = end + 1;
    }
    files.push_back({"report.html", failure_report(*s.problem, folder_name(s, first.test), verdict_lines,
                                                   replay_line(s, first.test), best.input, best.expected, best.run.out)});
    files.push_back({"verdict.txt", lines});  // last, as the summary of the rest
    std::filesystem::path saved;
    // A failed save is reported on standard error and the status stays 1: the failing test was
    // found all the same.
    if (std::optional<std::string> error = save_folder(s.out_dir, folder_name(s, first.test), files, saved)) {
        std::fprintf(stderr, "stress: the failure is not saved: %s\n", error->c_str());
    } else {
        print("saved in " + saved.string() + "/\n");
    }
    // An input of at most 20 lines is short enough to show on the screen.
    if (line_count(best.input) <= 20) print("input:\n" + best.input);
    return 1;
}

// Refuses a memory limit under which the command cannot even start: on empty input it fails under the limit
// and not without it.
void check_memory_limit(const Settings& s) {
    if (s.limits.memory_bytes == 0) return;
    // Only the memory limit differs between the two runs, so a difference in outcome points to it.
    Limits none = s.limits;
    none.memory_bytes = 0;
    const ProcessResult free_run = run_solution(s.command, "", none);
    const ProcessResult limited = run_solution(s.command, "", s.limits);
    const bool failed = !limited.started || limited.signal != 0 || limited.status != 0;
    // A command that fails on empty input even without the limit proves nothing about the limit,
    // so it is let through.
    if (!failed || free_run.status != 0) return;
    std::string how = !limited.started ? limited.start_error
                      : limited.signal != 0 ? signal_name(limited.signal)
                                            : "exit status " + std::to_string(limited.status);
    const std::string last = last_line(limited.err);
    if (!last.empty()) how += ": " + last;
    die(2, "--memory " + s.memory_text + " is too small for " + s.command.front() + " to start (on empty input: " + how + ")");
}

// --out can take a new folder: it exists and takes a file, or its nearest existing parent takes a folder.
void check_out_dir(const std::string& out) {
    std::error_code ec;
    std::filesystem::path at = out;
    while (!at.empty() && !std::filesystem::exists(at, ec)) at = at.has_parent_path() && at.parent_path() != at ? at.parent_path() : "";
    // A relative name such as "new" has no parent path, and the walk upwards ends empty; the
    // current folder is meant.
    if (at.empty()) at = ".";
    if (!std::filesystem::is_directory(at, ec)) die(2, "--out " + out + ": " + at.string() + " is not a folder");
    // Making a folder is the test itself, and it covers permissions and read-only file systems
    // alike.
    std::string probe = (at / ".stress-probe-XXXXXX").string();
    if (!mkdtemp(probe.data())) die(2, "--out " + out + ": cannot write in " + at.string() + ": " + std::strerror(errno));
    rmdir(probe.c_str());
}

// Waits for SIGINT, SIGTERM and SIGHUP (blocked in every thread), and on one ends every run.
class SignalWatch {
public:
    SignalWatch() {
        sigemptyset(&set_);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set_, sig);
        // Threads inherit the mask of the thread that creates them, so this must come before the
        // first of them. A thread made earlier could take the signal by its default action and end
        // the process.
        pthread_sigmask(SIG_BLOCK, &set_, nullptr);
        thread_ = std::thread([this] {
            // Waits a tenth of a second at a time, so that the thread notices done_ soon after the
            // destructor sets it.
            const timespec tick{0, 100000000};
            while (!done_) {
                const int sig = sigtimedwait(&set_, nullptr, &tick);
                if (sig <= 0) continue;
                int none = 0;
                // Keeps the first signal, which decides the exit status; a later one kills the
                // runs again but does not replace it.
                stop_signal.compare_exchange_strong(none, sig);
                kill_all_runs();
            }
        });
    }
    ~SignalWatch() {
        // Set before the join, or the thread would wait for signals for ever and the join would
        // not return.
        done_ = true;
        thread_.join();
    }

private:
    sigset_t set_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

int interrupted(const Settings& s, Run& run) {
    std::lock_guard<std::mutex> guard(run.tally.lock);
    const int sig = stop_signal.load();
    // The signal has been seen by now, so the report that follows saves the failure without
    // shrinking it.
    print("stopped by " + signal_name(sig) + ": " + std::to_string(run.tally.finished) + " tests run, " +
          std::to_string(run.tally.failed) + " failed\n");
    if (run.tally.have_failure) report_failure(s, run.tally.failure);
    // The shell's convention for an end by signal: SIGINT, number 2, gives 130.
    return 128 + sig;
}

}  // namespace

// Returns 0 when no test failed, 1 when one did, and 128 plus the signal's number when stopped;
// die ends it earlier with 2 or 3.
int main(int argc, char** argv) {
    // First, before any thread or run: the signals are blocked everywhere and waited for by one thread.
    SignalWatch signals;
    // Before any run: what a solution starts and leaves behind comes to us, and is ended with its run.
    become_subreaper();
    Settings s;
    // Everything after the first "--" is the solution's command line, untouched by the option parser.
    int split = 1;
    while (split < argc && std::string(argv[split]) != "--") ++split;
    for (int i = split + 1; i < argc; ++i) s.command.push_back(argv[i]);
    bool asks_help = false;
    for (int i = 1; i < split; ++i) asks_help = asks_help || std::string(argv[i]) == "-h" || std::string(argv[i]) == "--help";
    // Help may be asked for without a command, so the missing "--" is an error only otherwise.
    if (split >= argc && !asks_help) die(2, "missing `--` before the solution's command: stress PROGRAM [OPTIONS] -- COMMAND [ARGS...]");

    CLI::App app{"Runs a solution against our program on seeded generated inputs; shrinks and saves the first failure.",
                 "stress"};
    app.footer("Usage: stress PROGRAM [OPTIONS] -- COMMAND [ARGS...]\nThe solution reads one input on standard input and writes its answers on standard output.");
    // Numbers are taken as text, so that the functions above decide what is accepted and the
    // limits can be repeated as typed.
    std::string seed_text, size_text, tests_text, time_text, jobs_text, test_text;
    app.add_option("program", s.program, problem_names())->required();
    app.add_option("--seed", seed_text, "seed of the run, 0 to 2^64-1 (default: from the clock, printed first)");
    app.add_option("--kind", s.kind, "generator kind (default: every kind in turn)");
    app.add_option("--size", size_text, "small, medium or max (default: mostly small, every 4th round medium, every 32nd max)");
    app.add_option("--tests", tests_text, "number of tests (default 1000)");
    app.add_option("--time", time_text, "stop starting tests after this many seconds");
    app.add_option("-j,--jobs", jobs_text, "tests run at once (default: the number of cores)");
    app.add_option("--timeout", s.timeout_text, "seconds per run, then it and all it started are killed (default 2)");
    app.add_option("--memory", s.memory_text, "address-space limit of the solution, MB (default none)");
    app.add_option("--against", s.against, "ours or brute (brute: small size only)")->capture_default_str();
    app.add_flag("--no-shrink", [&](int64_t) { s.shrink = false; }, "report the failing input as generated");
    app.add_option("--shrink-time", s.shrink_time_text, "seconds the shrinking may take")->capture_default_str();
    app.add_option("--out", s.out_dir, "folder for failure folders")->capture_default_str();
    app.add_option("--test", test_text, "run only this test number (to replay a failure)");
    parse_command_line(app, split, argv, "stress");
    s.problem = &problem_or_stop("stress", s.program);
    const std::vector<std::string>& kinds = s.problem->kinds();
    if (s.command.empty()) die(2, "no command after `--`");
    if (!s.kind.empty() && std::find(kinds.begin(), kinds.end(), s.kind) == kinds.end()) {
        std::string all;
        for (const std::string& k : kinds) all += (all.empty() ? "" : ", ") + k;
        die(2, "unknown kind '" + s.kind + "' for " + s.program + " (" + all + ")");
    }
    // Asks whether the option was given and not whether its text is empty, so an empty value is
    // refused and not taken for the default.
    if (app.count("--size")) {
        s.size = parse_size_class(size_text);
        if (!s.size) die(2, "unknown size '" + size_text + "' (small, medium or max)");
    }
    if (s.against != "ours" && s.against != "brute") die(2, "--against takes ours or brute");
    // Without --size, size_of already gives small for the brute force; only an explicit larger
    // size contradicts it.
    if (s.against == "brute" && s.size && *s.size != SizeClass::small) die(2, "--against brute works on --size small only");
    if (app.count("--seed")) {
        std::optional<uint64_t> seed = whole_number(seed_text);
        if (!seed) die(2, "--seed takes a whole number from 0 to 18446744073709551615, not '" + seed_text + "'");
        s.seed = *seed;
    } else {
        s.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    }
    if (app.count("--tests")) {
        s.tests = count_option("--tests", tests_text, 1, MAX_TESTS, "a number of tests");
        s.tests_given = true;
    }
    if (app.count("--test")) s.only_test = count_option("--test", test_text, 1, MAX_TESTS, "a test number");
    // The library may answer 0 when it does not know the number of cores.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    s.jobs = app.count("--jobs") ? static_cast<unsigned>(count_option("-j", jobs_text, 1, JOBS_PER_CORE * cores,
                                                                      "a number of jobs (64 per core at most)"))
                                 : cores;
    if (app.count("--time")) s.time_limit = real_option("--time", time_text, true, MAX_SECONDS, "seconds");
    if (app.count("--timeout"))
        s.limits.timeout_seconds = real_option("--timeout", s.timeout_text, true, MAX_SECONDS, "seconds");
    // A megabyte is 1024 * 1024 bytes here. Rounding up matters because 0 bytes means no limit:
    // 0.0000001 MB is about 0.1 byte and becomes 1.
    if (app.count("--memory"))
        s.limits.memory_bytes = static_cast<unsigned long>(
            std::ceil(real_option("--memory", s.memory_text, true, MAX_MEGABYTES, "megabytes") * 1024 * 1024));
    // Unlike the other times, 0 is accepted. The default text passes through here as well.
    s.shrink_time = real_option("--shrink-time", s.shrink_time_text, false, MAX_SECONDS, "seconds");
    s.ours = our_program_path(s.program);
    if (s.ours.empty() && s.against == "ours") die(2, "cannot find our " + s.program + " beside this tool");
    if (s.out_dir.empty()) die(2, "--out takes a folder");
    check_out_dir(s.out_dir);
    // Comes before the memory check, which runs the command and could not tell a missing program
    // from a small limit.
    if (std::string why = start_check(s.command); !why.empty()) die(2, "cannot start " + s.command.front() + ": " + why);
    check_memory_limit(s);
    if (stopping()) {
        std::fprintf(stderr, "stress: stopped by %s before the first test\n", signal_name(stop_signal.load()).c_str());
        return 128 + stop_signal.load();
    }

    // Printed before the first test, so a run seeded from the clock can be repeated even if it is
    // cut short.
    print("seed " + std::to_string(s.seed) + "\n");
    Run run(s);
    if (s.only_test > 0) {
        run.total = s.only_test;
        // Runs on this thread as a batch of one, with no workers and no progress line.
        run.run_batch(s.only_test, s.only_test);
        if (stopping()) return interrupted(s, run);
        if (run.tally.have_failure) {
            const int status = report_failure(s, run.tally.failure);
            // The report may have been interrupted while shrinking; the signal then decides the
            // status.
            return stopping() ? 128 + stop_signal.load() : status;
        }
        print("test " + std::to_string(s.only_test) + " passed\n");
        return 0;
    }

    // With --time and no --tests, the time alone ends the run, and the total is only a ceiling.
    run.total = s.tests_given || s.time_limit == 0 ? s.tests : MAX_TESTS;
    // Small batches share the work evenly, large ones save runs of our program. With 8 jobs, 1000
    // tests give 1000 / 32 = 31, 10 tests give 0, raised to 1, and a run bounded by time alone
    // gives 64.
    run.batch = std::clamp<int64_t>(run.total / (4 * static_cast<int64_t>(s.jobs)), 1, MAX_BATCH);
    std::vector<std::thread> threads;
    try {
        for (unsigned i = 0; i < s.jobs; ++i) threads.emplace_back([&run] { run.worker(); });
    } catch (const std::system_error&) {
        // The system gives no more threads (others' processes count too): fewer jobs, the same tests.
        if (threads.empty()) die(2, "cannot start a thread for the tests: the system has no more to give");
    }
    // The progress line rewrites itself with carriage returns, so it is shown only when standard
    // error is a terminal.
    const bool progress = isatty(2) != 0;
    std::atomic<bool> all_done{false};
    std::thread ticker([&] {
        while (progress && !all_done) {
            const double t = run.elapsed();
            std::fprintf(stderr, "\r%lld tests, %lld failed, %.0f tests/s, %.1f s ", static_cast<long long>(run.finished.load()),
                         static_cast<long long>(run.failures.load()), t > 0 ? static_cast<double>(run.finished) / t : 0.0, t);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        if (progress) std::fprintf(stderr, "\r%60s\r", "");
    });
    // Once the workers have ended, the tally can be read below without its lock.
    for (std::thread& t : threads) t.join();
    all_done = true;
    ticker.join();
    const double seconds = run.elapsed();
    // Asked before the failure, so a stopped run says how far it got and returns the signal's
    // status even when a test had failed.
    if (stopping()) return interrupted(s, run);
    if (run.tally.have_failure) {
        const int status = report_failure(s, run.tally.failure);
        return stopping() ? 128 + stop_signal.load() : status;
    }
    const Tally& t = run.tally;
    char summary[256];
    std::snprintf(summary, sizeof summary, "%lld %s passed in %.1f s (%.0f tests/s)\n", static_cast<long long>(t.finished),
                  t.finished == 1 ? "test" : "tests", seconds, seconds > 0 ? static_cast<double>(t.finished) / seconds : 0.0);
    std::string text = summary;
    // If the time ran out before any test finished, there is no slowest test, and its number 0
    // names no test.
    if (t.finished > 0) {
        std::snprintf(summary, sizeof summary, "slowest: %s, %.2f s of %s s; peak %.0f MB (test %lld)\n",
                      test_name(s, t.slowest_test).c_str(), t.slowest_seconds, number_text(s.limits.timeout_seconds).c_str(),
                      static_cast<double>(t.peak_kib) / 1024, static_cast<long long>(t.peak_test));
        text += summary;
    }
    print(text);
    return 0;
}
