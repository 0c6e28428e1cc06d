/*
 * Checks three input formats against the messages their validators give, from one integer field up
 * to whole files passed to the command-line tools. Most tests walk tables whose rows hold an input
 * and the exact text expected, where an empty string means accepted. Two tables, one of invalid
 * inputs and one of inputs that only strict reading refuses, are run on text in memory and again
 * on a file read in small blocks. Other tests take generated, bundled or corpus inputs and compare
 * the validator with the programs, run as child processes. Places in messages are line and column
 * counted from 1, so changing a row's input usually moves its expected place too.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exitorder_gen.h"
#include "exitorder_validate.h"
#include "explanation.h"
#include "generate.h"
#include "linestrike_gen.h"
#include "linestrike_validate.h"
#include "our_programs.h"
#include "problem.h"
#include "process.h"
#include "sweeptour_gen.h"
#include "sweeptour_validate.h"
#include "token_reader.h"
#include "validate_field.h"

using exitorder::ExitorderCase;
using exitorder::exitorder_format;
using exitorder::exitorder_random_case;
using exitorder::exitorder_validate;
using linestrike::LinestrikeCase;
using linestrike::LinestrikeShape;
using linestrike::linestrike_format;
using linestrike::linestrike_random_case;
using linestrike::linestrike_validate;
using sweeptour::SweeptourCase;
using sweeptour::sweeptour_format;
using sweeptour::sweeptour_random_case;
using sweeptour::sweeptour_validate;

using namespace kit;

namespace {

// Opens in binary so that carriage returns and zero bytes arrive unchanged and columns count the
// bytes on disk. A file that cannot be opened gives an empty string and no error, so a caller that
// must tell the two apart has to check for emptiness itself.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The validator's message for input ("" when valid).
std::string validate_input(const std::string& program, const std::string& input, const std::string& file) {
    // The program name must be a known one: find_problem returns null for others and the result is
    // used here unchecked.
    return fault_text(find_problem(program)->validate(input, file));
}

// One table row. The expected text includes the file name, so a test using these rows has to pass
// "t.in" as the file, or write a full prefix of its own. In strict_rows the same type holds inputs
// that are valid without strict reading.
struct Invalid {
    const char* program;
    // A std::string rather than a char pointer, because a row may contain a zero byte, given with
    // its explicit length.
    std::string input;
    std::string line;  // the whole message, file "t.in"
};

// Inputs the programs do not read as intended, each with the first fault; shared by the tests of both sources.
const std::vector<Invalid>& invalid_rows() {
    static const std::vector<Invalid> rows = {
        // exitorder: overflowing tokens at every kind of read
        {"exitorder", "4294967297\n", "t.in:1:1: the case count = 4294967297 does not fit in a signed 32-bit integer"},
        {"exitorder", "1\n4294967297 10 1\n1 -1\n",
         "t.in:2:1: case 1: N = 4294967297 does not fit in a signed 32-bit integer"},
        {"exitorder", "1\n1 -2147483649 1\n1 -1\n", "t.in:2:3: case 1: L = -2147483649 does not fit in a signed 32-bit integer"},
        {"exitorder", "1\n1 10 2147483648\n1 -1\n", "t.in:2:6: case 1: K = 2147483648 does not fit in a signed 32-bit integer"},
        {"exitorder", "1\n2 10 1\n1 -1\n99999999999999999999999999 2\n",
         "t.in:4:1: case 1: position of item 2 = 999999999999999999999999... does not fit in a signed 32-bit integer"},
        {"exitorder", "1\n2 10 1\n1 -1\n3 -2147483649\n",
         "t.in:4:3: case 1: label of item 2 = -2147483649 does not fit in a signed 32-bit integer"},
        // exitorder: limits, worded as the program words them
        {"exitorder", "2\n1 5 1\n2 3\n0 5 1\n", "t.in:4:1: case 2: N = 0 is outside 1..100000"},
        {"exitorder", "1\n100001 5 1\n", "t.in:2:1: case 1: N = 100001 is outside 1..100000"},
        {"exitorder", "1\n3 10 4\n", "t.in:2:6: case 1: K = 4 is outside 1..N (N = 3)"},
        {"exitorder", "1\n3 10 0\n", "t.in:2:6: case 1: K = 0 is outside 1..N (N = 3)"},
        // exitorder: preconditions
        {"exitorder", "1\n3 10 1\n4 -1\n5 2\n4 3\n", "t.in:5:1: case 1: position of item 3 = 4 is shared with item 1"},
        {"exitorder", "1\n2 10 1\n4 -1\n11 2\n", "t.in:4:1: case 1: position of item 2 = 11 is outside 0..L (L = 10)"},
        {"exitorder", "1\n2 10 1\n-1 -1\n", "t.in:3:1: case 1: position of item 1 = -1 is outside 0..L (L = 10)"},
        {"exitorder", "1\n1 -1 1\n0 1\n", "t.in:3:1: case 1: position of item 1 = 0 is outside 0..L (L = -1)"},
        {"exitorder", "1\n2 10 1\n4 -1\n5 0\n", "t.in:4:3: case 1: label of item 2 is 0, which heads for neither end"},
        // exitorder: format
        {"exitorder", "x\n", "t.in:1:1: not a decimal integer in the case count: \"x\""},
        {"exitorder", "1\n1 10 1\n3 -1x\n", "t.in:3:3: case 1: not a decimal integer in item 1 of 1: \"-1x\""},
        {"exitorder", "1\n1 1.5 1\n", "t.in:2:3: case 1: not a decimal integer in the case header N L K: \"1.5\""},
        {"exitorder", "1\n1 10 1\n- 4\n", "t.in:3:1: case 1: not a decimal integer in item 1 of 1: \"-\""},
        {"exitorder", "1\n1 10 1\n0x1 4\n", "t.in:3:1: case 1: not a decimal integer in item 1 of 1: \"0x1\""},
        {"exitorder", std::string("1\n1 10 1\n3\0 4\n", 14), "t.in:3:1: case 1: not a decimal integer in item 1 of 1: \"3\\x00\""},
        {"exitorder", "1\r\n\t1 10 1\r\n3 -1 7\r\n", "t.in:3:6: trailing input after the last case: \"7\""},
        {"exitorder", "0 7", "t.in:1:3: trailing input after the last case: \"7\""},
        {"exitorder", "-3\n\n  junk", "t.in:3:3: trailing input after the last case: \"junk\""},
        // exitorder: input that ends inside a case is reported at the end of input
        {"exitorder", "2\n1 5 1\n2 3\n1 5", "t.in:4:4: case 2: input ends inside the case header N L K"},
        {"exitorder", "1\n2 10 1\n3 -1\n", "t.in:4:1: case 1: input ends inside item 2 of 2"},
        {"exitorder", "1\n2 10 1\n3 -1\n4", "t.in:4:2: case 1: input ends inside item 2 of 2"},

        // linestrike: overflowing tokens at every kind of read
        {"linestrike", "2147483648\n", "t.in:1:1: the case count = 2147483648 does not fit in a signed 32-bit integer"},
        {"linestrike", "1\n2147483648 0 0\n",
         "t.in:2:1: case 1: the skipped integer = 2147483648 does not fit in a signed 32-bit integer"},
        {"linestrike", "1\n0 4294967296 0\n", "t.in:2:3: case 1: n = 4294967296 does not fit in a signed 32-bit integer"},
        {"linestrike", "1\n0 0 4294967297\n", "t.in:2:5: case 1: m = 4294967297 does not fit in a signed 32-bit integer"},
        {"linestrike", "1\n0 1 0\n2147483648 0 0 0 0\n",
         "t.in:3:1: case 1: x1 of rectangle 1 = 2147483648 does not fit in a signed 32-bit integer"},
        {"linestrike", "1\n0 1 0\n0 2147483648 0 0 0\n",
         "t.in:3:3: case 1: y1 of rectangle 1 = 2147483648 does not fit in a signed 32-bit integer"},
        {"linestrike", "1\n0 1 0\n0 0 -2147483649 0 0\n",
         "t.in:3:5: case 1: x2 of rectangle 1 = -2147483649 does not fit in a signed 32-bit integer"},
        {"linestrike", "1\n0 1 0\n0 0 0 2147483648 0\n",
         "t.in:3:7: case 1: y2 of rectangle 1 = 2147483648 does not fit in a signed 32-bit integer"},
        {"linestrike", "1\n0 1 0\n0 0 0 0 2147483648\n",
         "t.in:3:9: case 1: weight of rectangle 1 = 2147483648 does not fit in a signed 32-bit integer"},
        {"linestrike", "1\n0 0 2\n1 1\n2147483648 0\n",
         "t.in:4:1: case 1: coordinate of line 2 = 2147483648 does not fit in a signed 32-bit integer"},
        {"linestrike", "1\n0 0 1\n1 4294967297\n",
         "t.in:3:3: case 1: axis of line 1 = 4294967297 does not fit in a signed 32-bit integer"},
        // linestrike: limits
        {"linestrike", "1\n0 100005 0\n", "t.in:2:3: case 1: n = 100005 is outside 0..100004"},
        {"linestrike", "1\n0 -1 0\n", "t.in:2:3: case 1: n = -1 is outside 0..100004"},
        {"linestrike", "2\n0 0 0\n0 0 100005\n", "t.in:3:5: case 2: m = 100005 is outside 0..100004"},
        {"linestrike", "1\n0 0 -1\n", "t.in:2:5: case 1: m = -1 is outside 0..100004"},
        // linestrike: format and early ends
        {"linestrike", "1\n0 1 0\n0 0 0 0 7w\n", "t.in:3:9: case 1: not a decimal integer in rectangle 1 of 1: \"7w\""},
        {"linestrike", "1\n0 2 0\n0 0 0 0 7\n1 1 1 1", "t.in:4:8: case 1: input ends inside rectangle 2 of 2"},
        {"linestrike", "1\n0 0 2\n1 1\n5", "t.in:4:2: case 1: input ends inside line 2 of 2"},
        {"linestrike", "1\n7 0", "t.in:2:4: case 1: input ends inside the case header"},
        {"linestrike", "1\n0 0 1\n1 1\n1 1\n", "t.in:4:1: trailing input after the last case: \"1\""},

        // sweeptour: overflowing tokens at every kind of read
        {"sweeptour", "2147483648\n", "t.in:1:1: the case count = 2147483648 does not fit in a signed 32-bit integer"},
        {"sweeptour", "1\n4294967298 1\n", "t.in:2:1: case 1: n = 4294967298 does not fit in a signed 32-bit integer"},
        {"sweeptour", "1\n3 4294967297\n", "t.in:2:3: case 1: s = 4294967297 does not fit in a signed 32-bit integer"},
        {"sweeptour", "1\n3 1\n5 9223372036854775808\n",
         "t.in:3:3: case 1: gap 2 = 9223372036854775808 does not fit in a signed 64-bit integer"},
        // sweeptour: limits
        {"sweeptour", "1\n0 1\n", "t.in:2:1: case 1: n = 0 is outside 1..104"},
        {"sweeptour", "1\n105 1\n", "t.in:2:1: case 1: n = 105 is outside 1..104"},
        {"sweeptour", "1\n3 4\n", "t.in:2:3: case 1: s = 4 is outside 1..n (n = 3)"},
        {"sweeptour", "2\n1 1\n3 0\n", "t.in:3:3: case 2: s = 0 is outside 1..n (n = 3)"},
        // sweeptour: preconditions; the bound for n = 3 is INT64_MAX / 6 = 1537228672809129301
        {"sweeptour", "1\n3 1\n5 -1\n", "t.in:3:3: case 1: gap 2 = -1 is negative"},
        {"sweeptour", "1\n2 1\n-9223372036854775808\n", "t.in:3:1: case 1: gap 1 = -9223372036854775808 is negative"},
        {"sweeptour", "1\n3 2\n1537228672809129300 2\n",
         "t.in:3:21: case 1: gap 2 = 2 puts point 3 at 1537228672809129302: with n = 3 a position above "
         "1537228672809129301 (INT64_MAX / (3 * (n - 1))) can make the costs wrap 64 bits"},
        {"sweeptour", "1\n2 1\n9223372036854775807\n",
         "t.in:3:1: case 1: gap 1 = 9223372036854775807 puts point 2 at 9223372036854775807: with n = 2 a position "
         "above 3074457345618258602 (INT64_MAX / (3 * (n - 1))) can make the costs wrap 64 bits"},
        // sweeptour: format and early ends
        {"sweeptour", "1\n3 1\n5 1e3\n", "t.in:3:3: case 1: not a decimal integer in gap 2 of 2: \"1e3\""},
        {"sweeptour", "1\n3 1\n5", "t.in:3:2: case 1: input ends inside gap 2 of 2"},
        {"sweeptour", "1\n3", "t.in:2:2: case 1: input ends inside the start point s"},
        {"sweeptour", "2\n1 1\n", "t.in:3:1: case 2: input ends inside the point count n"},
        {"sweeptour", "1\n1 1 0\n", "t.in:2:5: trailing input after the last case: \"0\""},
        // tokens past what is held of one: refused from their start, as neither integers nor anything to show whole
        {"exitorder", "1\n" + std::string(65, '1') + " 10 1\n",
         "t.in:2:1: case 1: N = 111111111111111111111111... is longer than 64 characters"},
        {"exitorder", "1\n-" + std::string(64, '0') + "1 10 1\n",
         "t.in:2:1: case 1: N = -00000000000000000000000... is longer than 64 characters"},
        {"exitorder", std::string(100, 'x'), "t.in:1:1: not a decimal integer in the case count: \"xxxxxxxxxxxxxxxxxxxxxxxx...\""},
        {"exitorder", "1\n1 10 1\n7x" + std::string(70, '7'),
         "t.in:3:1: case 1: not a decimal integer in item 1 of 1: \"7x7777777777777777777777...\""},
        {"sweeptour", "0\n" + std::string(70, 'y'), "t.in:2:1: trailing input after the last case: \"yyyyyyyyyyyyyyyyyyyyyyyy...\""},
    };
    return rows;
}

// Compares whole messages, so place, case number and wording are all fixed by the table. Non-fatal
// checks let the remaining rows run after a mismatch.
TEST(Validate, InvalidInputsNameTheFirstFault) {
    for (const Invalid& row : invalid_rows()) {
        EXPECT_EQ(validate_input(row.program, row.input, "t.in"), row.line) << row.program << " on:\n" << row.input;
    }
}

// One field read by the call that states its range, at column 2 of "t.in": the message, or "" with the value
// stored; a refused value leaves the field as it was.
template <typename Int>
std::string read_one(const std::string& token, Bound lo, Bound hi, Int& value) {
    // The leading space moves the token to column 2, so a place taken from the start of the line
    // instead of the start of the token would show.
    const std::string input = " " + token + "\n";
    TokenReader in(input);
    FieldReader r{in, "t.in", false, 0, std::nullopt, 0, Token{}};
    // The width check follows the type of the caller's variable and not the bounds: 2147483648
    // read into an int32_t is refused as too large for 32 bits even when hi is INT64_MAX.
    return fault_text(read_int_in(r, value, lo, hi, Sep::line, "the line", "x"));
}

TEST(ValidateField, RangeIsStatedByTheCall) {
    // A bound is a plain number or a number with a name. A named bound appears in the message by
    // its name, with the value added in parentheses, as in "1..N (N = 10)".
    struct Row {
        std::string token;
        Bound lo;
        Bound hi;
        std::string fault;
    };
    // The wording depends on the bounds. With an upper bound at the type's maximum the message
    // names the lower side alone: -1 against 0 "is negative", 2 against 3 "is below 3". Otherwise
    // both ends are shown. An empty range such as 5..4 still refuses the value and prints the
    // bounds as they were given.
    const Row rows[] = {
        {"1", 1, 10, ""},
        {"10", 1, 10, ""},
        {"0", 1, 10, "t.in:1:2: x = 0 is outside 1..10"},
        {"11", 1, {10, "N"}, "t.in:1:2: x = 11 is outside 1..N (N = 10)"},
        {"3", {4, "A"}, {9, "B"}, "t.in:1:2: x = 3 is outside A..B (A = 4, B = 9)"},
        {"7", 5, 4, "t.in:1:2: x = 7 is outside 5..4"},
        {"-1", 0, INT32_MAX, "t.in:1:2: x = -1 is negative"},
        {"2", 3, INT32_MAX, "t.in:1:2: x = 2 is below 3"},
        {"2147483647", 0, INT32_MAX, ""},
        {"2147483648", 0, INT64_MAX, "t.in:1:2: x = 2147483648 does not fit in a signed 32-bit integer"},
        {"1x", 0, 1, "t.in:1:2: not a decimal integer in the line: \"1x\""},
    };
    for (const Row& row : rows) {
        // -5 is the value of no accepted row, so a field that was left alone can be told from one
        // that was written.
        int32_t value = -5;
        EXPECT_EQ(read_one(row.token, row.lo, row.hi, value), row.fault) << row.token;
        // An accepted token must be stored with its own value, and a refused one must leave -5
        // behind; a message alone would not show a value stored before the range was checked.
        EXPECT_EQ(value, row.fault.empty() ? std::stoll(row.token) : -5) << row.token;
    }
    // The same pair of checks at 64 bits. The smallest int64_t is readable, so it is refused for
    // its sign and not for its size. The second call reuses the variable and stores the largest
    // value, which its upper bound allows.
    int64_t wide = -5;
    EXPECT_EQ(read_one("-9223372036854775808", 0, INT64_MAX, wide), "t.in:1:2: x = -9223372036854775808 is negative");
    EXPECT_EQ(read_one("9223372036854775807", {0, "L"}, INT64_MAX, wide), "");
    EXPECT_EQ(wide, INT64_MAX);
}

// Each field at the ends of what it may hold, and white space of every kind; the programs agree.
TEST(Validate, EdgesOfTheLimitsAreValid) {
    std::string zero_gaps;
    // 103 gaps are one fewer than the 104 points of the largest sweeptour case. All are zero, so
    // the points coincide, which the format permits.
    for (int g = 0; g < 103; ++g) zero_gaps += "0 ";
    // The long sweeptour numbers sit exactly on the position bound INT64_MAX / (3 * (n - 1)). For
    // n = 2 that is 3074457345618258602; for n = 3 it is 1537228672809129301, reached once as
    // 1537228672809129300 + 1 and once as 0 + 1537228672809129301. The last row's N has 63 zeros
    // and a 1, 64 characters, the longest token accepted. Counts of zero or less are valid and
    // mean no cases.
    const std::pair<const char*, std::string> rows[] = {
        {"exitorder", ""},
        {"exitorder", " \n\t\r\v\f"},
        {"exitorder", "0\n"},
        {"exitorder", "-2147483648 \n"},
        {"exitorder", "+1\n1 2147483647 1\n2147483647 -2147483648\n"},
        {"exitorder", "1\r\n2 1 2\r\n+0 -1\r\n0001 +5"},
        {"linestrike", "1\n-2147483648 0 0\n"},
        {"linestrike", "1\n0 1 1\n-2147483648 2147483647 0 0 -5\n0 -2147483648\n"},
        {"linestrike", "-1\n"},
        {"sweeptour", "1\n1 1\n"},
        {"sweeptour", "1\n2 2\n3074457345618258602\n"},
        {"sweeptour", "1\n3 2\n1537228672809129300 1\n"},
        {"sweeptour", "1\n3 2\n0 1537228672809129301\n"},
        {"sweeptour", "1\n104 104\n" + zero_gaps},
        {"exitorder", "1\n" + std::string(63, '0') + "1 10 1\n0 -1\n"},
    };
    for (const auto& [program, input] : rows) {
        EXPECT_EQ(validate_input(program, input, "t.in"), "") << input;
        // The same bytes go to the program itself, so acceptance by the validator is held against
        // what the program does. Standard error is compared as well, because a complaint printed
        // with status 0 would otherwise pass.
        ProcessResult r = run_process(program_bin(program), input);
        EXPECT_EQ(r.status, 0) << input;
        EXPECT_EQ(r.err, "") << input;
    }
}

// The generators' cases are valid, and the validator hands back exactly the cases that were written.
TEST(Validate, GeneratedCasesAreValidAndParsedBack) {
    // The fixed seed repeats the same draws on every run, so a failure can be reproduced. The
    // cases share one stream of draws, so adding or removing a draw changes the ones that follow
    // it.
    Rng rng(11);
    for (int round = 0; round < 40; ++round) {
        std::vector<ExitorderCase> e;
        std::vector<LinestrikeCase> l;
        std::vector<SweeptourCase> s;
        for (int t = 0; t < 3; ++t) {
            const int32_t n = draw_int(rng, 1, 30);
            // Items need distinct whole positions in 0..L, so L must be at least n - 1. Odd rounds
            // add up to 5, which packs the items tightly: n = 30 gives L from 29 to 34. Even
            // rounds add up to 2000000000, and 29 + 2000000000 still fits 32 bits.
            e.push_back(exitorder_random_case(rng, n, n - 1 + draw_int(rng, 0, round % 2 ? 5 : 2000000000),
                                              draw_chance(rng, 2) ? 5 : INT32_MAX, false));
            // The number drawn, 0 to 3, is cast straight to the enum, so those four values must
            // all be shapes. A shape numbered higher would not be drawn until the 4 is raised.
            const auto shape = static_cast<LinestrikeShape>(draw_below(rng, 4));
            l.push_back(linestrike_random_case(rng, draw_int(rng, 0, 20), draw_int(rng, 0, 20), shape));
            // Taking the round modulo 2 and modulo 3 lets the two settings vary independently: any
            // six rounds in a row pair both sizes with both values of the last argument.
            s.push_back(sweeptour_random_case(rng, draw_int(rng, 1, 104), round % 2 ? 1000000000 : 20, round % 3 == 0));
        }
        std::vector<ExitorderCase> e_back;
        std::vector<LinestrikeCase> l_back;
        std::vector<SweeptourCase> s_back;
        const std::string e_text = exitorder_format(e);
        const std::string l_text = linestrike_format(l);
        const std::string s_text = sweeptour_format(s);
        // Fatal checks, since comparing the parsed cases says nothing once the text has been
        // refused. The text is printed on failure because it is the input needed to repeat the
        // problem.
        ASSERT_EQ(fault_text(exitorder_validate(e_text, "t.in", &e_back)), "") << e_text;
        ASSERT_EQ(fault_text(linestrike_validate(l_text, "t.in", &l_back)), "") << l_text;
        ASSERT_EQ(fault_text(sweeptour_validate(s_text, "t.in", &s_back)), "") << s_text;
        // Compares complete cases and their order, so a value dropped, swapped or put into the
        // wrong field by either the formatter or the validator shows here, even though the text
        // itself was accepted.
        EXPECT_TRUE(e == e_back) << e_text;
        EXPECT_TRUE(l == l_back) << l_text;
        EXPECT_TRUE(s == s_back) << s_text;
    }
}

// Goes through the kinds each program lists, so a kind added there is tested without a change
// here. The largest size class is left to the strict test of canonical inputs, which runs it once
// per kind.
TEST(Validate, KitGeneratorInputsAreValid) {
    for (const std::string& program : program_names())
        for (const std::string& kind : generator_kinds(program))
            for (SizeClass size : {SizeClass::small, SizeClass::medium})
                for (uint64_t test = 1; test <= 6; ++test) {
                    // Seed 5 and the test number settle the input, so the program, kind, size and
                    // test printed on failure are enough to make it again.
                    const std::string input = generate_input(program, kind, size, 5, test);
                    EXPECT_EQ(validate_input(program, input, "t.in"), "")
                        << program << " kind " << kind << " size " << size_class_name(size) << " test " << test;
                }
}

// The real path is passed as the file name, so a message from this test leads straight to the
// example at fault.
TEST(Validate, BundledExamplesAreValid) {
    for (const std::string& program : program_names()) {
        const std::string path = std::string(EXAMPLES_DIR) + "/" + program + ".in";
        const std::string input = read_file(path);
        // A missing file reads as an empty string, and empty input is valid for exitorder, so
        // without this check a lost example would pass unnoticed.
        ASSERT_FALSE(input.empty()) << path;
        EXPECT_EQ(validate_input(program, input, path), "");
    }
}

// Answer lines the program owes a valid input: one per case, or one per line for linestrike.
size_t answers_owed(const std::string& program, const std::string& input) {
    // Adds up the line count of each case. The input must already be valid, because the parsed
    // input is used without a check for null; the caller below gets here only after the validator
    // has accepted the text.
    size_t lines = 0;
    for (size_t n : find_problem(program)->parse(input, "-").input->answer_lines()) lines += n;
    return lines;
}

// Arbitrary bytes: whatever the validator accepts, the program runs cleanly, with an answer line each.
TEST(Validate, AcceptedCorpusInputsRunCleanly) {
    for (const std::string& program : program_names()) {
        int accepted = 0;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(std::string(CORPUS_DIR) + "/" + program)) {
            // Subdirectories and other special entries are not inputs, and they must not raise the
            // file count that is checked at the end.
            if (!entry.is_regular_file()) continue;
            ++files;
            const std::string input = read_file(entry.path());
            // Rejected inputs are passed over, since nothing is claimed about how the program
            // treats them.
            if (!validate_input(program, input, entry.path()).empty()) continue;
            ++accepted;
            ProcessResult r = run_process(program_bin(program), input);
            EXPECT_EQ(r.status, 0) << entry.path() << ": " << r.err;
            EXPECT_EQ(r.err, "") << entry.path();
            // Counts line ends, so an answer whose last line lacks one comes up short.
            EXPECT_EQ(static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n')), answers_owed(program, input))
                << entry.path();
        }
        // Both counts guard against a pass with nothing tested: an empty directory, or a validator
        // that refuses every file, would skip all the checks in the loop.
        EXPECT_GT(files, 0) << program;
        EXPECT_GT(accepted, 0) << program << ": no corpus input is valid, so this checks nothing";
    }
}

// Replacements for one token that make the input invalid right there.
struct Mutable {
    // Each string is tried alone in place of the token, with the rest of the input unchanged, so
    // each must be wrong by itself at that spot.
    std::vector<std::string> bad;
    // Decides the prefix expected in the message: a positive number adds "case N: ", and 0 adds
    // nothing, because the case count is read before any case begins.
    int32_t case_no;  // 0 for the case count
};

// One entry per token of a valid input, in input order, from the cases the validator parsed.
std::vector<Mutable> mutations(const std::string& program, const std::string& input) {
    // Every field rejects a token that fits no 64-bit integer and one that is no integer at all.
    auto any = [](std::vector<std::string> extra, int32_t case_no) {
        // One past INT64_MAX, so it overflows the 64-bit gaps of sweeptour as well as the 32-bit
        // fields.
        extra.push_back("9223372036854775808");
        extra.push_back("1x");
        return Mutable{extra, case_no};
    };
    // The case count comes first in every format. Values that are merely wrong for the input are
    // not listed: a count one too high is noticed where the input ends, and one too low at the
    // first token left over, neither of which is the count's own place.
    std::vector<Mutable> out{any({"2147483648"}, 0)};
    if (program == "exitorder") {
        std::vector<ExitorderCase> cases;
        // The result converts to true when there is a fault. The plan is built from the parsed
        // cases, so a refused input would leave it too short for the tokens.
        EXPECT_FALSE(exitorder_validate(input, "-", &cases)) << input;
        // Cases are numbered from 1 here to match the messages, hence the t - 1 for the vector
        // index.
        for (int32_t t = 1; t <= static_cast<int32_t>(cases.size()); ++t) {
            const ExitorderCase& c = cases[static_cast<size_t>(t - 1)];
            const auto n = static_cast<int32_t>(c.positions.size());
            // The next three entries are N, L and K, in the order of the header. They must stay in
            // that order, because entries are paired with tokens by position alone.
            out.push_back(any({"100001", "0"}, t));
            // L has no range of its own. A small or negative L is reported at the first position
            // that lies outside it, so an overflowing token is what can be refused at L itself.
            out.push_back(any({"-2147483649"}, t));
            // K may go up to N, so the first value too large depends on the case: with n = 3 the
            // replacements are 4 and 0.
            out.push_back(any({std::to_string(n + 1), "0"}, t));
            for (int32_t i = 0; i < n; ++i) {
                // L + 1 is the nearest position past the end: with L = 10 the replacements are 11
                // and -1. When L is INT32_MAX the sum would not fit, so -1 stands in for it. Item
                // 1 gets no duplicate, since a shared position is reported at the later of the two
                // items.
                std::vector<std::string> position{c.length < INT32_MAX ? std::to_string(c.length + 1) : "-1", "-1"};
                if (i > 0) position.push_back(std::to_string(c.positions[0]));  // shared with item 1
                out.push_back(any(position, t));
                // The label of the same item. Zero is the one 32-bit label refused, as every other
                // value has a sign.
                out.push_back(any({"0"}, t));
            }
        }
    } else if (program == "linestrike") {
        std::vector<LinestrikeCase> cases;
        EXPECT_FALSE(linestrike_validate(input, "-", &cases)) << input;
        for (int32_t t = 1; t <= static_cast<int32_t>(cases.size()); ++t) {
            const LinestrikeCase& c = cases[static_cast<size_t>(t - 1)];
            // The integer that opens the header is read and then skipped, so any value that fits
            // 32 bits is accepted; n and m follow with their limits.
            out.push_back(any({"2147483648"}, t));
            out.push_back(any({"100005", "-1"}, t));
            out.push_back(any({"100005", "-1"}, t));
            // A rectangle has five integers and a line has two, all free within 32 bits, so the
            // entries are alike and only their number matters: 2 rectangles and 1 line need 12.
            for (size_t v = 0; v < 5 * c.rects.size() + 2 * c.lines.size(); ++v) out.push_back(any({"-2147483649"}, t));
        }
    } else if (program == "sweeptour") {
        std::vector<SweeptourCase> cases;
        EXPECT_FALSE(sweeptour_validate(input, "-", &cases)) << input;
        for (int32_t t = 1; t <= static_cast<int32_t>(cases.size()); ++t) {
            const SweeptourCase& c = cases[static_cast<size_t>(t - 1)];
            // The input gives one gap fewer than there are points, so n is recovered by adding 1.
            // This also holds for a single point, which has no gaps.
            const auto n = static_cast<int32_t>(c.gaps.size() + 1);
            // The point count n, followed by the start point s, which must lie in 1..n.
            out.push_back(any({"105", "0"}, t));
            out.push_back(any({std::to_string(n + 1), "0"}, t));
            // Above INT64_MAX / 3, the bound for every n >= 2, whatever the position before it.
            for (size_t g = 0; g < c.gaps.size(); ++g) out.push_back(any({"-1", "3074457345618258603"}, t));
        }
    } else {
        ADD_FAILURE() << "no mutations of " << program << "'s fields here: add them";
    }
    return out;
}

// Walks the tokens of a valid input in step with the plan, puts each bad value in place of its
// token and expects the fault exactly there. In "1\n2 10 1\n..." the token 10 starts at offset 4,
// so replacing it must give a message that begins "t.in:2:3: case 1: ".
TEST(Validate, MutatedTokenIsRejectedWhereItStands) {
    for (const std::string& program : program_names())
        for (const std::string& kind : generator_kinds(program))
            for (uint64_t test = 1; test <= 3; ++test) {
                const std::string input = generate_input(program, kind, SizeClass::small, 9, test);
                // The unchanged input has to be valid, or an earlier fault would hide the one
                // introduced by the replacement.
                ASSERT_EQ(validate_input(program, input, "t.in"), "");
                const std::vector<Mutable> plan = mutations(program, input);
                TokenReader reader{input};
                Token token;
                size_t index = 0;
                while (reader.next_token(token)) {
                    // Stops the test before the index passes the end of the plan, which happens
                    // when the format has a field that mutations does not list.
                    ASSERT_LT(index, plan.size()) << program << ": more tokens than fields\n" << input;
                    const Mutable& m = plan[index++];
                    const auto offset = static_cast<size_t>(token.offset);
                    std::string where = "t.in:" + std::to_string(token.line) + ":" + std::to_string(token.column) + ": ";
                    if (m.case_no > 0) where += "case " + std::to_string(m.case_no) + ": ";
                    for (const std::string& bad : m.bad) {
                        // Cuts by byte offset, so nothing before the token changes and its line
                        // and column still hold, even when the replacement has another length.
                        const std::string mutated = input.substr(0, offset) + bad + input.substr(offset + token.text.size());
                        const std::string fault = validate_input(program, mutated, "t.in");
                        // A search limited to position 0 tests for a prefix. The rest of the
                        // message is left open because it differs with the kind of bad value.
                        EXPECT_EQ(fault.rfind(where, 0), 0u)
                            << program << ": token " << index << " replaced by " << bad << " gives \"" << fault
                            << "\", expected it at " << where << "\n" << mutated;
                    }
                }
                // The opposite mismatch: entries left over mean that the plan lists fields the
                // input does not have.
                EXPECT_EQ(index, plan.size()) << program << ": fewer tokens than fields";
            }
}

TEST(Validate, UnknownProgramIsNamed) {
    // The name tried is a real one with a letter added, so a lookup that matched by prefix would
    // find something here.
    EXPECT_EQ(find_problem("exitorders"), nullptr);
    EXPECT_EQ(unknown_problem("exitorders"), "unknown program 'exitorders' (" + problem_names() + ")");
    // Every problem's name, in the list's order: "a, b or c".
    std::string names;
    for (const Problem* p : all_problems()) names += (names.empty() ? "" : ", ") + p->name();
    // Turns the last separator into a word: "a, b, c" becomes "a, b or c". The 2 is the length of
    // ", ". With a single problem there is no separator and the name stays as it is.
    const size_t last = names.rfind(", ");
    if (last != std::string::npos) names.replace(last, 2, " or ");
    EXPECT_EQ(problem_names(), names);
}

// The command line, end to end.
struct Usage {
    std::vector<std::string> args;
    // The single line expected on standard error, without its line end, which the test adds.
    std::string err;
};

TEST(ValidateTool, BadUsageIsOneLineAndExitTwo) {
    // An existing directory shows the difference between failing to open and failing to read: it
    // can be opened for reading, and the error comes with the first read.
    const std::string dir = std::filesystem::temp_directory_path().string();
    // The row with both an unknown program and a file that need not exist expects the complaint
    // about the program, which fixes the order of the two checks.
    const Usage rows[] = {
        {{}, "validate: program is required"},
        {{"foo"}, "validate: unknown program 'foo' (" + problem_names() + ")"},
        {{"foo", "x.in"}, "validate: unknown program 'foo' (" + problem_names() + ")"},
        {{"exitorder", "--bogus"}, "validate: The following argument was not expected: --bogus"},
        {{"exitorder", "/nonexistent/x.in"}, "validate: cannot open /nonexistent/x.in: No such file or directory"},
        {{"exitorder", dir}, "validate: cannot read " + dir + ": Is a directory"},
    };
    for (const Usage& row : rows) {
        ProcessOptions options;
        options.args = row.args;
        // A valid exitorder input waits on standard input, so a status of 2 comes from the
        // arguments and not from the data.
        ProcessResult r = run_process(VALIDATE_BIN, "1\n1 1 1\n0 1\n", options);
        EXPECT_EQ(r.status, 2) << row.err;
        EXPECT_EQ(r.err, row.err + "\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST(ValidateTool, HelpGoesToStandardOutput) {
    ProcessOptions options;
    options.args = {"--help"};
    ProcessResult r = run_process(VALIDATE_BIN, "", options);
    EXPECT_EQ(r.status, 0);
    // Checks the opening words and two fragments further on, so the rest of the help text can
    // change freely while these remain.
    EXPECT_EQ(r.out.rfind("Checks that inputs", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--strict"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Usage: validate"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST(ValidateTool, FileAndStandardInput) {
    const std::string path = make_temp_file("validate_test");
    const std::string bad = "1\n2 10 1\n3 -1\n3 4\n";
    const std::string message = "4:1: case 1: position of item 2 = 3 is shared with item 1\n";
    {
        // The inner block ends the stream's life, which flushes and closes the file before the
        // tool is started on it.
        std::ofstream f(path, std::ios::binary);
        f << bad;
    }
    auto run = [](std::vector<std::string> args, const std::string& input) {
        ProcessOptions options;
        options.args = std::move(args);
        return run_process(VALIDATE_BIN, input, options);
    };
    ProcessResult from_file = run({"exitorder", path}, "");
    EXPECT_EQ(from_file.status, 1);
    EXPECT_EQ(from_file.err, path + ":" + message);
    // An explicit "-" and no file at all must behave alike: both read standard input, and both
    // name it "-" in the message.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"exitorder", "-"}, std::vector<std::string>{"exitorder"}}) {
        ProcessResult from_stdin = run(args, bad);
        EXPECT_EQ(from_stdin.status, 1);
        EXPECT_EQ(from_stdin.err, "-:" + message);
        EXPECT_EQ(from_stdin.out, "");
    }
    for (const std::string& program : program_names()) {
        ProcessResult good = run({program, std::string(EXAMPLES_DIR) + "/" + program + ".in"}, "");
        EXPECT_EQ(good.status, 0) << good.err;
        // Joining the two outputs checks in one comparison that both are empty: a valid input is
        // answered by the status alone.
        EXPECT_EQ(good.err + good.out, "");
    }
    ProcessResult good_stdin = run({"sweeptour"}, "1\n2 1\n7\n");
    EXPECT_EQ(good_stdin.status, 0) << good_stdin.err;
    EXPECT_EQ(good_stdin.err + good_stdin.out, "");
    std::filesystem::remove(path);
}


// The strict reading's message for input ("" when in the canonical form).
std::string strict_fault(const std::string& program, const std::string& input, const std::string& file) {
    // The last argument turns strict reading on. A reader is used up by one pass, so each call
    // makes its own.
    TokenReader in(input);
    return fault_text(find_problem(program)->validate_stream(in, file, true));
}

// Each departure from the canonical form alone, on inputs the programs read as intended: --strict names its
// first byte, its place and what is wanted there; without it the input is valid.
const std::vector<Invalid>& strict_rows() {
    // A wrong separator is placed at its first wrong byte: in "3  10" the first space is right and
    // the second, at column 3, is named. A badly written number is placed where the token starts.
    // White space after the case count carries no case number, while white space after a case's
    // last token belongs to that case, even when another case follows: the empty line between the
    // two sweeptour cases is reported in case 1.
    static const std::vector<Invalid> rows = {
        // exitorder, the canonical "1\n3 10 1\n1 -1\n4 2\n5 -3\n" with one thing changed
        {"exitorder", "1\r\n3 10 1\r\n1 -1\r\n4 2\r\n5 -3\r\n", "t.in:1:2: expected a line end, got a carriage return"},
        {"exitorder", "1\n3 10 1\n1 -1\n+4 2\n5 -3\n", "t.in:4:1: case 1: expected no + sign, got \"+4\""},
        {"exitorder", "1\n3 10 1\n01 -1\n4 2\n5 -3\n", "t.in:3:1: case 1: expected no leading zero, got \"01\""},
        {"exitorder", "1\n3 10 1\n1 -01\n4 2\n5 -3\n", "t.in:3:4: case 1: expected no leading zero, got \"-01\""},
        {"exitorder", "1\n3 10 1\n-0 -1\n4 2\n5 -3\n", "t.in:3:1: case 1: expected 0 without a sign, got \"-0\""},
        {"exitorder", "1\n3 10 1\n-00 -1\n4 2\n5 -3\n", "t.in:3:1: case 1: expected 0 without a sign, got \"-00\""},
        {"exitorder", "1\n3  10 1\n1 -1\n4 2\n5 -3\n", "t.in:2:3: case 1: expected a single space, got another space"},
        {"exitorder", "1\n3\t10 1\n1 -1\n4 2\n5 -3\n", "t.in:2:2: case 1: expected a single space, got a tab"},
        {"exitorder", "1\n3 10 1\n1 -1\n4 2\n5 -3", "t.in:5:5: case 1: expected a line end, got the end of input"},
        {"exitorder", "1\n\n3 10 1\n1 -1\n4 2\n5 -3\n", "t.in:2:1: expected a single line end, got an empty line"},
        {"exitorder", "1\n3 10 1\n1 -1\n\n4 2\n5 -3\n", "t.in:4:1: case 1: expected a single line end, got an empty line"},
        {"exitorder", "1\n3 10\n1\n1 -1\n4 2\n5 -3\n", "t.in:2:5: case 1: expected a single space, got a line end"},
        {"exitorder", "1\n3 10 1\n1 -1 4 2\n5 -3\n", "t.in:3:5: case 1: expected a line end, got a space"},
        {"exitorder", "1\n3 10 1 \n1 -1\n4 2\n5 -3\n", "t.in:2:7: case 1: expected a line end, got a space"},
        {"exitorder", "1\n3 10 1\n1 -1\n4 2\n5 -3 \n", "t.in:5:5: case 1: expected a line end, got a space"},
        {"exitorder", "1\n3 10 1\n 1 -1\n4 2\n5 -3\n", "t.in:3:1: case 1: expected no white space at the start of a line, got a space"},
        {"exitorder", " 1\n3 10 1\n1 -1\n4 2\n5 -3\n", "t.in:1:1: expected no white space before the case count, got a space"},
        {"exitorder", "1 3 10 1\n1 -1\n4 2\n5 -3\n", "t.in:1:2: expected a line end, got a space"},
        {"exitorder", "+1\n3 10 1\n1 -1\n4 2\n5 -3\n", "t.in:1:1: expected no + sign, got \"+1\""},
        {"exitorder", "1\n3 10 1\n1 -1\n4 2\n5 -3\n\n", "t.in:6:1: case 1: expected the end of input after the last line end, got an empty line"},
        {"exitorder", "1\n3 10 1\n1 -1\n4 2\n5 -3\n\t", "t.in:6:1: case 1: expected the end of input after the last line end, got a tab"},
        {"exitorder", "", "t.in:1:1: expected the case count, got the end of input"},
        {"exitorder", "\n", "t.in:1:1: expected no white space before the case count, got a line end"},
        // the first departure wins, wherever the later ones are
        {"exitorder", "1\n3 10 1\r\n01 -1\n4  2\n5 -3", "t.in:2:7: case 1: expected a line end, got a carriage return"},
        // linestrike: a rectangle, a line, the header
        {"linestrike", "1\n0 1 1\n0 0 4\n2 5\n3 1\n", "t.in:3:6: case 1: expected a single space, got a line end"},
        {"linestrike", "1\n0 0 2\n3 1 1 0\n", "t.in:3:4: case 1: expected a line end, got a space"},
        {"linestrike", "1\n0 0 1\n3\v1\n", "t.in:3:2: case 1: expected a single space, got a vertical tab"},
        {"linestrike", "2\n0 0 0\n+0 0 0\n", "t.in:3:1: case 2: expected no + sign, got \"+0\""},
        // sweeptour: the gaps share one line, and a single point has none (no empty line for them)
        {"sweeptour", "1\n3 2\n1\n10\n", "t.in:3:2: case 1: expected a single space, got a line end"},
        {"sweeptour", "1\n3 2 1 10\n", "t.in:2:4: case 1: expected a line end, got a space"},
        {"sweeptour", "1\n1 1\n\n", "t.in:3:1: case 1: expected the end of input after the last line end, got an empty line"},
        {"sweeptour", "2\n1 1\n\n2 1\n5\n", "t.in:3:1: case 1: expected a single line end, got an empty line"},
        {"sweeptour", "1\n3 2\n1\f10\n", "t.in:3:2: case 1: expected a single space, got a form feed"},
        {"sweeptour", "1\n2 1\n007\n", "t.in:3:1: case 1: expected no leading zero, got \"007\""},
    };
    return rows;
}

TEST(ValidateStrict, EachDepartureNamedWhereItStands) {
    // Each row is read both ways. The second reading shows that the layout is all that strict
    // reading objects to, since the values themselves are accepted.
    for (const Invalid& row : strict_rows()) {
        EXPECT_EQ(strict_fault(row.program, row.input, "t.in"), row.line) << row.program << " on:\n" << row.input;
        EXPECT_EQ(validate_input(row.program, row.input, "t.in"), "") << "valid without --strict:\n" << row.input;
    }
}

// Strict reading adds to the faults, it changes none: an invalid input gives the same line, also an early end.
TEST(ValidateStrict, FaultsOfTheInputStayAsTheyAre) {
    for (const Invalid& row : invalid_rows()) {
        // Rows in the canonical layout and the stated range up to their fault; the others depart before it.
        const std::string strict = strict_fault(row.program, row.input, "t.in");
        // Skips rows where strict reading stops for a reason of its own, either a departure from
        // the layout or a case count it refuses, such as 0. The remaining rows must give the same
        // message in both modes.
        if (strict.find(": expected ") != std::string::npos || strict.rfind("t.in:1:1: the case count = ", 0) == 0) continue;
        EXPECT_EQ(strict, row.line) << row.program << " on:\n" << row.input;
    }
    // Input that stops inside a case keeps the ordinary message, even where a separator is due
    // next, as after "3 10". An end of input counts as a departure from the layout only when every
    // field has been read and the final line end is missing.
    EXPECT_EQ(strict_fault("exitorder", "1\n3 10 1\n1 -1\n", "t.in"), "t.in:4:1: case 1: input ends inside item 2 of 3");
    EXPECT_EQ(strict_fault("exitorder", "1\n3 10", "t.in"), "t.in:2:5: case 1: input ends inside the case header N L K");
    EXPECT_EQ(strict_fault("exitorder", "1\n3 10 1\n1 -1\n4 2\n1 -3\n", "t.in"),
              "t.in:5:1: case 1: position of item 3 = 1 is shared with item 1");
}

// A judge's bounds on a whole input, as each statement states them (1 <= T <= 100000, and the sizes summed over the
// cases): --strict takes each at its bound and refuses one past it, at the field that passes it. Without --strict
// every row is valid: the programs read any count, and answer a count below 1 with nothing.
TEST(ValidateStrict, WholeInputWithinTheStatedBounds) {
    // Repeats a piece of text. The size is reserved first because some results are built from
    // 100000 pieces or more.
    auto times = [](const std::string& text, size_t n) {
        std::string out;
        out.reserve(text.size() * n);
        for (size_t i = 0; i < n; ++i) out += text;
        return out;
    };
    // An exitorder case of n items at positions 0 to n - 1, taking n + 1 lines. L is 1000000,
    // which leaves room for the 100000 items used below.
    auto items = [](int n) {
        std::string out = std::to_string(n) + " 1000000 1\n";
        for (int i = 0; i < n; ++i) out += std::to_string(i) + " -1\n";
        return out;
    };
    // A linestrike case of n + m + 1 lines: the header, n equal rectangles and m equal lines, as
    // repeats are allowed.
    auto rects = [&](int n, int m) { return "0 " + std::to_string(n) + " " + std::to_string(m) + "\n" + times("0 0 1 1 5\n", n) + times("0 1\n", m); };
    // All n - 1 gaps share one line, the last without a space after it. A single point has no gap
    // line at all, and the test for n > 1 also keeps n - 2 from going negative before it becomes
    // an unsigned count.
    auto points = [&](int n) { return std::to_string(n) + " 1\n" + (n > 1 ? times("0 ", n - 2) + "0\n" : ""); };
    auto at = [](size_t line, size_t column, const std::string& what) {
        return "t.in:" + std::to_string(line) + ":" + std::to_string(column) + ": " + what;
    };
    auto count_refused = [](const std::string& count) { return "t.in:1:1: the case count = " + count + " is outside 1..100000"; };
    // The large cases are built once, as each is used in more than one row.
    const std::string full_items = items(100000), full_rects = rects(100004, 0), full_lines = rects(0, 100004);
    const struct {
        const char* program;
        std::string input;
        std::string fault;  // "" where --strict takes it
    } rows[] = {
        {"exitorder", "0\n", count_refused("0")},
        {"exitorder", "-1\n", count_refused("-1")},
        {"linestrike", "-1\n", count_refused("-1")},
        {"sweeptour", "-2147483648\n", count_refused("-2147483648")},
        {"exitorder", "100000\n" + times(items(1), 100000), ""},
        {"exitorder", "100001\n" + times(items(1), 100001), count_refused("100001")},
        {"linestrike", "100000\n" + times(rects(0, 0), 100000), ""},
        {"linestrike", "100001\n" + times(rects(0, 0), 100001), count_refused("100001")},
        {"sweeptour", "100001\n" + times(points(1), 100001), count_refused("100001")},
        {"exitorder", "2\n" + full_items + full_items, ""},
        {"exitorder", "3\n" + full_items + full_items + items(1),
         at(1 + 2 * 100001 + 1, 1, "case 3: N = 1 takes the sum of N over the cases to 200001, above 200000")},
        {"linestrike", "2\n" + full_rects + full_rects, ""},
        {"linestrike", "3\n" + full_rects + full_rects + rects(1, 0),
         at(1 + 2 * 100005 + 1, 3, "case 3: n = 1 takes the sum of n over the cases to 200009, above 200008")},
        {"linestrike", "3\n" + full_lines + full_lines + rects(0, 2),
         at(1 + 2 * 100005 + 1, 5, "case 3: m = 2 takes the sum of m over the cases to 200010, above 200008")},
        {"sweeptour", "19231\n" + times(points(104), 19230) + points(80), ""},
        {"sweeptour", "19232\n" + times(points(104), 19230) + points(80) + points(1),
         at(1 + 2 * 19231 + 1, 1, "case 19232: n = 1 takes the sum of n over the cases to 2000001, above 2000000")},
    };
    for (const auto& row : rows) {
        // The inputs run to many thousands of lines, so a failure shows the program and the first
        // 40 characters.
        const std::string shown = std::string(row.program) + " " + row.input.substr(0, 40);
        EXPECT_EQ(strict_fault(row.program, row.input, "t.in"), row.fault) << shown;
        EXPECT_EQ(validate_input(row.program, row.input, "t.in"), "") << "valid without --strict: " << shown;
    }
}

// Each problem's input is stated once: README, docs/programs.md and the package statement give its form and
// its limits (from the limits headers, which the validators read) in the same words.
TEST(StatedInput, TheSameOnEveryPage) {
    // Turns line ends into spaces and squeezes runs of spaces to one, so "a\n  b" becomes "a b".
    // Without this a sentence would match only where every page breaks its lines at the same
    // words.
    auto flat = [](std::string text) {
        std::string out;
        for (char c : text) {
            if (c == '\n') c = ' ';
            if (c != ' ' || out.empty() || out.back() != ' ') out += c;
        }
        return out;
    };
    // Takes the examples directory to lie directly under the project root. Its path must not end
    // in a slash, because parent_path would then give back the examples directory itself.
    const std::filesystem::path root = std::filesystem::path(EXAMPLES_DIR).parent_path();
    // A page that cannot be read becomes an empty string and fails each search below, so it needs
    // no check of its own.
    const std::string readme = flat(read_file((root / "README.md").string()));
    const std::string programs = flat(read_file((root / "docs" / "programs.md").string()));
    auto n = [](auto v) { return std::to_string(v); };
    // The sentences are built from the constants, so changing a limit makes this test fail until
    // all three texts state the new number.
    const std::map<std::string, std::vector<std::string>> limits = {
        {"exitorder", {"1 ≤ T ≤ " + n(exitorder::MAX_CASES), "1 ≤ N ≤ " + n(exitorder::MAX_ITEMS) +
                       " and 1 ≤ K ≤ N, and the sum of N over all cases is at most " + n(exitorder::MAX_TOTAL_ITEMS)}},
        {"linestrike", {"1 ≤ T ≤ " + n(linestrike::MAX_CASES), "0 ≤ n ≤ " + n(linestrike::MAX_RECTS) + " and 0 ≤ m ≤ " +
                        n(linestrike::MAX_SHOTS) + ", and the sum of n over all cases is at most " +
                        n(linestrike::MAX_TOTAL_RECTS) + ", and so is the sum of m"}},
        {"sweeptour", {"1 ≤ T ≤ " + n(sweeptour::MAX_CASES), "1 ≤ n ≤ " + n(sweeptour::MAX_POINTS) +
                       " and 1 ≤ s ≤ n, and the sum of n over all cases is at most " + n(sweeptour::MAX_TOTAL_POINTS)}},
    };
    // The linestrike sentence prints one number for both sums, taken from the rectangles'
    // constant, so it holds only while the two constants are equal. If they part, the build stops
    // here and the sentence has to be split.
    static_assert(linestrike::MAX_TOTAL_RECTS == linestrike::MAX_TOTAL_SHOTS, "\"and so is the sum of m\"");
    const std::string form = "without a `+` sign or leading zeros; the integers of a line are separated by single "
                             "spaces, and every line ends with a line end";
    for (const std::string& program : program_names()) {
        SCOPED_TRACE(program);
        // Fatal, because the lookup with at() further down would throw for a program that has no
        // entry.
        ASSERT_TRUE(limits.count(program)) << "state " << program << "'s limits here";
        const std::string statement = flat(std::string(find_problem(program)->statement()));
        for (const std::string* page : {&readme, &programs, &statement}) {
            // The page is recognised by its address, so the loop can run over plain pointers and
            // still name the text that lacks the words.
            const char* name = page == &readme ? "README.md" : page == &programs ? "docs/programs.md" : "the statement";
            EXPECT_NE(page->find(form), std::string::npos) << name << " does not state the form";
            for (const std::string& limit : limits.at(program))
                EXPECT_NE(page->find(limit), std::string::npos) << name << " does not say: " << limit;
        }
    }
}

// What our generators, formatters and examples write is the canonical form, inside the stated limits; the max
// inputs of one kind of each problem hold as many cases as those allow.
TEST(ValidateStrict, CanonicalInputsPass) {
    for (const std::string& program : program_names()) {
        EXPECT_EQ(strict_fault(program, read_file(std::string(EXAMPLES_DIR) + "/" + program + ".in"), "t.in"), "");
        // The largest case count seen over all kinds and sizes of this program; it is reset for
        // each one so that no program is covered by another's inputs.
        size_t most_cases = 0;
        for (const std::string& kind : generator_kinds(program))
            for (SizeClass size : {SizeClass::small, SizeClass::medium, SizeClass::max})
                for (uint64_t test = 1; test <= (size == SizeClass::max ? 1u : 4u); ++test) {
                    const std::string input = generate_input(program, kind, size, 7, test);
                    EXPECT_EQ(strict_fault(program, input, "t.in"), "") << program << " " << kind << " " << test;
                    // The conversion reads the leading integer and stops at the line end after it,
                    // which yields the case count without parsing the input.
                    most_cases = std::max<size_t>(most_cases, std::stoul(input));
                }
        // 100000 is the highest count strict reading takes, so at least one kind must reach it
        // exactly; a higher count would already have failed the check above.
        EXPECT_EQ(most_cases, 100000u) << program;
    }
    // Two forms written out by hand: a single point followed directly by the next case, with no
    // line for its gaps, and a negative value in the integer that linestrike skips.
    EXPECT_EQ(strict_fault("sweeptour", "2\n1 1\n2 1\n0\n", "t.in"), "");
    EXPECT_EQ(strict_fault("linestrike", "1\n-7 0 0\n", "t.in"), "");
}

// The input written to a file and read in blocks of every small size (so tokens and white space are cut at
// every place) gives what the text in memory gives: the same fault, or the same cases.
TEST(ValidateStream, BlocksOfAnySizeReadAsMemoryDoes) {
    const std::string path = make_temp_file("validate_stream");
    // Rewrites the one temporary file for each call, emptying it first so that nothing of a longer
    // earlier row remains. The message is turned into a string before the descriptor is closed.
    auto through_file = [&](const std::string& program, const std::string& input, bool strict, size_t block) {
        {
            std::ofstream f(path, std::ios::binary | std::ios::trunc);
            f << input;
        }
        const int fd = open(path.c_str(), O_RDONLY);
        TokenReader in(fd, block);
        const std::string fault = fault_text(find_problem(program)->validate_stream(in, "t.in", strict));
        close(fd);
        return fault;
    };
    // Both tables are run in both modes. A block of 1 byte puts a cut between any two bytes, the
    // sizes 2, 3 and 7 shift the cuts about, and 65536 holds any of these rows whole.
    for (const std::vector<Invalid>* table : {&invalid_rows(), &strict_rows()})
        for (const Invalid& row : *table)
            for (bool strict : {false, true})
                for (size_t block : {1, 2, 3, 7, 65536}) {
                    // A fresh reader for each comparison, since the previous one has already been
                    // read to its fault or its end.
                    TokenReader memory(row.input);
                    EXPECT_EQ(through_file(row.program, row.input, strict, block),
                              fault_text(find_problem(row.program)->validate_stream(memory, "t.in", strict)))
                        << "block " << block << (strict ? " strict" : "") << " on:\n" << row.input;
                }
    // A case read across many blocks comes back whole.
    const std::string input = generate_input("exitorder", "spread", SizeClass::medium, 3, 1);
    std::vector<ExitorderCase> whole;
    ASSERT_EQ(fault_text(exitorder_validate(input, "t.in", &whole)), "");
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << input;
    }
    const int fd = open(path.c_str(), O_RDONLY);
    // Blocks of 5 bytes are shorter than many lines, so the cases have to be put together from
    // several reads.
    TokenReader in(fd, 5);
    KeptCases<ExitorderCase> kept;
    EXPECT_EQ(fault_text(validate_cases(in, "t.in", true, &kept)), "");
    close(fd);
    EXPECT_TRUE(kept.cases == whole);
    // The count of cases read is kept apart from the cases held, so both are compared with the
    // result from memory.
    EXPECT_EQ(kept.read, static_cast<int64_t>(whole.size()));
    std::filesystem::remove(path);
}

// Keeping one case: the others are checked but not held, the numbering and the refusals are the whole input's.
TEST(ValidateStream, ParseCaseKeepsThatCaseAlone) {
    for (const std::string& program : program_names()) {
        SCOPED_TRACE(program);
        const Problem& p = *find_problem(program);
        const std::string input = generate_input(program, generator_kinds(program).front(), SizeClass::small, 12, 2);
        Problem::Parsed all = p.parse(input, "t.in");
        ASSERT_NE(all.input, nullptr);
        const size_t count = all.input->size().cases;
        // With fewer than two cases there would be nothing to leave out, and the test would not
        // show that the others are dropped.
        ASSERT_GE(count, 2u) << input;
        // Runs one past the last case on purpose. Asking for a case that does not exist is no
        // fault: the result holds no cases, and explaining it must give the same status and error
        // as the full input does.
        for (size_t c = 1; c <= count + 1; ++c) {
            TokenReader in(input);
            Problem::Parsed one = p.parse_case(in, "t.in", c);
            ASSERT_NE(one.input, nullptr);
            // The same number c goes to both, although the second input holds a single case, so
            // the kept case has to answer to its original number.
            const Explanation want = all.input->explain(c, false, nullptr);
            const Explanation got = one.input->explain(c, false, nullptr);
            EXPECT_EQ(got.status, want.status) << c;
            EXPECT_EQ(got.error, want.error) << c;
            EXPECT_EQ(got.trace, want.trace) << c;
            EXPECT_EQ(one.input->size().cases, c <= count ? 1u : 0u);
            if (c <= count) {
                // The kept case is first in its own list and at c - 1 in the full one, as cases
                // are numbered from 1.
                EXPECT_EQ(one.input->answer_lines().front(), all.input->answer_lines()[c - 1]);
            }
        }
        TokenReader bad("2\n1 x\n");
        EXPECT_EQ(fault_text(p.parse_case(bad, "t.in", 1).fault), fault_text(p.validate("2\n1 x\n", "t.in")));
    }
}

// With no input given the tool finds standard input empty at once, so a call that names its files
// does not wait for data.
ProcessResult run_tool(const char* tool, std::vector<std::string> args, const std::string& input = "") {
    ProcessOptions options;
    options.args = std::move(args);
    options.timeout_seconds = 20;  // far past what a stream needs; a tool that reads everything never ends
    return run_process(tool, input, options);
}

// Endless inputs are refused at their first fault: an endless token, an endless run of zero bytes. A tool that
// held the input, or the token, whole would run into the time-out or out of memory.
TEST(ValidateStream, EndlessInputsRefusedAtTheirFirstFault) {
    // The message shows the first 24 bytes of the token, each zero byte written out as the four
    // characters \x00, and then "..." for the part left out.
    const std::string zeros = "/dev/zero:1:1: not a decimal integer in the case count: \"" +
                              [] { std::string s; for (int i = 0; i < 24; ++i) s += "\\x00"; return s; }() + "...\"\n";
    for (const char* tool : {VALIDATE_BIN, EXPLAIN_BIN}) {
        ProcessResult r = run_tool(tool, {"exitorder", "/dev/zero"});
        // Checked apart from the status, so that a tool that hangs is reported as such and not
        // merely as a wrong exit code.
        EXPECT_NE(r.end, RunEnd::timed_out) << tool;
        EXPECT_EQ(r.status, 1) << tool << ": " << r.err;
        EXPECT_EQ(r.err, zeros) << tool;
        ProcessOptions sh;
        // Sends a correct count and header, followed by one item whose first token has no end: tr
        // turns the zero bytes into the digit 1. A pipeline's status is that of its last command,
        // so the shell returns the tool's own status, and tr ends once nobody reads from it.
        sh.args = {"-c", std::string("{ printf '1\\n1 1 1\\n'; exec tr '\\0' 1 < /dev/zero; } | exec ") + tool + " exitorder"};
        sh.timeout_seconds = 20;
        ProcessResult endless = run_process("/bin/sh", "", sh);
        EXPECT_NE(endless.end, RunEnd::timed_out) << tool;
        EXPECT_EQ(endless.status, 1) << tool << ": " << endless.err;
        // The count and the header take the first two lines, so the endless token starts at 3:1.
        // It is refused for passing 64 characters, long before its value could matter.
        EXPECT_EQ(endless.err, "-:3:1: case 1: position of item 1 = 111111111111111111111111... is longer than 64 characters\n")
            << tool;
    }
}

// Many files: one line per invalid or unreadable one, in the order given, nothing for the valid ones; the
// status is the worst.
TEST(ValidateTool, ManyFilesOneLineEach) {
    const std::filesystem::path dir = make_temp_file("validate_many");
    // The temporary name comes with a file already made under it, which has to go before a
    // directory can take the same name.
    std::filesystem::remove(dir);
    std::filesystem::create_directories(dir);
    // Writes one file and returns its full path, the form in which the tool repeats it in
    // messages. The stream closes on return, so the file is complete before a tool runs.
    auto put = [&](const std::string& name, const std::string& text) {
        std::ofstream f(dir / name, std::ios::binary);
        f << text;
        return (dir / name).string();
    };
    const std::string good = put("good.in", "1\n3 10 1\n1 -1\n4 2\n5 -3\n");
    const std::string loose = put("loose.in", "1\n3 10 1\n1 -1\n4 2\n5  -3\n");
    const std::string bad = put("bad.in", "1\n2 10 1\n3 -1\n3 4\n");
    const std::string missing = (dir / "missing.in").string();
    // The faulty file is given twice and must be reported twice, on either side of the missing
    // one. This shows that an unreadable file does not stop the run and that the lines keep the
    // order of the arguments.
    ProcessResult r = run_tool(VALIDATE_BIN, {"exitorder", good, bad, loose, missing, good, bad});
    const std::string bad_line = bad + ":4:1: case 1: position of item 2 = 3 is shared with item 1\n";
    // An unreadable file gives 2 and an invalid one gives 1, and the higher of them becomes the
    // status of the run.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, bad_line + "validate: cannot open " + missing + ": No such file or directory\n" + bad_line);
    ProcessResult invalid = run_tool(VALIDATE_BIN, {"exitorder", good, bad, loose});
    EXPECT_EQ(invalid.status, 1);
    EXPECT_EQ(invalid.err, bad_line);
    ProcessResult strict = run_tool(VALIDATE_BIN, {"--strict", "exitorder", good, bad, loose});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.err, bad_line + loose + ":5:3: case 1: expected a single space, got another space\n");
    // The option is accepted after the program name as well as before it, and naming the same
    // valid file twice adds no output.
    ProcessResult valid = run_tool(VALIDATE_BIN, {"exitorder", "--strict", good, good});
    EXPECT_EQ(valid.status, 0) << valid.err;
    EXPECT_EQ(valid.err + valid.out, "");
    ProcessResult from_stdin = run_tool(VALIDATE_BIN, {"exitorder", good, "-"}, "1\r\n1 1 1\r\n0 1\r\n");
    EXPECT_EQ(from_stdin.status, 0) << from_stdin.err;
    ProcessResult strict_stdin = run_tool(VALIDATE_BIN, {"exitorder", "--strict"}, "1\r\n1 1 1\r\n0 1\r\n");
    EXPECT_EQ(strict_stdin.status, 1);
    EXPECT_EQ(strict_stdin.err, "-:1:2: expected a line end, got a carriage return\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
