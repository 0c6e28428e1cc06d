// stress PROGRAM [OPTIONS] -- COMMAND [ARGS...]: runs a solution against our program (or the brute force)
// on seeded generated inputs, reports the lowest-numbered failing test, shrinks it and saves a folder.
#include <cstdio>
#include <mutex>

#include "failure_folder.h"
#include "options.h"
#include "signal_watch.h"
#include "test_loop.h"
#include "tool_support.h"

using namespace kit;

using namespace stress;

namespace {

// What a signal leaves: the tests run so far, and the lowest failure among them reported all the same.
int interrupted(const Settings& s, TestLoop& loop) {
    std::lock_guard<std::mutex> guard(loop.tally.lock);
    const int sig = SignalWatch::signal();
    print("stopped by " + signal_name(sig) + ": " + std::to_string(loop.tally.finished) + " tests run, " +
          std::to_string(loop.tally.failed) + " failed\n");
    if (loop.tally.have_failure) report_failure(s, loop.tally.failure, loop.below_failure());
    return exit_code(ended_by_signal(sig));
}

// --input: the one input judged as a test is; a failure is reported as a generated one is.
ExitStatus judge_own_input(const Settings& s) {
    Outcome o;
    o.input = s.input;
    if (!expected_answers(s, o.input, o.expected)) return ExitStatus::ok;  // a signal: main says so
    TestRun run = run_test(s, o.input, o.expected);
    if (run.run.end == RunEnd::stopped || stopping()) return ExitStatus::ok;
    o.run = std::move(run.run);
    o.check = std::move(run.check);
    o.verdict = std::move(run.verdict);
    o.sanitized = run.sanitized;
    if (o.verdict.ok()) {
        print(test_name(s, 0) + ": ok\n");
        return ExitStatus::ok;
    }
    return report_failure(s, o);
}

}  // namespace

int main(int argc, char** argv) {
    // First, before any thread or run: the signals are blocked everywhere and waited for by one thread, which
    // ends every run; the tests see stopping() and this thread says what was done.
    SignalWatch signals;
    signals.watch();
    // Before any run: what a solution starts and leaves behind comes to us, and is ended with its run.
    become_subreaper();
    end_runs_when_memory_runs_out("stress", kill_all_runs, [] { return TestLoop::so_far(); });
    const Settings s = parse_settings(argc, argv);
    if (stopping()) {
        std::fprintf(stderr, "stress: stopped by %s before the first test\n", signal_name(SignalWatch::signal()).c_str());
        return exit_code(ended_by_signal(SignalWatch::signal()));
    }

    if (!s.input_file.empty()) {
        const ExitStatus status = judge_own_input(s);
        return exit_code(stopping() ? ended_by_signal(SignalWatch::signal()) : status);
    }
    print("seed " + std::to_string(s.seed) + "\n");
    TestLoop loop(s);
    loop.run();
    if (stopping()) return interrupted(s, loop);
    if (loop.tally.have_failure) {
        const ExitStatus status = report_failure(s, loop.tally.failure, loop.below_failure());
        return exit_code(stopping() ? ended_by_signal(SignalWatch::signal()) : status);
    }
    print(loop.passed_summary());
    return exit_code(ExitStatus::ok);
}
