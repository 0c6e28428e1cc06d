/*
 * Tests the linestrike solver both as a separate program, judged by exit status, output and error
 * text, and in process through linestrike_run. Expected answers come from tables worked out by
 * hand or from linestrike_brute, the reference for generated cases. Those cases are drawn from
 * fixed seeds and turned into input text by linestrike_format. Where the input or the memory gives
 * out partway, the answers of the cases before that point must still come out.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "corpus_replay.h"
#include "e2e.h"
#include "fault_checks.h"
#include "in_process.h"
#include "linestrike.h"
#include "linestrike_brute.h"
#include "linestrike_check.h"
#include "linestrike_gen.h"
#include "process.h"

using linestrike::LinestrikeCase;
using linestrike::LinestrikeShape;
using linestrike::MAX_RECTS;
using linestrike::MAX_SHOTS;
using linestrike::linestrike_brute;
using linestrike::linestrike_format;
using linestrike::linestrike_format_case;
using linestrike::linestrike_random_case;

using namespace kit;

namespace {

// A row holds a name, the input, the expected output, the exit status and error text. A case is a
// skipped integer, the counts n and m, n rectangles as two opposite corners and a weight, then m
// lines as a value and an axis. Axis 0 means y = value, any other axis x = value. A line answers
// with the greatest weight it touches, at least 0, and removes what it touches. In the cross-axis
// removal row, y = 1 takes both rectangles and answers 5, so x = 1 and x = 6 answer 0.
TEST(LinestrikeEndToEnd, Table) {
    const Row rows[] = {
        {"no rectangles", "1\n0 0 2\n5 1\n3 0\n", "0\n0\n", 0, ""},
        {"no lines keeps the input in step", "2\n0 1 0\n0 0 1 1 5\n0 1 1\n0 0 1 1 7\n0 1\n", "7\n", 0, ""},
        {"edges and corners", "1\n0 1 1\n0 0 4 4 5\n4 1\n", "5\n", 0, ""},
        {"corner, on the y axis", "2\n0 1 1\n0 0 4 4 5\n0 0\n0 1 1\n0 0 4 4 6\n4 0\n", "5\n6\n", 0, ""},
        {"reversed corners", "2\n0 1 2\n4 4 0 0 5\n2 1\n9 0\n0 1 1\n0 4 4 0 3\n1 0\n", "5\n0\n3\n", 0, ""},
        {"degenerate rectangles", "1\n0 3 4\n2 0 2 5 9\n6 1 8 1 4\n7 7 7 7 2\n2 1\n3 0\n1 0\n7 1\n", "9\n0\n4\n2\n", 0,
         ""},
        {"line misses, then removes heavier and lighter", "1\n0 2 3\n0 0 2 2 5\n1 1 3 3 3\n9 1\n1 1\n3 1\n",
         "0\n5\n0\n", 0, ""},
        {"cross-axis removal", "1\n0 2 3\n0 0 2 2 5\n5 0 7 2 3\n1 0\n1 1\n6 1\n", "5\n0\n0\n", 0, ""},
        {"cross-axis the other way", "1\n0 1 2\n0 0 2 9 5\n1 1\n4 0\n", "5\n0\n", 0, ""},
        {"repeated line", "1\n0 1 2\n0 0 2 2 5\n2 1\n2 1\n", "5\n0\n", 0, ""},
        {"axis 2 and -1 are x", "1\n0 2 2\n0 0 1 1 5\n5 9 6 10 4\n1 2\n5 -1\n", "5\n4\n", 0, ""},
        {"same value on both axes ranks apart", "1\n0 1 2\n3 0 4 1 5\n3 0\n3 1\n", "0\n5\n", 0, ""},
        {"negative coordinates", "1\n0 2 2\n-10 -5 -3 -1 6\n-11 -8 -20 -6 4\n-3 1\n-6 0\n", "6\n4\n", 0, ""},
        {"weights 0 and below, and the largest", "1\n0 3 2\n0 0 1 1 0\n0 0 1 1 -4\n5 5 6 6 2147483647\n0 1\n5 0\n",
         "0\n2147483647\n", 0, ""},
        {"skipped integer may be anything", "1\n-2147483648 1 1\n0 0 1 1 5\n0 1\n", "5\n", 0, ""},
        {"removal state stays in its case", "2\n0 1 1\n0 0 1 1 5\n0 1\n0 1 1\n0 0 1 1 8\n1 1\n", "5\n8\n", 0, ""},
        {"trailing input ignored", "1\n0 0 1\n4 1\nzzz", "0\n", 0, ""},
        {"count 0", "0\n0 0 1\n4 1\n", "", 0, ""},
        {"negative count", "-1\n0 0 1\n4 1\n", "", 0, ""},
        {"empty input", "", "", 0, ""},
        {"only white space", "\n\n  ", "", 0, ""},
        {"count not an integer", "?", "", 1, "not a decimal integer in the case count"},
        {"ends inside the header", "2\n0 0 1\n4 1\n7 0", "0\n", 1, "case 2: input ends inside the case header"},
        {"ends inside a rectangle", "2\n0 0 1\n4 1\n7 2 1\n0 0 1 1 5\n0 0 1", "0\n", 1,
         "case 2: input ends inside rectangle 2 of 2"},
        {"ends inside a line", "1\n7 1 2\n0 0 1 1 5\n0 1\n", "", 1, "case 1: input ends inside line 2 of 2"},
        {"letters in a rectangle", "1\n7 1 1\n0 0 x 1 5\n0 1\n", "", 1, "case 1: not a decimal integer in rectangle 1 of 1"},
        {"lone sign followed by more input", "1\n7 1 1\n0 0 - 1 5\n0 1\n", "", 1,
         "case 1: not a decimal integer in rectangle 1 of 1"},
        {"lone sign at the very end", "2\n0 0 1\n4 1\n7 1 1\n0 0 1 1 5\n3 -", "0\n", 1,
         "case 2: input ends inside line 1 of 1"},
        {"letters in the skipped integer", "1\nq 1 1\n0 0 1 1 5\n0 1\n", "", 1, "case 1: not a decimal integer in the case header"},
        {"n negative", "2\n0 0 1\n4 1\n0 -1 1\n", "0\n", 1, "case 2: n = -1 is outside 0..100004"},
        {"n above the tables", "1\n0 100005 1\n", "", 1, "n = 100005 is outside 0..100004"},
        {"m negative", "1\n0 0 -2\n", "", 1, "m = -2 is outside 0..100004"},
        {"m above the tables", "1\n0 0 100005\n", "", 1, "m = 100005 is outside 0..100004"},
        {"huge count, one case", "2147483647\n0 0 1\n4 1\n", "0\n", 1, "case 2: input ends inside the case header"},
    };
    for (const Row& row : rows) check_row("linestrike", row, run_process(PROGRAM_BIN, row.input));
}

TEST(LinestrikeEndToEnd, BundledExample) {
    check_bundled_example(PROGRAM_BIN, "linestrike");
}

// Buffered answers could reach a shared stream after an unbuffered error line, so they have to be
// flushed before the error is written.
TEST(LinestrikeEndToEnd, AnswersComeBeforeTheErrorLineOnMergedStreams) {
    check_answers_before_error(PROGRAM_BIN, "linestrike");
}

TEST(LinestrikeEndToEnd, DefinesNoSymbolOutsideItsOwn) {
    check_symbols_are_its_own(PROGRAM_BIN, "linestrike");
}

// The input asks for one answer, so there is something to write. It is only two bytes, which
// buffered output would hold back until a flush, so the failure has to be noticed there.
TEST(LinestrikeEndToEnd, FullOutputDeviceFails) {
    check_full_output_device(PROGRAM_BIN, "linestrike", "1\n0 0 1\n4 1\n");
}

#if !defined(SOLVERS_SANITIZE)
// The least address-space limit, to the MiB, under which the program answers `input` with exit 0.
unsigned long least_address_limit(const std::string& input) {
    // Bisection: fails is a limit that does not work and runs one that does. 0 MiB is taken to
    // fail without a try. Ten halvings bring the gap from 1024 down to 1, which relies on the
    // program working under every limit above its need.
    unsigned long fails = 0, runs = 1024;  // MiB
    ProcessOptions options;
    options.address_limit = runs << 20;
    EXPECT_EQ(run_process(PROGRAM_BIN, input, options).status, 0) << "does not run within " << runs << " MiB";
    while (runs - fails > 1) {
        // The conditional yields one of the two bounds itself, and mid is stored in it: the first
        // try is 512, which becomes runs on success and fails otherwise.
        unsigned long mid = (fails + runs) / 2;
        options.address_limit = mid << 20;
        (run_process(PROGRAM_BIN, input, options).status == 0 ? runs : fails) = mid;
    }
    return runs << 20;
}
#endif

// Under an address-space limit that the first case fits and the second, which needs clearly more, does not:
// the run fails in the second case and keeps the answers of the first. Both needs are probed, so the test
// follows the program's memory use.
TEST(LinestrikeEndToEnd, OutOfMemoryKeepsEarlierAnswers) {
#if defined(SOLVERS_SANITIZE)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limits allow";
#else
    std::mt19937_64 rng(5);
    LinestrikeCase small = linestrike_random_case(rng, 20, 20, LinestrikeShape::dense);
    LinestrikeCase big = linestrike_random_case(rng, MAX_RECTS, MAX_SHOTS, LinestrikeShape::thin);
    const unsigned long small_need = least_address_limit(linestrike_format({small}));
    const unsigned long big_need = least_address_limit(linestrike_format({big}));
    // With at least 16 MiB between the needs, the midpoint taken below lies 8 MiB or more from
    // both, so small variations in memory use do not change which case fails.
    ASSERT_GE(big_need, small_need + (16ul << 20))
        << "the second case must need clearly more: " << (small_need >> 20) << " MiB against " << (big_need >> 20);
    ProcessOptions options;
    options.address_limit = small_need + (big_need - small_need) / 2;
    ProcessResult r = run_process(PROGRAM_BIN, linestrike_format({small, big}), options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.signal, 0);
    // Compared with == inside EXPECT_TRUE, so that a mismatch prints 200 characters and not the
    // whole output.
    EXPECT_TRUE(r.out == linestrike_brute(small)) << r.out.substr(0, 200);
    EXPECT_EQ(r.err, "linestrike: error: case 2: out of memory while building the cover lists\n");
    // Without the limit the same input runs through.
    EXPECT_EQ(run_process(PROGRAM_BIN, linestrike_format({small, big})).status, 0);
#endif
}

std::vector<LinestrikeCase> random_cases(uint64_t seed, int count) {
    std::mt19937_64 rng(seed);
    std::vector<LinestrikeCase> cases;
    for (int i = 0; i < count; ++i) {
        // Zero is in range for both n and m, so cases without rectangles or without lines turn up
        // in the mix.
        int32_t n = std::uniform_int_distribution<int32_t>(0, 14)(rng);
        int32_t m = std::uniform_int_distribution<int32_t>(0, 14)(rng);
        int32_t spread = std::uniform_int_distribution<int32_t>(1, 8)(rng);
        cases.push_back(linestrike_random_case(rng, n, m, i % 10 == 0 ? LinestrikeShape::wide : LinestrikeShape::dense, spread));
    }
    return cases;
}

TEST(LinestrikeDifferential, AgainstDirectGeometry) {
    const uint64_t seed = 424242;
    std::vector<LinestrikeCase> cases = random_cases(seed, 5000);
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string input = linestrike_format({cases[i]});
        EntryRun r = run_in_process(linestrike_run, input);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.out, linestrike_brute(cases[i])) << "seed " << seed << " case " << i << " input:\n" << input;
    }
}

TEST(LinestrikeDifferential, LargerCasesAgainstDirectGeometry) {
    const uint64_t seed = 777;
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 20; ++i) {
        LinestrikeCase c = linestrike_random_case(rng, 400, 400, i % 2 ? LinestrikeShape::dense : LinestrikeShape::thin, 60);
        std::string input = linestrike_format({c});
        EntryRun r = run_in_process(linestrike_run, input);
        ASSERT_EQ(r.status, 0) << r.err;
        // The input is left out of the message, so seed and index must be enough to rebuild it.
        // One generator draws the cases in sequence, so case i can only be had by drawing those
        // before it.
        ASSERT_EQ(r.out, linestrike_brute(c)) << "seed " << seed << " case " << i;
    }
}

TEST(LinestrikeDifferential, OneRunEqualsCasesAlone) {
    const uint64_t seed = 31337;
    std::vector<LinestrikeCase> cases = random_cases(seed, 1000);
    std::mt19937_64 rng(seed);
    // The large case goes first so that the 1000 small ones follow it in one process: anything it
    // left behind could change their answers. The separate outputs can simply be joined because
    // they hold nothing but answer lines.
    cases.insert(cases.begin(), linestrike_random_case(rng, 3000, 3000, LinestrikeShape::wide));
    std::string alone;
    for (const LinestrikeCase& c : cases)
        alone += run_in_process(linestrike_run, linestrike_format({c})).out;
    ProcessResult r = run_process(PROGRAM_BIN, linestrike_format(cases));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, alone) << "seed " << seed;
}

TEST(LinestrikeFuzz, SavedInputsKeepTheInvariants) {
    replay_corpus(std::string(CORPUS_DIR) + "/linestrike", linestrike_check);
}

// Small cases laid out one by one; every case has lines, so its last token is the axis of its last line.
fault_checks::Layout small_layout(uint64_t seed, int count) {
    std::mt19937_64 rng(seed);
    std::vector<LinestrikeCase> cases;
    // n runs through 2..7 and m through 3..7, so lines.back() below exists in each case.
    for (int i = 0; i < count; ++i)
        cases.push_back(linestrike_random_case(rng, 2 + i % 6, 3 + i % 5, LinestrikeShape::dense, 30));
    fault_checks::Layout layout{std::to_string(cases.size()) + "\n", {}, {}};
    for (const LinestrikeCase& c : cases) fault_checks::add_case(layout, linestrike_format_case(c), linestrike_brute(c));
    // The function outlives this call, so it captures its own copy of the cases. For case i it
    // gives the right output when the last line's axis is replaced by value, so a changed final
    // token that still reads as an integer has a known answer.
    layout.answers_with_last = [cases](size_t i, int64_t value) {
        LinestrikeCase c = cases[i];
        c.lines.back().axis = static_cast<int32_t>(value);
        return linestrike_brute(c);
    };
    EXPECT_EQ(layout.input, linestrike_format(cases));
    return layout;
}

TEST(LinestrikeFaults, EveryPrefix) {
    // In 18 cases each n from 2 to 7 comes up three times. A cut after the first digit of the
    // count leaves 1, itself a valid count.
    for (uint64_t seed : {1, 2}) fault_checks::check_every_prefix(PROGRAM_BIN, "linestrike", small_layout(seed, 18));
}

TEST(LinestrikeFaults, CorruptedTokens) {
    fault_checks::check_corruptions(PROGRAM_BIN, "linestrike", small_layout(3, 10), 3, 300);
}

TEST(LinestrikeFaults, ClosedReader) {
    std::mt19937_64 rng(4);
    // At two bytes or more per answer, 100000 lines give at least 200000 bytes. That is more than
    // the 64 KiB a Linux pipe holds by default, so the output cannot all sit in the pipe unread.
    fault_checks::check_closed_reader(PROGRAM_BIN, "linestrike", linestrike_format({linestrike_random_case(rng, 1000, 100000, LinestrikeShape::dense, 1000)}));
}

// Counts at their bounds, one inside, one outside and negative; alone and after a valid case.
TEST(LinestrikeLimits, Table) {
    const std::string valid = "0 1 1\n0 0 2 2 5\n1 1\n";
    struct Limit {
        int32_t n, m;
        std::string err;  // empty: answered
    } limits[] = {
        {100004, 1, ""}, {100003, 2, ""}, {0, 1, ""}, {1, 100004, ""}, {1, 100003, ""}, {1, 0, ""},
        {100005, 1, "n = 100005 is outside 0..100004"}, {-1, 1, "n = -1 is outside 0..100004"},
        {1, 100005, "m = 100005 is outside 0..100004"}, {1, -1, "m = -1 is outside 0..100004"},
    };
    std::mt19937_64 rng(11);
    for (const Limit& l : limits) {
        LinestrikeCase c = linestrike_random_case(rng, l.err.empty() ? l.n : 0, l.err.empty() ? l.m : 0,
                                                  LinestrikeShape::dense, 1000);
        std::string one = linestrike_format_case(c);
        // A header alone is enough: the counts have to be refused before any rectangle is read,
        // otherwise the error would be that the input ends.
        if (!l.err.empty()) one = "0 " + std::to_string(l.n) + " " + std::to_string(l.m) + "\n";
        for (bool after_valid : {false, true}) {
            std::string input = (after_valid ? "2\n" + valid : "1\n") + one;
            ProcessResult r = run_process(PROGRAM_BIN, input);
            // In the valid case, x = 1 meets the rectangle 0..2 by 0..2 and answers its weight 5.
            // That answer must come out even when the next case is refused.
            std::string kept = after_valid ? "5\n" : "";
            SCOPED_TRACE("n = " + std::to_string(l.n) + ", m = " + std::to_string(l.m) + (after_valid ? " after a case" : ""));
            if (l.err.empty()) {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_TRUE(r.out == kept + linestrike_brute(c)) << r.out.substr(0, 100);
            } else {
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.out, kept);
                EXPECT_EQ(r.err, "linestrike: error: case " + std::string(after_valid ? "2" : "1") + ": " + l.err + "\n");
            }
        }
    }
}

}  // namespace
