/*
 * Tests the exitorder program on fixed inputs with known output, on random cases compared with a
 * brute-force simulation, and on cut, corrupted or boundary inputs whose exact result can be
 * worked out. A test runs either the built binary as a process or exitorder_run inside the test
 * process. Both take the same text: a case count, then for each case a header N, length, K and N
 * lines of position and label. Random cases come from generators with fixed seeds, so a failing
 * seed and index can be replayed. simulated_answer supplies the expected lines for the simulation
 * test and for the prefix and corruption tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "corpus_replay.h"
#include "e2e.h"
#include "exitorder.h"
#include "exitorder_brute.h"
#include "exitorder_check.h"
#include "exitorder_gen.h"
#include "fault_checks.h"
#include "in_process.h"
#include "process.h"

using exitorder::ExitorderCase;
using exitorder::MAX_ITEMS;
using exitorder::exitorder_brute;
using exitorder::exitorder_format;
using exitorder::exitorder_format_case;
using exitorder::exitorder_random_case;

using namespace kit;

namespace {

// A bad case ends the run with status 1, but the answers of the cases before it stay on standard
// output, which is why many error rows still expect 3. A zero or negative count, or input without
// any token, is no error. Inside an item, a lone sign followed by more input is not a decimal
// integer, while the same sign as the very last byte counts as input that ended early.
TEST(ExitorderEndToEnd, Table) {
    // In the first row the exits are left at time 1, left at 5 and right at 10 - 4 = 6. A left
    // exit takes the leftmost remaining label and a right exit the rightmost, so K = 1..3 gives
    // -1, 2, -3. In both tie rows the smaller label counts as the earlier one. In the wrapping row
    // 2147483647 - (-1) becomes -2^31, so the right exit comes before the left one at 0 and takes
    // -3; without the wrap the answer would be 5.
    const Row rows[] = {
        {"three items K=1..3", "3\n3 10 1\n1 -1\n4 2\n5 -3\n3 10 2\n"
                                   "5 -3\n1 -1\n4 2\n3 10 3\n4 2\n5 -3\n1 -1\n",
         "-1\n2\n-3\n", 0, ""},
        {"tie swaps, K=1 reads the second event", "2\n2 10 1\n2 5\n8 -3\n2 10 2\n8 -3\n2 5\n", "-3\n5\n", 0, ""},
        {"tie without swap", "2\n2 10 1\n3 -1\n7 2\n2 10 2\n7 2\n3 -1\n", "-1\n2\n", 0, ""},
        {"N = 1", "1\n1 0 1\n-7 -4\n", "-4\n", 0, ""},
        {"K = N, small case after a larger one",
         "2\n5 20 5\n1 3\n2 -4\n9 6\n12 -8\n19 2\n2 10 2\n3 -1\n7 2\n", "6\n2\n", 0, ""},
        {"label 0 heads left", "2\n2 10 1\n3 0\n5 4\n2 10 2\n3 0\n5 4\n", "0\n4\n", 0, ""},
        {"exit key wraps in 32 bits", "1\n2 2147483647 1\n-1 5\n0 -3\n", "-3\n", 0, ""},
        {"trailing input ignored", "1\n1 5 1\n2 3\n junk 7", "3\n", 0, ""},
        {"count 0", "0\n1 5 1\n2 3\n", "", 0, ""},
        {"negative count", "-4\n1 5 1\n2 3\n", "", 0, ""},
        {"empty input", "", "", 0, ""},
        {"only white space", " \n\t\n", "", 0, ""},
        {"count not an integer", "x\n", "", 1, "not a decimal integer in the case count"},
        {"lone sign as count", "-", "", 1, "the case count"},
        {"ends inside the header", "2\n1 5 1\n2 3\n1 5", "3\n", 1, "case 2: input ends inside the case header"},
        {"ends inside an item", "2\n1 5 1\n2 3\n3 9 1\n1 1\n2", "3\n", 1, "case 2: input ends inside item 2 of 3"},
        {"letters inside an item", "2\n1 5 1\n2 3\n2 9 1\n1 1\n2 abc\n", "3\n", 1,
         "case 2: not a decimal integer in item 2 of 2"},
        {"lone sign followed by more input", "1\n2 9 1\n1 1\n- 4\n", "", 1, "case 1: not a decimal integer in item 2 of 2"},
        {"lone sign at the very end", "2\n1 5 1\n2 3\n2 9 1\n1 1\n2 -", "3\n", 1, "case 2: input ends inside item 2 of 2"},
        {"N = 0", "2\n1 5 1\n2 3\n0 5 1\n", "3\n", 1, "case 2: N = 0 is outside 1..100000"},
        {"N above the tables", "1\n100001 5 1\n", "", 1, "N = 100001 is outside 1..100000"},
        {"N negative", "1\n-3 5 1\n", "", 1, "N = -3 is outside 1..100000"},
        {"K = 0", "2\n1 5 1\n2 3\n2 5 0\n1 1\n2 2\n", "3\n", 1, "case 2: K = 0 is outside 1..N (N = 2)"},
        {"K above N", "1\n2 5 3\n1 1\n2 2\n", "", 1, "K = 3 is outside 1..N (N = 2)"},
        {"huge count, one case", "2147483647\n1 5 1\n2 3\n", "3\n", 1, "case 2: input ends inside the case header"},
    };
    for (const Row& row : rows) check_row("exitorder", row, run_process(PROGRAM_BIN, row.input));
}

// All items head left, so the K-th to leave is the K-th from the left.
TEST(ExitorderEndToEnd, LargestCase) {
    std::mt19937_64 rng(7);
    ExitorderCase big = exitorder_random_case(rng, MAX_ITEMS, 300000, 1000, false);
    std::vector<std::pair<int32_t, int32_t>> by_position;
    for (size_t i = 0; i < big.labels.size(); ++i) {
        // The extra -1 keeps a label of 0 strictly negative: 0 becomes -1 and 5 becomes -6.
        big.labels[i] = -1 - std::abs(big.labels[i]);
        by_position.push_back({big.positions[i], big.labels[i]});
    }
    std::sort(by_position.begin(), by_position.end());
    // Only K changes between the runs, so the same items are asked for the first, an inner and the
    // last departure.
    for (int32_t k : {1, 4321, MAX_ITEMS}) {
        big.k = k;
        ProcessResult r = run_process(PROGRAM_BIN, exitorder_format({big}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::to_string(by_position[static_cast<size_t>(k - 1)].second) + "\n") << "K = " << k;
    }
}

TEST(ExitorderEndToEnd, AnswersComeBeforeTheErrorLineOnMergedStreams) {
    check_answers_before_error(PROGRAM_BIN, "exitorder");
}

TEST(ExitorderEndToEnd, DefinesNoSymbolOutsideItsOwn) {
    check_symbols_are_its_own(PROGRAM_BIN, "exitorder");
}

TEST(ExitorderEndToEnd, FullOutputDeviceFails) {
    // The input is valid and would be answered with 3, so the failed write is the only ground for
    // status 1.
    check_full_output_device(PROGRAM_BIN, "exitorder", "1\n1 5 1\n2 3\n");
}

TEST(ExitorderEndToEnd, BundledExample) {
    check_bundled_example(PROGRAM_BIN, "exitorder");
}

std::string simulated_answer(const ExitorderCase& c) {
    // The line break makes this a complete answer line, so expected output for several cases is
    // plain concatenation.
    return std::to_string(exitorder_brute(c.length, c.k, c.positions, c.labels)) + "\n";
}

// Cases with few items on short segments, so shared exit keys are common.
std::vector<ExitorderCase> random_cases(uint64_t seed, int count) {
    std::mt19937_64 rng(seed);
    std::vector<ExitorderCase> cases;
    for (int i = 0; i < count; ++i) {
        int32_t n = std::uniform_int_distribution<int32_t>(1, 9)(rng);
        // n - 1 is the shortest length with n different positions from 0 on; n = 9 gives lengths 8
        // to 14. Adding, removing or reordering draws in this loop changes every later case of a
        // seed.
        int32_t length = n - 1 + std::uniform_int_distribution<int32_t>(0, 6)(rng);
        // About one case in four gets the wide label range; the narrow one makes equal labels
        // frequent.
        int32_t label_range = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? 1000000 : 6;
        cases.push_back(exitorder_random_case(rng, n, length, label_range, i % 5 == 0));
    }
    return cases;
}

TEST(ExitorderDifferential, AgainstSimulation) {
    const uint64_t seed = 20261222;
    std::vector<ExitorderCase> cases = random_cases(seed, 5000);
    for (size_t i = 0; i < cases.size(); ++i) {
        const ExitorderCase& c = cases[i];
        std::string input = exitorder_format({c});
        EntryRun r = run_in_process(exitorder_run, input);
        // ASSERT stops at the first mismatch, so the message shows one failing input and not
        // thousands.
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.out, simulated_answer(c)) << "seed " << seed << " case " << i << " input:\n" << input;
    }
}

TEST(ExitorderDifferential, OneRunEqualsCasesAlone) {
    const uint64_t seed = 99;
    std::vector<ExitorderCase> cases = random_cases(seed, 2000);
    // A large case first leaves stale slots for the small ones after it.
    std::mt19937_64 rng(seed);
    cases.insert(cases.begin(), exitorder_random_case(rng, 5000, 20000, 50, false));
    // This compares the program with itself: a difference means that an earlier case in the run
    // influenced a later one. Whether the answers are right is left to AgainstSimulation.
    std::string alone;
    for (const ExitorderCase& c : cases)
        alone += run_in_process(exitorder_run, exitorder_format({c})).out;
    ProcessResult r = run_process(PROGRAM_BIN, exitorder_format(cases));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, alone) << "seed " << seed;
}

TEST(ExitorderFuzz, SavedInputsKeepTheInvariants) {
    replay_corpus(std::string(CORPUS_DIR) + "/exitorder", exitorder_check);
}

// Small cases laid out one by one; the last token of a case is its last label.
fault_checks::Layout small_layout(uint64_t seed, int count) {
    std::mt19937_64 rng(seed);
    std::vector<ExitorderCase> cases;
    for (int i = 0; i < count; ++i) cases.push_back(exitorder_random_case(rng, 2 + i % 9, 40, 50, false));
    fault_checks::Layout layout{std::to_string(cases.size()) + "\n", {}, {}};
    for (const ExitorderCase& c : cases) fault_checks::add_case(layout, exitorder_format_case(c), simulated_answer(c));
    // The cases are captured by value because the layout outlives this function; a reference would
    // dangle. If a cut leaves -3 of a last label -37, the case is complete with -3 and its answer
    // is simulated anew.
    layout.answers_with_last = [cases](size_t i, int64_t value) {
        ExitorderCase c = cases[i];
        c.labels.back() = static_cast<int32_t>(value);
        return simulated_answer(c);
    };
    // The byte offsets stored by add_case are only meaningful if the text built piece by piece
    // equals the formatter's. EXPECT is used since ASSERT needs a function returning void.
    EXPECT_EQ(layout.input, exitorder_format(cases));
    return layout;
}

TEST(ExitorderFaults, EveryPrefix) {
    for (uint64_t seed : {1, 2}) fault_checks::check_every_prefix(PROGRAM_BIN, "exitorder", small_layout(seed, 30));
}

TEST(ExitorderFaults, CorruptedTokens) {
    // The first 3 seeds the cases, the second the choice of tokens and replacements; they are
    // independent.
    fault_checks::check_corruptions(PROGRAM_BIN, "exitorder", small_layout(3, 20), 3, 300);
}

TEST(ExitorderFaults, ClosedReader) {
    std::mt19937_64 rng(4);
    std::vector<ExitorderCase> v;
    // The output must be long enough that writes are still due after the reader has left. A short
    // one could fit into the pipe whole, and the program would end with status 0.
    for (int i = 0; i < 20000; ++i) v.push_back(exitorder_random_case(rng, 3, 10, 1000000, false));
    fault_checks::check_closed_reader(PROGRAM_BIN, "exitorder", exitorder_format(v));
}

// Counts at their bounds, one inside, one outside and negative; alone and after a valid case.
TEST(ExitorderLimits, Table) {
    const std::string valid = "1 5 1\n2 3\n";
    // All items head left from positions 0..N-1: the K-th to leave stands at K - 1 and has label -K.
    auto header_case = [](int32_t n, int32_t k, int32_t items) {
        std::string s = std::to_string(n) + " 200000 " + std::to_string(k) + "\n";
        for (int32_t i = 0; i < items; ++i) s += std::to_string(i) + " " + std::to_string(-1 - i) + "\n";
        return s;
    };
    struct Limit {
        int32_t n, k;
        std::string err;  // empty: answered
    } limits[] = {
        {100000, 100000, ""}, {99999, 1, ""}, {1, 1, ""}, {100001, 1, "N = 100001 is outside 1..100000"},
        {0, 1, "N = 0 is outside 1..100000"}, {-1, 1, "N = -1 is outside 1..100000"},
        {50, 50, ""}, {50, 49, ""}, {50, 51, "K = 51 is outside 1..N (N = 50)"},
        {50, 0, "K = 0 is outside 1..N (N = 50)"}, {50, -1, "K = -1 is outside 1..N (N = 50)"},
    };
    for (const Limit& l : limits) {
        // A rejected header is followed by no items, so the expected message also shows that N and
        // K are checked before any item is read; otherwise the error would be about input that
        // ends.
        std::string one = header_case(l.n, l.k, l.err.empty() ? l.n : 0);
        for (bool after_valid : {false, true}) {
            std::string input = (after_valid ? "2\n" + valid : "1\n") + one;
            ProcessResult r = run_process(PROGRAM_BIN, input);
            std::string kept = after_valid ? "3\n" : "";
            SCOPED_TRACE("N = " + std::to_string(l.n) + ", K = " + std::to_string(l.k) + (after_valid ? " after a case" : ""));
            if (l.err.empty()) {
                EXPECT_EQ(r.status, 0) << r.err;
                // The K-th item from the left has i = K - 1 and label -1 - i = -K, so K = 49 gives
                // -49.
                EXPECT_EQ(r.out, kept + std::to_string(-l.k) + "\n");
            } else {
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.out, kept);
                // The whole of standard error is compared here, while the rows of the end-to-end
                // table only look for a part of the message.
                EXPECT_EQ(r.err, "exitorder: error: case " + std::string(after_valid ? "2" : "1") + ": " + l.err + "\n");
            }
        }
    }
}

}  // namespace
