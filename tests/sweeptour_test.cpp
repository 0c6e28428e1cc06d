/*
 * Runs sweeptour on points along a line, given by the gaps between them, and compares its output,
 * exit status and error text with expected values. Those come from hand-worked rows, from an
 * exhaustive search on small cases and from a closed formula for unit gaps. Most tests start the
 * built program as a process; the exhaustive comparison calls its entry point inside the test
 * process. Random cases come from fixed seeds, and input text is built by the formatter or spelled
 * out as literals. The fault tests pass such inputs to shared helpers that cut them, corrupt them
 * or close the reader.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "corpus_replay.h"
#include "e2e.h"
#include "fault_checks.h"
#include "in_process.h"
#include "process.h"
#include "sweeptour.h"
#include "sweeptour_brute.h"
#include "sweeptour_check.h"
#include "sweeptour_gen.h"

using sweeptour::SweeptourCase;
using sweeptour::sweeptour_brute;
using sweeptour::sweeptour_format;
using sweeptour::sweeptour_format_case;
using sweeptour::sweeptour_random_case;

using namespace kit;

namespace {

// One case of 104 points: 102 equal gaps, then the last one.
std::string n104(int32_t start, const char* gap, const char* last_gap) {
    std::string s = "1\n104 " + std::to_string(start) + "\n";
    // With the last gap added below this makes 103 gaps, the n - 1 that a case of 104 points
    // needs.
    for (int i = 1; i < 103; ++i) s += std::string(gap) + " ";
    return s + last_gap + "\n";
}

TEST(SweeptourEndToEnd, Table) {
    // An answer is the least sum, over all points, of the distance walked before reaching each.
    // For "three points, left first" the start lies 1 from the left point and 10 from the right
    // one: left costs 1, then right 1 + 11 = 12, together 13; right first would cost 10 + 21 = 31.
    // In "shared position to the right" the four points at distance 2 go first: 4 * 2 + 5 = 13,
    // against 1 + 4 * 4 = 17. The last field is only a part of the error line, so it may leave out
    // the program name or the case number.
    const Row rows[] = {
        {"one point", "1\n1 1\n", "0\n", 0, ""},
        {"two points from either end", "2\n2 1\n7\n2 2\n7\n", "7\n7\n", 0, ""},
        {"three points, left first", "1\n3 2\n1 10\n", "13\n", 0, ""},
        {"shared position to the right", "1\n6 2\n1 2 0 0 0\n", "13\n", 0, ""},
        {"all points on one spot", "1\n4 2\n0 0 0\n", "0\n", 0, ""},
        {"start at the left end", "1\n5 1\n1 2 3 4\n", "20\n", 0, ""},
        {"start at the right end", "1\n5 5\n1 2 3 4\n", "30\n", 0, ""},
        {"capped", "1\n2 1\n10000000000000000\n", "9999999999999999\n", 0, ""},
        {"just under the cap", "1\n2 2\n9999999999999998\n", "9999999999999998\n", 0, ""},
        // Unit gaps from an end: the k-th point is reached after k - 1, so 103 * 104 / 2.
        {"largest point count from the left", n104(1, "1", "1"), "5356\n", 0, ""},
        {"largest point count from the right", n104(104, "1", "1"), "5356\n", 0, ""},
        // Every state then costs -1, the unsolved mark; each must still be solved once only.
        {"costs equal to the unsolved mark", n104(1, "0", "-1"), "-1\n", 0, ""},
        {"trailing input ignored", "1\n1 1\nxyz", "0\n", 0, ""},
        {"count 0", "0\n1 1\n", "", 0, ""},
        {"negative count", "-2\n1 1\n", "", 0, ""},
        {"empty input", "", "", 0, ""},
        {"only white space", "\n \n", "", 0, ""},
        {"count not an integer", "+\n", "", 1, "not a decimal integer in the case count"},
        {"ends before n", "2\n1 1\n", "0\n", 1, "case 2: input ends inside the point count n"},
        {"ends before s", "2\n1 1\n3", "0\n", 1, "case 2: input ends inside the start point s"},
        {"ends inside the gaps", "2\n1 1\n3 1 4", "0\n", 1, "case 2: input ends inside gap 2 of 2"},
        {"letters in a gap", "1\n3 1 4 x\n", "", 1, "case 1: not a decimal integer in gap 2 of 2"},
        {"lone sign followed by more input", "1\n3 1\n- 4\n", "", 1, "case 1: not a decimal integer in gap 1 of 2"},
        {"lone sign at the very end", "2\n1 1\n3 1\n4 -", "0\n", 1, "case 2: input ends inside gap 2 of 2"},
        {"n = 0", "2\n1 1\n0 1\n", "0\n", 1, "case 2: n = 0 is outside 1..104"},
        {"n above the tables", "1\n105 1\n", "", 1, "n = 105 is outside 1..104"},
        {"n negative", "1\n-1 1\n", "", 1, "n = -1 is outside 1..104"},
        {"s = 0", "1\n3 0\n1 1\n", "", 1, "s = 0 is outside 1..n (n = 3)"},
        {"s above n", "2\n1 1\n3 4\n1 1\n", "0\n", 1, "case 2: s = 4 is outside 1..n (n = 3)"},
        {"huge count, one case", "2147483647\n1 1\n", "0\n", 1, "case 2: input ends inside the point count n"},
    };
    for (const Row& row : rows) {
        ProcessOptions options;
        options.timeout_seconds = 20;
        check_row("sweeptour", row, run_process(PROGRAM_BIN, row.input, options));
    }
}

TEST(SweeptourEndToEnd, BundledExample) {
    check_bundled_example(PROGRAM_BIN, "sweeptour");
}

TEST(SweeptourEndToEnd, AnswersComeBeforeTheErrorLineOnMergedStreams) {
    check_answers_before_error(PROGRAM_BIN, "sweeptour");
}

TEST(SweeptourEndToEnd, DefinesNoSymbolOutsideItsOwn) {
    check_symbols_are_its_own(PROGRAM_BIN, "sweeptour");
}

// The input is valid and answers 0 with status 0 in the table above, so a failure here comes from
// the output side.
TEST(SweeptourEndToEnd, FullOutputDeviceFails) {
    check_full_output_device(PROGRAM_BIN, "sweeptour", "1\n1 1\n");
}

// Adds the newline but no cap, so for totals above 9999999999999999 the search itself has to
// return the capped value.
std::string searched_answer(const SweeptourCase& c) {
    return std::to_string(sweeptour_brute(c.start, c.gaps)) + "\n";
}

std::vector<SweeptourCase> random_cases(uint64_t seed, int count) {
    std::mt19937_64 rng(seed);
    std::vector<SweeptourCase> cases;
    for (int i = 0; i < count; ++i) {
        // The draws stand in separate statements because C++ leaves the evaluation order of
        // function arguments open. Reordering or adding a draw changes every later case of the
        // same seed.
        int32_t n = std::uniform_int_distribution<int32_t>(1, 8)(rng);
        // Every fourth case has gaps whose totals straddle the cap.
        int64_t max_gap = i % 4 == 3 ? 40000000000000000 / 8 : std::uniform_int_distribution<int64_t>(1, 12)(rng);
        cases.push_back(sweeptour_random_case(rng, n, max_gap, i % 2 == 0));
    }
    return cases;
}

// n stays at 8 or below, which keeps the exhaustive search affordable for 5000 cases. The first
// mismatch stops the test and prints what is needed to repeat it.
TEST(SweeptourDifferential, AgainstExhaustiveSearch) {
    const uint64_t seed = 8675309;
    std::vector<SweeptourCase> cases = random_cases(seed, 5000);
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string input = sweeptour_format({cases[i]});
        EntryRun r = run_in_process(sweeptour_run, input);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.out, searched_answer(cases[i]))
            << "seed " << seed << " case " << i << " input:\n" << input;
    }
}

TEST(SweeptourDifferential, OneRunEqualsCasesAlone) {
    const uint64_t seed = 4711;
    std::mt19937_64 rng(seed);
    // The largest case comes first and a 60-point one sits between the small ones, so anything a
    // big case leaves behind would change the answer of a smaller case after it.
    std::vector<SweeptourCase> cases{sweeptour_random_case(rng, 104, 1000000, true)};
    for (const SweeptourCase& c : random_cases(seed, 500)) cases.push_back(c);
    cases.push_back(sweeptour_random_case(rng, 60, 5, true));
    for (const SweeptourCase& c : random_cases(seed + 1, 100)) cases.push_back(c);
    std::string alone;
    for (const SweeptourCase& c : cases)
        alone += run_in_process(sweeptour_run, sweeptour_format({c})).out;
    ProcessResult r = run_process(PROGRAM_BIN, sweeptour_format(cases));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, alone) << "seed " << seed;
}

TEST(SweeptourFuzz, SavedInputsKeepTheInvariants) {
    replay_corpus(std::string(CORPUS_DIR) + "/sweeptour", sweeptour_check);
}

// Small cases laid out one by one; the last token of a case is its last gap, or s when n = 1.
fault_checks::Layout small_layout(uint64_t seed, int count) {
    std::mt19937_64 rng(seed);
    std::vector<SweeptourCase> cases;
    for (int i = 0; i < count; ++i) cases.push_back(sweeptour_random_case(rng, 1 + i % 8, 100000, true));
    fault_checks::Layout layout{std::to_string(cases.size()) + "\n", {}, {}};
    for (const SweeptourCase& c : cases) fault_checks::add_case(layout, sweeptour_format_case(c), searched_answer(c));
    // A last token cut short can still be a number, as 123 cut to 12, and then the case has a
    // different answer. The lambda captures the cases by value because the layout outlives this
    // function, and it edits a copy, so calls don't affect each other.
    layout.answers_with_last = [cases](size_t i, int64_t value) {
        SweeptourCase c = cases[i];
        if (c.gaps.empty()) c.start = static_cast<int32_t>(value);
        else c.gaps.back() = value;
        return searched_answer(c);
    };
    // Confirms that the text joined case by case equals the formatter's. It has to be EXPECT: a
    // fatal ASSERT does not compile in a function that returns a value.
    EXPECT_EQ(layout.input, sweeptour_format(cases));
    return layout;
}

TEST(SweeptourFaults, EveryPrefix) {
    for (uint64_t seed : {1, 2}) fault_checks::check_every_prefix(PROGRAM_BIN, "sweeptour", small_layout(seed, 90));
}

TEST(SweeptourFaults, CorruptedTokens) {
    fault_checks::check_corruptions(PROGRAM_BIN, "sweeptour", small_layout(3, 40), 3, 300);
}

TEST(SweeptourFaults, ClosedReader) {
    std::mt19937_64 rng(4);
    std::vector<SweeptourCase> v;
    // With gaps near the bound the answers have about ten digits, so 30000 of them come to some
    // 300000 bytes, more than a default Linux pipe buffer of 65536 holds.
    for (int i = 0; i < 30000; ++i) v.push_back(sweeptour_random_case(rng, 3, 1000000000, false));
    fault_checks::check_closed_reader(PROGRAM_BIN, "sweeptour", sweeptour_format(v));
}

// Unit gaps with `left` points left of the start and `right` right of it: the walk that clears one side and
// then turns reaches the near side at 1..left and the far side at 2 * left + 1..2 * left + right, and the
// other one-turn walk costs the same.
int64_t one_turn_unit_gaps(int64_t left, int64_t right) {
    // The last term is the detour: each far point waits for the walk out and back over the near
    // side. With left = 1 and right = 2 the points are reached at 1, 3 and 4, and 1 + 3 + 4 = 8.
    return left * (left + 1) / 2 + right * (right + 1) / 2 + 2 * left * right;
}

// Counts at their bounds, one inside, one outside and negative; alone and after a valid case.
TEST(SweeptourLimits, Table) {
    // The exhaustive search confirms the one-turn formula where it can reach, before it is used at n = 104.
    for (int32_t n = 1; n <= 10; ++n)
        for (int32_t s = 1; s <= n; ++s)
            ASSERT_EQ(sweeptour_brute(s, std::vector<int64_t>(static_cast<size_t>(n - 1), 1)), one_turn_unit_gaps(s - 1, n - s))
                << "n = " << n << ", s = " << s;
    const std::string valid = "2 1\n7\n";
    struct Limit {
        int32_t n, s;
        std::string err;  // empty: answered
    } limits[] = {
        {104, 1, ""}, {103, 1, ""}, {1, 1, ""}, {105, 1, "n = 105 is outside 1..104"}, {0, 1, "n = 0 is outside 1..104"},
        {-1, 1, "n = -1 is outside 1..104"}, {104, 104, ""}, {104, 103, ""}, {104, 52, ""},
        {104, 105, "s = 105 is outside 1..n (n = 104)"}, {104, 0, "s = 0 is outside 1..n (n = 104)"},
        {104, -1, "s = -1 is outside 1..n (n = 104)"},
    };
    for (const Limit& l : limits) {
        std::string one = std::to_string(l.n) + " " + std::to_string(l.s) + "\n";
        // Rejected headers get no gaps, so the range error must be reported before any gap is
        // read; otherwise the message would be about input that ends early.
        if (l.err.empty())
            for (int32_t i = 1; i < l.n; ++i) one += "1 ";
        // The second round puts a valid case in front: its answer 7 must still be printed, and the
        // error must then name case 2.
        for (bool after_valid : {false, true}) {
            std::string input = (after_valid ? "2\n" + valid : "1\n") + one + "\n";
            ProcessResult r = run_process(PROGRAM_BIN, input);
            std::string kept = after_valid ? "7\n" : "";
            SCOPED_TRACE("n = " + std::to_string(l.n) + ", s = " + std::to_string(l.s) + (after_valid ? " after a case" : ""));
            if (l.err.empty()) {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(r.out, kept + std::to_string(one_turn_unit_gaps(l.s - 1, l.n - l.s)) + "\n");
            } else {
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.out, kept);
                EXPECT_EQ(r.err, "sweeptour: error: case " + std::string(after_valid ? "2" : "1") + ": " + l.err + "\n");
            }
        }
    }
}

}  // namespace
