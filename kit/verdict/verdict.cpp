/*
 * Runs a solution under limits and turns how the run ended and what it wrote into one verdict with
 * a line of detail. Output is judged in one of two ways: kept and compared after the run, or fed
 * to an AnswerStream while the program runs. Both end in the same ranking, where a failed run
 * outranks a wrong answer and a wrong answer outranks a layout fault. An apparent memory limit is
 * then checked by a second run without that limit. The comparison, the layout check and the token
 * lists step through text with one tokenizer, so they agree on what an answer is.
 */
#include "verdict.h"

#include <csignal>
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "answer_stream.h"

namespace kit {

namespace {

// The answer token at or after s[at]: its bytes and line (1-based), `line` counting the line ends skipped
// before it. Empty at the end of s, at s.size().
struct AnswerToken {
    size_t offset;
    size_t length;
    size_t line;
};

AnswerToken next_token(std::string_view s, size_t at, size_t& line) {
    while (at < s.size() && is_answer_space(static_cast<unsigned char>(s[at]))) line += s[at++] == '\n';
    size_t end = at;
    while (end < s.size() && !is_answer_space(static_cast<unsigned char>(s[end]))) ++end;
    return {at, end - at, line};
}

// cut counts bytes of s, not characters written: an escaped byte takes four. The backslash is
// escaped too, so that one in the result can only begin an escape; the bytes a, backslash, line
// end come out as a\x5c\x0a.
std::string shown(std::string_view s, size_t cut) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < s.size() && i < cut; ++i) {
        // Unsigned, so that c >> 4 stays within 0..15 for bytes from 0x80 up; a negative char
        // would index outside hex.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (s.size() > cut) out += "...";
    return out;
}

// %g drops trailing zeros and keeps six significant digits: 268435456 gives 256, 1572864 gives
// 1.5.
std::string megabytes(unsigned long bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(bytes) / (1 << 20));
    return text;
}

std::string how_it_ended(const ProcessResult& run) {
    std::string ended = run.signal != 0 ? signal_name(run.signal) : "exit status " + std::to_string(run.status);
    const std::string said = telling_line(run.err);
    return said.empty() ? ended : ended + ": " + said;
}

// at may be s.size(), which is named as the end of the output.
std::string byte_name(std::string_view s, size_t at) {
    return layout_byte_name(at < s.size() ? static_cast<unsigned char>(s[at]) : -1);
}

// Does not look at run.end, so judged sorts out runs that did not start, timed out or were capped
// before it asks this.
bool failed(const ProcessResult& run) {
    return run.signal != 0 || run.status != 0;
}

}  // namespace

// c is a byte's unsigned value, or -1 for the end; a plain signed char would make byte 0xff look
// like the end. Bytes without a name of their own go through shown: x gives "byte x", 0 gives
// "byte \x00".
std::string layout_byte_name(int c) {
    switch (c) {
    case -1: return "end of output";
    case ' ': return "a space";
    case '\t': return "a tab";
    case '\r': return "a carriage return";
    case '\n': return "a line end";
    default: {
        const char byte = static_cast<char>(c);
        return "byte " + shown(std::string_view(&byte, 1), 1);
    }
    }
}

const char* verdict_name(VerdictKind kind) {
    switch (kind) {
    case VerdictKind::ok: return "ok";
    case VerdictKind::wrong_answer: return "wrong answer";
    case VerdictKind::crash: return "crash";
    case VerdictKind::time_out: return "time-out";
    case VerdictKind::memory_limit: return "memory limit";
    case VerdictKind::output_limit: return "output limit";
    }
    return "?";
}

std::string shown_token(std::string_view token) {
    return shown(token, 40);
}

// Walks back a line at a time, end being one past the line looked at, until one is not blank. In
// "a\nb\n" the first step finds nothing after the last line end and moves end from 4 to 3; the
// second finds b.
std::string last_line(std::string_view err) {
    size_t end = err.size();
    while (end > 0) {
        size_t begin = err.rfind('\n', end - 1);
        begin = begin == std::string_view::npos ? 0 : begin + 1;
        std::string_view line = err.substr(begin, end - begin);
        while (!line.empty() && is_answer_space(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
        while (!line.empty() && is_answer_space(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
        if (!line.empty()) return shown(line, 200);
        // Steps over the line end before this line, so end shrinks on each pass and the loop
        // stops.
        end = begin == 0 ? 0 : begin - 1;
    }
    return "";
}

namespace {

// err's lines, each without the white space around it; blank ones left out.
std::vector<std::string_view> trimmed_lines(std::string_view err) {
    // Views into err, which must outlive them.
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < err.size();) {
        size_t end = err.find('\n', at);
        if (end == std::string_view::npos) end = err.size();
        std::string_view line = err.substr(at, end - at);
        while (!line.empty() && is_answer_space(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
        while (!line.empty() && is_answer_space(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
        if (!line.empty()) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

bool has(std::string_view line, std::string_view words) {
    return line.find(words) != std::string_view::npos;
}

}  // namespace

std::string telling_line(std::string_view err) {
    const std::vector<std::string_view> lines = trimmed_lines(err);
    // The first report of each kind is the cause; what follows it is often its consequence. In order of how
    // much a line tells: where undefined behaviour happened, a sanitizer's summary with its place, a failed
    // assertion, an exception that ended the program (with what it said).
    const auto first = [&](auto telling) -> const std::string_view* {
        const auto it = std::find_if(lines.begin(), lines.end(), telling);
        return it == lines.end() ? nullptr : &*it;
    };
    if (const auto* l = first([](std::string_view x) { return has(x, ": runtime error: "); })) return shown(*l, 200);
    if (const auto* l = first([](std::string_view x) { return x.rfind("SUMMARY: ", 0) == 0 && has(x, "Sanitizer"); }))
        return shown(*l, 200);
    if (const auto* l = first([](std::string_view x) { return has(x, "Assertion") && has(x, "failed"); }))
        return shown(*l, 200);
    // rfind from 0 tests for a prefix. It also finds lines that were indented, because
    // trimmed_lines took the indent off.
    if (const auto* l = first([](std::string_view x) { return x.rfind("terminate called ", 0) == 0; })) {
        std::string line(*l);
        // l points into lines, so its distance from the start is its index. The next line that is
        // not blank may carry the message: "terminate called ... 'E'" followed by "  what():  bad"
        // becomes "terminate called ... 'E': bad".
        const size_t next = static_cast<size_t>(l - lines.data()) + 1;
        if (next < lines.size() && lines[next].rfind("what():", 0) == 0) {
            std::string_view what = lines[next].substr(7);
            while (!what.empty() && is_answer_space(static_cast<unsigned char>(what.front()))) what.remove_prefix(1);
            line += ": " + std::string(what);
        }
        return shown(line, 200);
    }
    // No known kind of report: the last line that is not blank, or "" when there is none.
    // bare_crash relies on "" meaning that nothing was said.
    return lines.empty() ? "" : shown(lines.back(), 200);
}

// The tokens are views into out. The line count is kept only because next_token needs one.
std::vector<std::string_view> answer_tokens(std::string_view out) {
    std::vector<std::string_view> tokens;
    size_t line = 1;
    for (AnswerToken t = next_token(out, 0, line); t.length > 0; t = next_token(out, t.offset + t.length, line))
        tokens.push_back(out.substr(t.offset, t.length));
    return tokens;
}

std::vector<std::string> shown_tokens(const std::string& out) {
    std::vector<std::string> tokens;
    for (std::string_view t : answer_tokens(out)) tokens.push_back(shown_token(t));
    return tokens;
}

// Tokens first to first + count - 1, counted from 0. When out is only the head of an output, a
// token that touches its end may have been cut and is left out: of "1 2 34" with first 1, count 2
// and whole false, only "2" is returned.
std::vector<std::string_view> answer_tokens(std::string_view out, size_t first, size_t count, bool whole) {
    std::vector<std::string_view> tokens;
    size_t line = 1, i = 0;
    for (AnswerToken t = next_token(out, 0, line); t.length > 0 && i < first + count;
         t = next_token(out, t.offset + t.length, line), ++i)
        if (i >= first && (whole || t.offset + t.length < out.size())) tokens.push_back(out.substr(t.offset, t.length));
    return tokens;
}

// Looks at the text alone, so callers also require that the run failed: a program may print one of
// these and carry on.
bool failed_allocation(const std::string& err) {
    // C++, C's strerror(ENOMEM), Python, Java, Go.
    for (const char* words :
         {"std::bad_alloc", "Cannot allocate memory", "MemoryError", "OutOfMemoryError", "runtime: out of memory"})
        if (err.find(words) != std::string::npos) return true;
    return false;
}

namespace {

// A solution's run under limits; with out, its output goes there.
ProcessResult run_under(const std::vector<std::string>& command, const std::string& input, const Limits& limits,
                        const std::string& input_file, OutputSink* out) {
    ProcessOptions options;
    options.stdin_path = input_file;
    // command must hold at least the program itself; both begin() + 1 and front() below depend on
    // it.
    options.args.assign(command.begin() + 1, command.end());
    options.timeout_seconds = limits.timeout_seconds;
    options.address_limit = limits.memory_bytes;
    options.output_cap = limits.output_cap;
    options.out_sink = out;
    return run_process(command.front(), input, options);
}

}  // namespace

ProcessResult run_solution(const std::vector<std::string>& command, const std::string& input, const Limits& limits,
                           const std::string& input_file) {
    return run_under(command, input, limits, input_file, nullptr);
}

Difference compare_answers(std::string_view expected, std::string_view got) {
    size_t want_line = 1, have_line = 1, want_at = 0, have_at = 0;
    for (size_t i = 0;; ++i) {
        const AnswerToken want = next_token(expected, want_at, want_line);
        const AnswerToken have = next_token(got, have_at, have_line);
        const std::string_view want_text = expected.substr(want.offset, want.length);
        const std::string_view have_text = got.substr(have.offset, have.length);
        if (want_text == have_text) {
            // Equal and empty means that neither text has a token left. judged reads a token of
            // SIZE_MAX as no difference.
            if (want.length == 0) return {};  // both ended together
            want_at = want.offset + want.length;
            have_at = have.offset + have.length;
            continue;
        }
        // A text that ended is placed on the other's line: that is where a reader looks for what is missing.
        Difference d{i, "", {want.offset, want.length, want.length == 0 ? have.line : want.line},
                     {have.offset, have.length, have.length == 0 ? want.line : have.line}};
        if (have.length == 0) {
            d.text = "line " + std::to_string(want.line) + ": expected " + std::string(want_text) + ", got end of output";
        } else if (want.length == 0) {
            // The lines holding what it wrote past our last answer.
            size_t lines = 0, last = 0, line = have.line;
            for (AnswerToken t = have; t.length > 0; t = next_token(got, t.offset + t.length, line))
                if (t.line != last) {
                    ++lines;
                    last = t.line;
                }
            d.text = "line " + std::to_string(have.line) + ": expected end of output, got " + shown_token(have_text) +
                     " (" + std::to_string(lines) + (lines == 1 ? " line" : " lines") + " more than expected)";
        } else {
            d.text = "line " + std::to_string(want.line) + ": expected " + std::string(want_text) + ", got " +
                     shown_token(have_text);
        }
        return d;
    }
}

std::string first_difference(std::string_view expected, std::string_view got) {
    return compare_answers(expected, got).text;
}

std::string strict_layout(std::string_view got) {
    size_t line = 1, at = 0;
    for (size_t answer = 1;; ++answer) {
        const size_t line_start = at;
        size_t skipped = line;
        // next_token counts the line ends it skips into this copy, so that line still names the
        // line where the fault begins.
        const AnswerToken t = next_token(got, at, skipped);
        // Nothing is left after the last line end. White space left over gets past this test and
        // is reported just below.
        if (t.length == 0 && t.offset == got.size() && line_start == got.size()) return "";
        if (t.offset != line_start)
            return "line " + std::to_string(line) + ": expected " + (t.length == 0 ? "end of output" : "an answer") +
                   " at the start of the line, got " + byte_name(got, line_start);
        const size_t end = t.offset + t.length;
        if (end >= got.size() || got[end] != '\n')
            return "line " + std::to_string(line) + ": expected a line end after " +
                   (answer == 1 ? std::string("the first answer") : "answer " + std::to_string(answer)) + ", got " +
                   byte_name(got, end);
        at = end + 1;
        ++line;
    }
}

namespace {

// How the run ended, then its answers: d their first difference from ours, layout (when strict) their layout's.
template <class Layout>
Verdict judged(const ProcessResult& run, const Difference& d, Layout layout, const Limits& limits) {
    Verdict v;
    if (run.end == RunEnd::not_started) {
        v = {VerdictKind::crash, "could not start: " + run.start_error};
    } else if (run.end == RunEnd::timed_out) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", limits.timeout_seconds);
        v = {VerdictKind::time_out, std::string("still running after ") + seconds + " s"};
    } else if (run.end == RunEnd::output_capped) {
        v = {VerdictKind::output_limit, "more than " + std::to_string(limits.output_cap >> 20) + " MiB of output"};
    } else if (failed(run) && limits.memory_bytes != 0 && failed_allocation(run.err)) {
        v = {VerdictKind::memory_limit, how_it_ended(run) + " (under a limit of " + megabytes(limits.memory_bytes) + " MB)"};
    } else if (failed(run)) {
        v = {VerdictKind::crash, how_it_ended(run)};
    }
    // Set before the early return, so that a failed run also tells which answer was the first to
    // differ.
    v.first_wrong_token = d.token;
    if (v.kind != VerdictKind::ok) return v;
    if (d.token != SIZE_MAX) return {VerdictKind::wrong_answer, d.text, d.token};
    // layout is called only once the answers agree, so a wrong answer is reported before its
    // layout and the pass over the output is made only when it counts.
    if (limits.strict_output)
        if (std::string fault = layout(); !fault.empty()) return {VerdictKind::wrong_answer, fault, SIZE_MAX};
    // Right answers, but what it started went on after it: stress ended it, and a judge would not wait.
    if (run.ended_leftovers)
        return {VerdictKind::crash, "exit status 0, but processes it started were still running (ended with the run)",
                SIZE_MAX};
    return v;
}

}  // namespace

Verdict judge(const ProcessResult& run, const std::string& expected, const Limits& limits) {
    return judged(run, compare_answers(expected, run.out), [&] { return strict_layout(run.out); }, limits);
}

// run.out may hold only the head of the output here, so the difference and the layout are taken
// from the check, which saw all of it.
Verdict judge(const ProcessResult& run, const OutputCheck& check, const Limits& limits) {
    return judged(run, check.difference, [&] { return check.layout; }, limits);
}

ProcessResult run_solution(const std::vector<std::string>& command, const std::string& input, const Limits& limits,
                           OutputSink& out, const std::string& input_file) {
    return run_under(command, input, limits, input_file, &out);
}

ProcessResult run_solution(const std::vector<std::string>& command, const std::string& input, const Limits& limits,
                           ExpectedAnswers& expected, OutputCheck& check, const std::string& input_file,
                           size_t head_bytes) {
    // A head_bytes of 0 leaves the size to head_for. expected is used up as output arrives and
    // cannot be rewound, so each run needs one that stands at its start.
    AnswerStream stream(expected, limits.strict_output, head_bytes ? head_bytes : head_for(expected));
    ProcessResult run = run_solution(command, input, limits, stream, input_file);
    // Must come after the run: only then is it known that no more output follows, and so whether
    // answers are missing. It also puts the kept head into run.out.
    check = stream.finish(run.out);
    return run;
}

// Tells a program that the limit stopped from one that fails to allocate anyway. If a second run
// without the limit also fails with an allocation error, the verdict becomes a crash; otherwise it
// stays a memory limit.
Verdict confirm_memory_limit(const std::vector<std::string>& command, const std::string& input, const Limits& limits,
                             const ProcessResult& run, Verdict v, const std::string& input_file) {
    if (v.kind != VerdictKind::memory_limit || run.end == RunEnd::stopped) return v;
    // Without the limit, a program that runs on until the time-out may take all the memory it can: the run is
    // kept short, and only one runs at a time.
    static std::mutex one_at_a_time;
    std::lock_guard<std::mutex> guard(one_at_a_time);
    Limits unlimited = limits;
    unlimited.memory_bytes = 0;
    // Three times the first run's time, but at least 0.25 s and at most the usual limit. With a
    // limit of 2 s, a first run of 0.5 s allows 1.5 s, one of 0.01 s allows 0.25 s, and one of 1 s
    // allows 2 s.
    unlimited.timeout_seconds = std::min(limits.timeout_seconds, std::max(0.25, 3 * run.wall_seconds));
    // Only how it ends matters: its output is dropped as it comes.
    DroppedOutput dropped;
    const ProcessResult again = run_solution(command, input, unlimited, dropped, input_file);
    if (again.end == RunEnd::stopped || !(failed(again) && failed_allocation(again.err))) return v;
    v.kind = VerdictKind::crash;
    // The detail describes the first run, the one the caller holds in run; the second only decides
    // the kind.
    v.detail = how_it_ended(run) + " (the same without a memory limit)";
    return v;
}

Verdict run_and_judge(const std::vector<std::string>& command, const std::string& input, const std::string& expected,
                      const Limits& limits, ProcessResult& run, const std::string& input_file) {
    run = run_solution(command, input, limits, input_file);
    return confirm_memory_limit(command, input, limits, run, judge(run, expected, limits), input_file);
}

// expected is read during the first run only. The confirming run drops its output, so it needs no
// second pass over the answers.
Verdict run_and_judge(const std::vector<std::string>& command, const std::string& input, ExpectedAnswers& expected,
                      const Limits& limits, ProcessResult& run, OutputCheck& check, const std::string& input_file,
                      size_t head_bytes) {
    run = run_solution(command, input, limits, expected, check, input_file, head_bytes);
    return confirm_memory_limit(command, input, limits, run, judge(run, check, limits), input_file);
}

// Instrumented code is slower, so 2 s become 10 s. The memory limit goes because it is set on
// address space, of which AddressSanitizer reserves far more than a program uses.
Limits sanitized_limits(const Limits& plain) {
    Limits l = plain;
    l.timeout_seconds *= 5;
    l.memory_bytes = 0;
    return l;
}

// Only a crash or a wrong answer counts as a finding here; a time-out or too much output gives an
// empty verdict.
Verdict sanitized_verdict(const ProcessResult& run, const OutputCheck& check, const Limits& sanitized) {
    Verdict v = judge(run, check, sanitized);
    if (v.kind != VerdictKind::crash && v.kind != VerdictKind::wrong_answer) return {};
    // Instrumented stack frames are larger, so recursion that fits in the plain build can overflow
    // here and proves nothing about it.
    if (v.kind == VerdictKind::crash && run.err.find("AddressSanitizer: stack-overflow") != std::string::npos) return {};
    v.detail = "in the sanitized build: " + v.detail;
    return v;
}

// True for a segmentation fault or bus error that left nothing but white space on the error
// output, so that the verdict can name no cause.
bool bare_crash(const ProcessResult& run) {
    if (run.end != RunEnd::signaled || (run.signal != SIGSEGV && run.signal != SIGBUS)) return false;
    return telling_line(run.err).empty();
}

// Adds to the detail only and leaves the kind as it was; a sanitized run that said nothing changes
// nothing.
void add_sanitized_cause(Verdict& v, const ProcessResult& sanitized) {
    if (sanitized.end == RunEnd::stopped || sanitized.end == RunEnd::not_started) return;
    const std::string said = telling_line(sanitized.err);
    if (!said.empty()) v.detail += "; in the sanitized build: " + said;
}

}  // namespace kit
