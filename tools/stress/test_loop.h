// The test loop: tests 1..total in batches (one run of our program answers a whole batch), over the jobs, the
// lowest-numbered failure kept. Tests above a known failure are not started: they cannot change which is reported.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "stress.h"

namespace stress {

// The passing tests of each kind that hold more items than every earlier passing test of their kind: the largest
// below any test is then one lookup, and it does not depend on which tests above that one ran too. Holds at most
// one test per distinct item count.
class LargestPassed {
public:
    // O(log k) for k tests held of that kind, plus those that t makes redundant.
    void add(const std::string& kind, const PassedTest& t);
    // Of kind, the passing test numbered below `test` with the most items, the lowest-numbered of equals.
    std::optional<PassedTest> below(const std::string& kind, int64_t test) const;

private:
    std::map<std::string, std::vector<PassedTest>> kinds_;  // each by test number, items rising
};

struct Tally {
    std::mutex lock;
    int64_t finished = 0;
    int64_t failed = 0;
    int64_t slowest_test = 0;
    double slowest_seconds = -1;
    long peak_kib = 0;
    int64_t peak_test = 0;
    bool have_failure = false;
    Outcome failure;  // the lowest-numbered failure so far
    LargestPassed largest;
};

class TestLoop {
public:
    explicit TestLoop(const Settings& settings) : s(settings) {}

    // Every test, or only --test's, on s.jobs threads (fewer when the system gives no more); returns when they
    // are done, time is up, or a signal came. Then tally holds what ran.
    void run();

    // "N tests run, F failed" of the loop under way, for a message that must take no lock; "" before one.
    static std::string so_far();

    // Seconds since the loop was made.
    double elapsed() const;

    // "N tests passed in S s (R tests/s)" and the slowest and largest test; for --test, "test T passed".
    std::string passed_summary() const;

    // For the report of the lowest-numbered failure, once run() returned without a signal.
    BelowFailure below_failure() const;

    Tally tally;

private:
    void record(int64_t test, const InputSize& size, Outcome&& o);
    // Tests first..last: their inputs, our answers from one run over all their cases, then the solution on each.
    void run_batch(int64_t first, int64_t last);
    void worker();
    void run_threads();

    const Settings& s;
    std::atomic<int64_t> next_{1};
    std::atomic<int64_t> lowest_failure_{INT64_MAX};
    std::atomic<int64_t> finished_{0};
    std::atomic<int64_t> failures_{0};
    std::atomic<bool> time_up_{false};
    int64_t total_ = 0;
    int64_t batch_ = 1;
    double seconds_ = 0;  // the loop's, once it is over
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace stress
