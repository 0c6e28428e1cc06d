// Judging one run of a solution: how it ended and whether its answers are ours, token by token and exactly
// (`06`, `+6` and `-0` are not `6` and `0`), white space aside.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"

namespace kit {

// What separates answer tokens: the C locale's white space, whatever the user's locale.
inline bool is_answer_space(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

struct Limits {
    double timeout_seconds = 2;
    unsigned long memory_bytes = 0;  // address-space limit; 0: none
    size_t output_cap = 64ul << 20;
    bool strict_output = false;  // right answers laid out otherwise than strict_layout wants are wrong
};

enum class VerdictKind { ok, wrong_answer, crash, time_out, memory_limit, output_limit };

// "ok", "wrong answer", "crash", "time-out", "memory limit", "output limit".
const char* verdict_name(VerdictKind kind);

struct Verdict {
    VerdictKind kind = VerdictKind::ok;
    std::string detail;  // the first differing token, or how it ended and the telling line of its standard error
    // Index (0-based) of the first answer token that is not ours, SIZE_MAX when every token is; a token past
    // our last one counts too.
    size_t first_wrong_token = SIZE_MAX;
    bool ok() const { return kind == VerdictKind::ok; }
    std::string name() const { return verdict_name(kind); }
};

// Runs command (its first word the program, looked up on PATH without a '/') on input under limits. With
// input_file, the solution reads that file itself and input is not used (no copy through a pipe).
ProcessResult run_solution(const std::vector<std::string>& command, const std::string& input, const Limits& limits,
                           const std::string& input_file = "");

struct OutputCheck;
class ExpectedAnswers;

// run_solution with its standard output given to `out` as it is read, none of it kept.
ProcessResult run_solution(const std::vector<std::string>& command, const std::string& input, const Limits& limits,
                           OutputSink& out, const std::string& input_file = "");

// run_solution with its output judged as it is read (answer_stream.h), against expected read as far as needed:
// run.out keeps only the output's first head_bytes (0: head_for(expected)), check what the verdict and a report
// need. Its memory is bounded whatever the solution writes.
ProcessResult run_solution(const std::vector<std::string>& command, const std::string& input, const Limits& limits,
                           ExpectedAnswers& expected, OutputCheck& check, const std::string& input_file = "",
                           size_t head_bytes = 0);

// Classifies how the run ended, then compares its output with expected token by token. Linear in the two
// outputs. A failed run is a memory limit only under a limit and with a failed allocation's own words on
// standard error (see failed_allocation), until confirm_memory_limit says otherwise.
Verdict judge(const ProcessResult& run, const std::string& expected, const Limits& limits);
// The same for a run whose output was checked as it came.
Verdict judge(const ProcessResult& run, const OutputCheck& check, const Limits& limits);

// A memory limit that judge gave to `run` of input, confirmed by one more run without the limit (at most three
// times as long as the failing run, one such run at a time): when that fails with the same words too, the
// fault is not the limit's and the verdict becomes a crash. Any other verdict comes back as it is.
Verdict confirm_memory_limit(const std::vector<std::string>& command, const std::string& input, const Limits& limits,
                             const ProcessResult& run, Verdict v, const std::string& input_file = "");

// run_solution, judge and confirm_memory_limit: the verdict of one run, `run` the first of them; with `check`,
// its output checked as it came against expected.
Verdict run_and_judge(const std::vector<std::string>& command, const std::string& input, const std::string& expected,
                      const Limits& limits, ProcessResult& run, const std::string& input_file = "");
Verdict run_and_judge(const std::vector<std::string>& command, const std::string& input, ExpectedAnswers& expected,
                      const Limits& limits, ProcessResult& run, OutputCheck& check, const std::string& input_file = "",
                      size_t head_bytes = 0);

// A C++ source runs in two builds: the plain one, judged and timed, and where that passed, one with the address
// and undefined-behaviour sanitizers, which finds what a right answer hid. The sanitized run's limits: five times
// the time, and no address-space limit (the sanitizers reserve terabytes of it).
Limits sanitized_limits(const Limits& plain);
// The sanitized build's verdict on an input the plain build passed: a crash or a wrong answer is a failure, its
// detail "in the sanitized build: ..."; a time-out is none (that build is only slower), nor a stack overflow (its
// frames are larger, and the plain build's stack held).
Verdict sanitized_verdict(const ProcessResult& run, const OutputCheck& check, const Limits& sanitized);
// A plain build's crash that tells nothing of itself: ended by SIGSEGV or SIGBUS, nothing on standard error.
// The sanitized build's run of the same input is then worth one start, for the line it quotes.
bool bare_crash(const ProcessResult& run);
// v's detail with the telling line of the sanitized build's run of the same input, when it has one:
// "SIGSEGV; in the sanitized build: SUMMARY: AddressSanitizer: stack-overflow x.cpp:21 in insert(int)".
void add_sanitized_cause(Verdict& v, const ProcessResult& sanitized);

// Whether standard error shows an allocation that failed: `std::bad_alloc`, `Cannot allocate memory`, and
// the like of a few other runtimes. An assertion or a message that merely says "memory" is not one.
bool failed_allocation(const std::string& err);

// Where one text's token lies: bytes [offset, offset + length), on a 1-based line.
struct TokenPlace {
    size_t offset = 0;
    size_t length = 0;
    size_t line = 0;
};

struct Difference {
    size_t token = SIZE_MAX;  // index of the first token that differs; SIZE_MAX: none
    std::string text;         // "line 3: expected -3, got 2", or "" when the token lists are equal
    // That token in each text. A text that ended there has length 0, its offset at its end, and the other
    // text's line. All zero when none differs.
    TokenPlace expected, got;
};

// The first difference of got from expected, token by token, white space as the formatted reads skip it (a NUL
// is part of a token). Linear in the two texts; keeps nothing of them.
Difference compare_answers(std::string_view expected, std::string_view got);
std::string first_difference(std::string_view expected, std::string_view got);

// Whether got is laid out as one answer a line, each line ended by a single '\n' and nothing else (no blank
// line, no space, no carriage return, nothing before the first answer or after the last line end): "" when it
// is, else where it departs, "line 1: expected a line end after the first answer, got a space". Reads the
// tokens as compare_answers does; linear in got.
std::string strict_layout(std::string_view got);

// A byte where strict_layout wanted another, in its words ("a space", "byte \x0b"); -1 is the end of output.
std::string layout_byte_name(int c);

// Tokens first..first + count - 1 of a text (as many as it holds), as compare_answers reads them; a token that
// runs to the end of a text that is cut (not whole) is left out. Views into out; keeps only those.
std::vector<std::string_view> answer_tokens(std::string_view out, size_t first, size_t count, bool whole = true);

// The answer tokens of a text, as compare_answers reads them. Views into out.
std::vector<std::string_view> answer_tokens(std::string_view out);

// The answer tokens of a solution's output, each shown as shown_token shows it.
std::vector<std::string> shown_tokens(const std::string& out);

// A token of a solution's output fit for a report: printable ASCII as it is, other bytes as \xNN (as validate
// shows them), cut after 40 bytes with "...".
std::string shown_token(std::string_view token);

// The last line of standard error that is not blank, shown as shown_token shows bytes and cut after 200; "" when
// there is none.
std::string last_line(std::string_view err);

// The line of standard error that tells most of why a run failed, shown as last_line shows it: the first
// sanitizer's `FILE:LINE:COL: runtime error: ...`, else the first sanitizer's `SUMMARY: ...` (which names the
// place), else an assertion's line, else `terminate called after throwing ...` with its `what():` joined on,
// else the last line. Linear in err.
std::string telling_line(std::string_view err);

}  // namespace kit
