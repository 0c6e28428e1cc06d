#include "shrinking.h"

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "shrink.h"
#include "signal_watch.h"
#include "tool_support.h"

using namespace kit;

namespace stress {

namespace {

// A solution's output judged against ours as soon as ours is there: until then (ours runs beside it) what came is
// held, as much as the output cap lets it write.
class AgainstOursWhenReady : public OutputSink {
public:
    AgainstOursWhenReady(const std::string& expected, bool strict, const std::atomic<bool>& ready)
        : expected_(expected), strict_(strict), ready_(ready) {}
    void take(const char* data, size_t size) override {
        if (!stream_ && ready_) start();
        if (stream_) stream_->take(data, size);
        else held_.append(data, size);
    }
    // Once ours is complete.
    OutputCheck finish(std::string& head) {
        if (!stream_) start();
        return stream_->finish(head);
    }

private:
    void start() {
        answers_.emplace(expected_);
        stream_.emplace(*answers_, strict_, head_for(*answers_));
        stream_->take(held_.data(), held_.size());
        held_ = std::string();
    }
    const std::string& expected_;
    const bool strict_;
    const std::atomic<bool>& ready_;
    std::string held_;
    std::optional<ExpectedAnswers> answers_;
    std::optional<AnswerStream> stream_;
};

// An input's white space and tokens: gaps[0] before the first token, gaps[i] between tokens i - 1 and i, the last
// after the last token (the white space the programs' reads skip).
struct Spaced {
    std::vector<std::string> gaps;
    std::vector<std::string> tokens;
};

Spaced spaced(const std::string& text) {
    static const char* const white = " \t\n\r\v\f";
    Spaced out;
    size_t at = 0;
    while (true) {
        const size_t token = text.find_first_not_of(white, at);
        out.gaps.push_back(text.substr(at, (token == std::string::npos ? text.size() : token) - at));
        if (token == std::string::npos) return out;
        at = text.find_first_of(white, token);
        if (at == std::string::npos) at = text.size();
        out.tokens.push_back(text.substr(token, at - token));
    }
}

// The white space of an input given with --input, put back on each candidate, which comes in the canonical form:
// a failure that needs it (tabs, carriage returns, empty lines, all on one line) shrinks as it is. The
// candidate's gaps take the input's own in order, of each kind apart (where the canonical form has a space, and
// where it has a line end), and its white space before the first token and after the last as the input has it.
class Layout {
public:
    // None when `input` is in the canonical form `canonical` (of the same tokens) already.
    static std::optional<Layout> of(const std::string& input, const std::string& canonical) {
        if (input == canonical) return std::nullopt;
        const Spaced own = spaced(input), plain = spaced(canonical);
        if (own.tokens.size() != plain.tokens.size() || own.tokens.empty()) return std::nullopt;
        Layout l;
        l.before_ = own.gaps.front();
        l.after_ = own.gaps.back();
        for (size_t i = 1; i + 1 < own.gaps.size(); ++i)
            (plain.gaps[i].find('\n') != std::string::npos ? l.lines_ : l.spaces_).push_back(own.gaps[i]);
        return l;
    }
    std::string apply(const std::string& canonical) const {
        const Spaced plain = spaced(canonical);
        if (plain.tokens.empty()) return canonical;
        std::string out = before_ + plain.tokens[0];
        size_t space = 0, line = 0;
        for (size_t i = 1; i < plain.tokens.size(); ++i) {
            const bool ends_line = plain.gaps[i].find('\n') != std::string::npos;
            const std::vector<std::string>& own = ends_line ? lines_ : spaces_;
            size_t& next = ends_line ? line : space;
            out += next < own.size() ? own[next++] : plain.gaps[i];
            out += plain.tokens[i];
        }
        return out + after_;
    }

private:
    std::string before_, after_;
    std::vector<std::string> spaces_, lines_;
};

// The canonical form of a parsed input: its count, then each case as case_alone writes it after its own count.
std::string canonical_of(const ParsedInput& input) {
    std::string out = std::to_string(input.size().cases) + "\n";
    for (size_t c = 0; c < input.size().cases; ++c) {
        const std::string alone = input.case_alone(c);
        out += alone.substr(alone.find('\n') + 1);
    }
    return out;
}

// A candidate fails as the original did: the same verdict, and for a crash the same ending (one signal, one
// exit status), so that shrinking keeps to one fault.
bool same_failure(const Outcome& original, const Verdict& v, const ProcessResult& run) {
    if (v.kind != original.verdict.kind) return false;
    if (v.kind != VerdictKind::crash) return true;
    return run.signal == original.run.signal && run.status == original.run.status;
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

// What the shrinking did, in one line; `repeats` are the shrunk input's.
std::string shrink_summary(const Settings& s, const InputSize& from, const InputSize& to, bool changed,
                           const ShrinkReport& r, VerdictKind kind, const Repeats& repeats) {
    const std::string runs = std::to_string(r.runs) + (r.runs == 1 ? " run (" : " runs (") + seconds_text(r.seconds) + " s)";
    const std::string sizes = from.cases == to.cases && from.items == to.items
                                  ? "the values of " + describe_size(to)
                                  : describe_size(from) + " to " + describe_size(to);
    std::string line = changed         ? "shrunk " + sizes + " in " + runs
                       : r.one_minimal ? "not shrunk: no smaller input failed the same way in " + runs
                                       : "not shrunk in " + runs;
    if (kind == VerdictKind::time_out && changed) line += ", each input kept timed out again";
    // The moves' proof holds only for an input whose failure comes back: else a candidate that passed may fail too.
    if (r.one_minimal && repeats.flaky()) line += ", not 1-minimal: the shrunk input is flaky";
    else if (r.one_minimal) line += ", 1-minimal";
    else if (r.stopped) line += ", stopped by " + signal_name(SignalWatch::signal()) + " before it was 1-minimal";
    else if (r.out_of_runs) line += ", stopped at --shrink-runs " + s.shrink_runs_text + " before it was 1-minimal";
    else if (r.out_of_time) line += ", stopped by the clock at --shrink-time " + s.shrink_time_text + " before it was 1-minimal (--shrink-runs " + s.shrink_runs_text + " not used up)";
    return line;
}

// When the case that fails is not the first and passes as a one-case input, the line that says so: what the
// cases before it left behind is the cause.
std::string alone_line(const Settings& s, const Outcome& best) {
    std::unique_ptr<ParsedInput> input = parsed(s, best.input, "-");
    const size_t wrong = case_of_token(input->answer_lines(), best.verdict.first_wrong_token);
    if (wrong == 0 || wrong >= input->size().cases || stopping()) return "";
    Outcome alone;
    alone.input = input->case_alone(wrong);
    if (!expected_answers(s, alone.input, alone.expected)) return "";
    alone.run = run_checked(command_of(s, best.sanitized), alone.input, limits_of(s, best.sanitized), alone.expected, alone.check);
    const Verdict v = best.sanitized ? sanitized_judge(s, alone.run, alone.check) : judge(alone.run, alone.check, s.limits);
    if (alone.run.end == RunEnd::stopped || !v.ok()) return "";
    const std::string before = wrong == 1 ? "case 1" : "cases 1 to " + std::to_string(wrong);
    return "case " + std::to_string(wrong + 1) + " fails only after " + before +
           ": it passes on its own (state kept between cases?)\n";
}

}  // namespace

std::string describe_size(const InputSize& z) {
    return std::to_string(z.cases) + (z.cases == 1 ? " case, " : " cases, ") + std::to_string(z.items) +
           (z.items == 1 ? " item" : " items");
}

size_t case_of_token(const std::vector<size_t>& lines, size_t token) {
    size_t start = 0;
    for (size_t c = 0; c < lines.size(); ++c) {
        if (token < start + lines[c]) return c;
        start += lines[c];
    }
    return lines.empty() ? 0 : lines.size() - 1;
}

Verdict confirmed(const Settings& s, const Outcome& o) {
    if (stopping()) return o.verdict;
    const InputAsFile file(o.input);
    if (!file.error().empty()) die(ExitStatus::fault_of_ours, file.error());
    return confirm_memory_limit(command_of(s, o.sanitized), "", limits_of(s, o.sanitized), o.run, o.verdict, file.path());
}

Shrunk shrink_failure(const Settings& s, const Outcome& first, const ParsedInput& original) {
    Shrunk shrunk{first, ""};
    // Not shrunk: a candidate that passes rules nothing out, and asking each to fail on all of its runs would
    // take four times the runs to keep mostly what fails by chance.
    if (first.repeats.flaky()) {
        shrunk.summary = "not shrunk: the failure is flaky, so a smaller input that passes would prove nothing\n";
        return shrunk;
    }
    Outcome& best = shrunk.best;
    ShrinkGoal goal;
    goal.runs = s.shrink_runs;
    goal.seconds = s.shrink_time;
    goal.stop = stopping;
    goal.suspect_case = case_of_token(original.answer_lines(), first.verdict.first_wrong_token);
    // Only an input of one's own can be in a layout of its own: generated ones are canonical.
    const std::optional<Layout> layout = s.input_file.empty() ? std::nullopt : Layout::of(first.input, canonical_of(original));
    goal.still_fails = [&](const std::string& candidate) {
        const std::string text = layout ? layout->apply(candidate) : candidate;
        Outcome o;
        if (stopping()) return false;
        // Ours beside the solution: a candidate takes the longer of the two runs, not their sum.
        bool answered = false;
        std::atomic<bool> ready{false};
        std::thread ours([&] {
            answered = expected_answers(s, text, o.expected);
            ready = answered;
        });
        const Limits limits = limits_of(s, first.sanitized);
        AgainstOursWhenReady output(o.expected, limits.strict_output, ready);
        const InputAsFile file(text);
        if (!file.error().empty()) die(ExitStatus::fault_of_ours, file.error());
        o.run = run_solution(command_of(s, first.sanitized), "", limits, output, file.path());
        ours.join();
        if (!answered) return false;
        o.check = output.finish(o.run.out);
        o.verdict = first.sanitized ? sanitized_judge(s, o.run, o.check) : judge(o.run, o.check, s.limits);
        o.sanitized = first.sanitized;
        if (o.run.end == RunEnd::stopped || stopping() || !same_failure(first, o.verdict, o.run)) return false;
        o.test = first.test;
        o.input = text;
        best = std::move(o);
        return true;
    };
    const ShrinkReport r = original.shrink(goal);
    const bool changed = best.input != first.input;
    // The shrunk input is a failure found anew: confirmed as the first was.
    if (changed) run_again(s, best);
    shrunk.summary = shrink_summary(s, original.size(), parsed(s, best.input, "-")->size(), changed, r,
                                    first.verdict.kind, best.repeats) + "\n";
    if (layout) shrunk.summary += "every smaller input tried was written in the white space of " + shell_word(s.input_file) + "\n";
    if (changed) {
        best.verdict = confirmed(s, best);
        shrunk.summary += "shrunk input: " + flaky_text(best.repeats) + verdict_text(best.verdict) + "\n";
    }
    if (!best.verdict.ok() && !best.repeats.flaky()) shrunk.summary += alone_line(s, best);
    return shrunk;
}

}  // namespace stress
