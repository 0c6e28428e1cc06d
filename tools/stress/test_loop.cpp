/*
 * Runs numbered tests against the solution over several threads and gathers what they showed.
 * Workers claim batches of consecutive test numbers from a shared counter; a batch is generated,
 * its expected answers are computed, and then each test is run, judged and recorded in a tally
 * under a lock. The lowest failing test number is shared between the workers: tests above it are
 * dropped and those below it still run, so the failure kept is the one of lowest number, whichever
 * thread ends first. A signal makes batches return early without recording the run it cut short.
 * The reporting methods read the tally without the lock, so they belong after the run has ended.
 */
#include "test_loop.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#include "signal_watch.h"
#include "tool_support.h"

using namespace kit;

namespace stress {

namespace {

// Tests whose answers come from one run of our program (their cases in one input): at most this many, and few
// enough that every job gets about four batches.
constexpr int64_t MAX_BATCH = 64;

}  // namespace

void die(ExitStatus status, const std::string& message) {
    kill_all_runs();
    stop("stress", status, message);
}

bool stopping() {
    return SignalWatch::stopping();
}

void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Tests are numbered from 1: with 3 kinds, tests 1 and 4 get the first kind and test 3 the last. A
// test number of 0 would wrap to a huge index before the remainder is taken.
std::string kind_of(const Settings& s, int64_t test) {
    if (!s.kind.empty()) return s.kind;
    const std::vector<std::string>& kinds = s.problem->kinds();
    return kinds[static_cast<size_t>(test - 1) % kinds.size()];
}

// Without --size, rounds of tests (one of each kind) go as default_size_of_round says.
SizeClass size_of(const Settings& s, int64_t test) {
    // The order matters: a size given explicitly holds even against the brute force, which
    // otherwise gets small inputs only.
    if (s.size) return *s.size;
    if (s.against == "brute") return SizeClass::small;
    // With 5 kinds, tests 1 to 5 are round 0 and tests 6 to 10 round 1, so the kinds of a round
    // share one size class. With the kind fixed, each test is a round of its own.
    const int64_t kinds = s.kind.empty() ? static_cast<int64_t>(s.problem->kinds().size()) : 1;
    return default_size_of_round((test - 1) / kinds);
}

std::string test_name(const Settings& s, int64_t test) {
    if (!s.input_file.empty()) return "input " + shell_word(s.input_file);
    return "test " + std::to_string(test) + " (" + kind_of(s, test) + ", " + size_class_name(size_of(s, test)) + ")";
}

const std::vector<std::string>& command_of(const Settings& s, bool sanitized) {
    return sanitized ? s.sanitized : s.command;
}

Limits limits_of(const Settings& s, bool sanitized) {
    return sanitized ? sanitized_limits(s.limits) : s.limits;
}

// The input reaches the solution through the file's path, the text argument being empty. The file
// object is a local here so that it outlives the run.
ProcessResult run_checked(const std::vector<std::string>& command, const std::string& input, const Limits& limits,
                          const std::string& expected, OutputCheck& check) {
    ExpectedAnswers answers(expected);
    const InputAsFile file(input);
    if (!file.error().empty()) die(ExitStatus::fault_of_ours, file.error());
    return run_solution(command, "", limits, answers, check, file.path());
}

Verdict sanitized_verdict(const Settings& s, const std::string& input, const std::string& expected, ProcessResult& run,
                          OutputCheck& check) {
    run = run_checked(s.sanitized, input, limits_of(s, true), expected, check);
    return sanitized_judge(s, run, check);
}

Verdict sanitized_judge(const Settings& s, const ProcessResult& run, const OutputCheck& check) {
    return kit::sanitized_verdict(run, check, limits_of(s, true));
}

std::string verdict_text(const Verdict& v) {
    return v.name() + (v.detail.empty() ? "" : ": " + v.detail);
}

std::string flaky_text(const Repeats& r) {
    if (!r.flaky()) return "";
    return "flaky: failed " + std::to_string(r.failed) + " of " + std::to_string(r.runs) + " runs; ";
}

TestRun run_test(const Settings& s, const std::string& input, const std::string& expected) {
    TestRun t;
    t.run = run_checked(s.command, input, s.limits, expected, t.check);
    t.verdict = judge(t.run, t.check, s.limits);
    // After a signal the plain run goes back as it is, since starting another run would only delay
    // the stop.
    if (s.sanitized.empty() || t.run.end == RunEnd::stopped || stopping()) return t;
    if (bare_crash(t.run)) {
        // Once, for the line the sanitized build can quote; the verdict stays the plain build's.
        ProcessResult run;
        OutputCheck check;
        run = run_checked(s.sanitized, input, limits_of(s, true), expected, check);
        add_sanitized_cause(t.verdict, run);
        return t;
    }
    if (!t.verdict.ok()) return t;
    // The plain build's run is the one timed; the sanitized one only finds what a right answer hid.
    ProcessResult run;
    OutputCheck check;
    Verdict v = sanitized_verdict(s, input, expected, run, check);
    // A sanitized run cut short by a signal replaces the passed plain one too, so that the caller
    // sees RunEnd::stopped and drops the test. It is not marked as the sanitized build's failure,
    // because it is no failure.
    const bool stopped = run.end == RunEnd::stopped;
    if (stopped || !v.ok()) {
        t.run = std::move(run);
        t.check = std::move(check);
        t.verdict = std::move(v);
        t.sanitized = !stopped;
    }
    return t;
}

// The counts start from the run o already holds, so at most three more are made. An outcome that
// passed, then failed, failed and passed ends with 4 runs and 2 failures, and holds the second
// run's result.
void run_again(const Settings& s, Outcome& o) {
    o.repeats = {1, o.verdict.ok() ? 0 : 1};
    while (o.repeats.runs < RUNS_TO_CONFIRM && !stopping()) {
        TestRun again = run_test(s, o.input, o.expected);
        // A run during which a signal came is left out of both counts, as its verdict may be the
        // signal's doing.
        if (again.run.end == RunEnd::stopped || stopping()) return;
        ++o.repeats.runs;
        if (again.verdict.ok()) continue;
        ++o.repeats.failed;
        // The first failure seen is the one kept; later ones only add to the count, so the run,
        // check and verdict in o stay those of a single run.
        if (!o.verdict.ok()) continue;
        o.run = std::move(again.run);
        o.check = std::move(again.check);
        o.verdict = std::move(again.verdict);
        o.sanitized = again.sanitized;
    }
}

std::unique_ptr<ParsedInput> parsed(const Settings& s, const std::string& input, const std::string& name) {
    Problem::Parsed p = s.problem->parse(input, name);
    if (!p.input)
        die(ExitStatus::fault_of_ours, "internal error: an input of ours is invalid (a bug of ours): " + p.fault->text());
    return std::move(p.input);
}

bool our_answers(const Settings& s, const std::string& input, std::string& answers) {
    ProcessOptions options;
    options.timeout_seconds = 600;
    ProcessResult r = run_process(s.ours, input, options);
    // This must come before the failure check: a run ended by a signal would otherwise be reported
    // as a fault of our program.
    if (r.end == RunEnd::stopped || stopping()) return false;
    if (r.end == RunEnd::not_started || r.status != 0 || r.end == RunEnd::timed_out)
        die(ExitStatus::fault_of_ours, "internal error: our " + s.program + " failed on a valid input (a bug of ours): " +
                                           (r.end != RunEnd::not_started ? last_line(r.err) : r.start_error));
    answers = std::move(r.out);
    return true;
}

bool expected_answers(const Settings& s, const std::string& input, std::string& answers) {
    if (s.against == "brute") {
        answers = parsed(s, input, "-")->brute_answers();
        return true;
    }
    return our_answers(s, input, answers);
}

namespace {

// Set when a loop starts, so that the static so_far can find it. so_far reads only atomic counters
// through it and never takes the tally's lock.
std::atomic<const TestLoop*> running{nullptr};

}  // namespace

std::string TestLoop::so_far() {
    const TestLoop* loop = running.load();
    if (!loop) return "";
    return std::to_string(loop->finished_.load()) + " tests run, " + std::to_string(loop->failures_.load()) + " failed";
}

double TestLoop::elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// Keeps, for each kind, a list in which both test numbers and item counts strictly rise, however
// out of order the threads report. A test is held only while no lower-numbered one has as many
// items. Adding test 3 with 9 items to (1, 5 items), (4, 9 items) leaves (1, 5), (3, 9).
void LargestPassed::add(const std::string& kind, const PassedTest& t) {
    std::vector<PassedTest>& held = kinds_[kind];
    auto at = std::lower_bound(held.begin(), held.end(), t.test,
                               [](const PassedTest& p, int64_t test) { return p.test < test; });
    // The entry just before has the most items of those with lower numbers, so one comparison
    // settles whether this test can ever be an answer.
    if (at != held.begin() && std::prev(at)->size.items >= t.size.items) return;
    // Later tests with no more items than this one can no longer be the answer to any query; they
    // form one run starting here, because the counts rise.
    auto end = at;
    while (end != held.end() && end->size.items <= t.size.items) ++end;
    held.insert(held.erase(at, end), t);
}

// As item counts rise with test numbers, the last entry below the given number is also the
// largest. From (1, 5 items), (3, 9), (8, 12), asking below test 8 gives test 3.
std::optional<PassedTest> LargestPassed::below(const std::string& kind, int64_t test) const {
    const auto found = kinds_.find(kind);
    if (found == kinds_.end()) return std::nullopt;
    const std::vector<PassedTest>& held = found->second;
    auto at = std::lower_bound(held.begin(), held.end(), test, [](const PassedTest& p, int64_t t) { return p.test < t; });
    if (at == held.begin()) return std::nullopt;
    return *std::prev(at);
}

// Called by the workers at the same time; the lock keeps each number in the tally together with
// the test it belongs to. On equal times or peaks the test recorded first stays.
void TestLoop::record(int64_t test, const InputSize& size, Outcome&& o) {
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
    if (o.verdict.ok()) {
        tally.largest.add(kind_of(s, test), {test, size, o.run.wall_seconds});
        return;
    }
    ++tally.failed;
    // Threads finish out of order, so a failure of a lower number replaces one already held.
    if (!tally.have_failure || test < tally.failure.test) {
        tally.have_failure = true;
        tally.failure = std::move(o);
        // The shared bound is only ever lowered. A failed exchange reloads low, and the loop ends
        // once the bound is no higher than this test.
        int64_t low = lowest_failure_.load();
        while (test < low && !lowest_failure_.compare_exchange_weak(low, test)) {
        }
    }
}

// Works in three passes: make and parse the inputs, get the expected answers, then run the
// solution test by test. The inputs depend only on the settings and the test number, not on the
// thread or the batch.
void TestLoop::run_batch(int64_t first, int64_t last) {
    struct Test {
        int64_t number;
        std::string input;
        std::vector<size_t> lines;
        std::string expected;
        InputSize size;
    };
    std::vector<Test> tests;
    size_t cases = 0;
    for (int64_t t = first; t <= last; ++t) {
        Test test{t, s.problem->generate(kind_of(s, t), size_of(s, t), s.seed, static_cast<uint64_t>(t)), {}, {}, {}};
        Problem::Parsed p = s.problem->parse(test.input, "test " + std::to_string(t));
        if (!p.input)
            die(ExitStatus::fault_of_ours, "internal error: the generator made an invalid input (a bug of ours): " +
                                               p.fault->text());
        test.lines = p.input->answer_lines();
        test.size = p.input->size();
        cases += test.lines.size();
        if (s.against == "brute") test.expected = p.input->brute_answers();
        tests.push_back(std::move(test));
    }
    if (s.against != "brute") {
        // The joined input starts with the total case count. Inputs "2\n3\n4\n" and "1\n7\n", of 2
        // cases and 1, become "3\n3\n4\n\n7\n": the blank line comes from the white space kept
        // after the second count.
        std::string joined = std::to_string(cases);
        for (const Test& t : tests) {
            // Each input without its case count: the rest starts at the white space after it.
            const size_t begin = t.input.find_first_not_of(" \t\n\r\v\f");
            const size_t rest = begin == std::string::npos ? t.input.size() : t.input.find_first_of(" \t\n\r\v\f", begin);
            joined.append(t.input, rest == std::string::npos ? t.input.size() : rest, std::string::npos);
            if (!joined.empty() && joined.back() != '\n') joined += '\n';
        }
        std::string answers;
        if (!our_answers(s, joined, answers)) return;
        size_t at = 0;
        for (Test& t : tests) {
            // Hands out the answers in the order the inputs were joined: a test whose cases have 1
            // and 1 answer lines takes two lines, and the next test starts where those end. A last
            // line without a line end counts as a line.
            size_t want = 0;
            for (size_t l : t.lines) want += l;
            const size_t from = at;
            for (; want > 0 && at < answers.size(); --want) {
                const size_t eol = answers.find('\n', at);
                at = eol == std::string::npos ? answers.size() : eol + 1;
            }
            if (want > 0) die(ExitStatus::fault_of_ours, "internal error: our " + s.program + " gave too few answers (a bug of ours)");
            t.expected = answers.substr(from, at - from);
        }
    }
    for (Test& t : tests) {
        // Looked up anew before each test, since another thread may have lowered the bound
        // meanwhile. Numbers rise within the batch, so the rest of it can be dropped too.
        if (t.number > lowest_failure_.load() || stopping()) return;
        TestRun run = run_test(s, t.input, t.expected);
        if (run.run.end == RunEnd::stopped || stopping()) return;
        Outcome o;
        o.test = t.number;
        o.run = std::move(run.run);
        o.check = std::move(run.check);
        o.verdict = std::move(run.verdict);
        o.sanitized = run.sanitized;
        o.input = std::move(t.input);
        o.expected = std::move(t.expected);
        // A replay that passes once may still be of a failure that comes one run in a few: it is not called a
        // pass before it has had the runs a failure is confirmed by.
        if (s.only_test > 0 && o.verdict.ok()) run_again(s, o);
        // These atomics serve the progress line and so_far, which read them while tests run; the
        // tally keeps its own counts under its lock.
        ++finished_;
        if (!o.verdict.ok()) ++failures_;
        record(t.number, t.size, std::move(o));
    }
}

void TestLoop::worker() {
    for (;;) {
        // Time is checked between batches only, so a batch already claimed runs on past the limit
        // and leaves no gap in the numbers.
        if (s.time_limit > 0 && elapsed() > s.time_limit) time_up_ = true;
        if (time_up_ || stopping()) return;
        // The atomic add gives each worker its own range: with batches of 64, a worker that gets
        // 65 takes tests 65 to 128, cut at the total.
        const int64_t first = next_.fetch_add(batch_);
        // Claims only rise, so once one starts above the lowest failure, no later claim can hold a
        // lower test.
        if (first > total_ || first > lowest_failure_.load()) return;
        run_batch(first, std::min(total_, first + batch_ - 1));
    }
}

void TestLoop::run() {
    running = this;
    if (s.only_test > 0) {
        total_ = s.only_test;
        run_batch(s.only_test, s.only_test);
    } else {
        // A time limit alone lifts the default number of tests; a number given holds beside a time
        // limit as well.
        total_ = s.tests_given || s.time_limit == 0 ? s.tests : MAX_TESTS;
        // 1000 tests over 8 jobs give batches of 1000 / 32 = 31. With 10 tests the division gives
        // 0, raised to 1 so that the claims advance. The number of jobs must not be 0 here.
        batch_ = std::clamp<int64_t>(total_ / (4 * static_cast<int64_t>(s.jobs)), 1, MAX_BATCH);
        run_threads();
    }
    seconds_ = elapsed();
}

void TestLoop::run_threads() {
    std::vector<std::thread> threads;
    try {
        // When a thread can't be started, those already running carry on and claim all the batches
        // between them.
        for (unsigned i = 0; i < s.jobs; ++i) threads.emplace_back([this] { worker(); });
    } catch (const std::system_error&) {
        // The system gives no more threads (others' processes count too): fewer jobs, the same tests.
        if (threads.empty()) die(ExitStatus::usage, "cannot start a thread for the tests: the system has no more to give");
    }
    const bool progress = isatty(2) != 0;
    std::atomic<bool> all_done{false};
    std::thread ticker([&] {
        // With standard error not a terminal, the ticker ends at once and writes nothing.
        while (progress && !all_done) {
            const double t = elapsed();
            std::fprintf(stderr, "\r%lld tests, %lld failed, %.0f tests/s, %.1f s ", static_cast<long long>(finished_.load()),
                         static_cast<long long>(failures_.load()), t > 0 ? static_cast<double>(finished_) / t : 0.0, t);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        if (progress) std::fprintf(stderr, "\r%60s\r", "");
    });
    // The workers are joined before the flag is set, so progress shows until the last test ends.
    // The ticker uses locals of this function by reference, so it must be joined before returning.
    for (std::thread& t : threads) t.join();
    all_done = true;
    ticker.join();
}

// Needs a recorded failure, as its number and kind choose what is looked up.
BelowFailure TestLoop::below_failure() const {
    const int64_t failed = tally.failure.test;
    // Tests are taken in order and each taken one runs to its end unless a signal comes: all below the lowest
    // failure ran.
    return {s.only_test == 0 && !stopping(), tally.largest.below(kind_of(s, failed), failed)};
}

std::string TestLoop::passed_summary() const {
    // A replay that passed has been through run_again, so all its confirming runs passed, which is
    // why the constant can stand for both numbers.
    if (s.only_test > 0)
        return "test " + std::to_string(s.only_test) + " passed " + std::to_string(RUNS_TO_CONFIRM) + " of " +
               std::to_string(RUNS_TO_CONFIRM) + " runs\n";
    const Tally& t = tally;
    char line[256];
    std::snprintf(line, sizeof line, "%lld %s passed in %.1f s (%.0f tests/s)\n", static_cast<long long>(t.finished),
                  t.finished == 1 ? "test" : "tests", seconds_, seconds_ > 0 ? static_cast<double>(t.finished) / seconds_ : 0.0);
    std::string text = line;
    // With no test finished there is no slowest one to name.
    if (t.finished > 0) {
        char limit[32];
        // Prints the limit without padding zeros: 2 as "2" and 0.5 as "0.5".
        std::snprintf(limit, sizeof limit, "%.15g", s.limits.timeout_seconds);
        std::snprintf(line, sizeof line, "slowest: %s, %.2f s of %s s; peak %.0f MB (test %lld)\n",
                      test_name(s, t.slowest_test).c_str(), t.slowest_seconds, limit,
                      static_cast<double>(t.peak_kib) / 1024, static_cast<long long>(t.peak_test));
        text += line;
    }
    return text;
}

}  // namespace stress
