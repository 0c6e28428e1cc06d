/*
 * Chooses by program name among the validators, brute-force solvers and shrinking moves of three
 * problems, and runs and judges solutions. run_solution yields a ProcessResult, which judge turns
 * into a verdict, using first_difference for the output. shrink_input parses an input into cases
 * and lets shrink_cases reduce them for as long as the caller's still_fails holds, with
 * validate_text checking each candidate. Only validate_text reports an unknown name; the other
 * functions that choose by name take whatever is not exitorder or linestrike as sweeptour, so
 * names and inputs should pass validate_text first.
 */
#include "kit.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <set>

#include "exitorder_brute.h"
#include "exitorder_shrink.h"
#include "exitorder_validate.h"
#include "linestrike_brute.h"
#include "linestrike_shrink.h"
#include "linestrike_validate.h"
#include "sweeptour_brute.h"
#include "sweeptour_shrink.h"
#include "sweeptour_validate.h"

namespace {

// A run of characters without white space and the line it stands on, counted from 1.
struct Token {
    std::string text;
    size_t line;
};

std::vector<Token> tokens_with_lines(const std::string& s) {
    std::vector<Token> tokens;
    size_t line = 1;
    for (size_t i = 0; i < s.size();) {
        // The cast is needed because std::isspace is undefined for negative char values, which
        // bytes above 127 may be.
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            if (s[i] == '\n') ++line;
            ++i;
            continue;
        }
        size_t b = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        tokens.push_back({s.substr(b, i - b), line});
    }
    return tokens;
}

std::string shorten(const std::string& token) {
    // The result never exceeds 40 characters: a token of 41 keeps its first 37 and gets three
    // dots.
    return token.size() <= 40 ? token : token.substr(0, 37) + "...";
}

// Case is ignored, so "std::bad_alloc", "MemoryError" and "Out of memory" all match. The word
// alone proves little, which is why judge asks only about a failed run under a memory limit.
bool mentions_memory(const std::string& err) {
    std::string lower = err;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("bad_alloc") != std::string::npos || lower.find("memory") != std::string::npos;
}

// The operations shrink_cases needs from a problem, so that one search serves all three case
// types. without gets the first item and the count to remove and writes the rest to its last
// argument; on false no candidate is tried.
template <typename Case>
struct Moves {
    size_t (*items)(const Case&);
    bool (*without)(const Case&, size_t, size_t, Case&);
    std::vector<Case> (*smaller)(const Case&);
    std::string (*format)(const std::vector<Case>&);
};

// Greedy: a candidate that still fails replaces the input at once; items go in halving chunks.
template <typename Case>
std::string shrink_cases(const std::string& program, std::vector<Case> cases, const Moves<Case>& moves,
                         const std::function<bool(const std::string&)>& still_fails,
                         const std::function<bool()>& out_of_time, int& runs) {
    // A move that undoes another could otherwise go round for ever.
    std::set<std::string> tried{moves.format(cases)};
    // Tries one candidate and, if it still fails, makes it the current input. The cheap tests come
    // first, as still_fails is the costly step, and only its calls are counted in runs. Success
    // changes cases, so the loops below must read its size and items afresh after each attempt.
    auto attempt = [&](const std::vector<Case>& candidate) {
        if (out_of_time()) return false;
        std::string text = moves.format(candidate);
        // Texts are remembered whether or not they turn out valid or failing, so none is tested
        // twice.
        if (!tried.insert(text).second) return false;
        // An empty message means valid. Removing or lowering something can break the input's
        // rules, and a failure on such an input would say nothing about the solution.
        if (!validate_text(program, text, "-").empty()) return false;
        ++runs;
        if (!still_fails(text)) return false;
        cases = candidate;
        return true;
    };
    // A single failing case is the best outcome, so each is tried alone first. Only if none fails
    // by itself are groups of cases removed.
    if (cases.size() > 1) {
        bool alone = false;
        for (size_t i = 0; i < cases.size() && !alone; ++i) alone = attempt({cases[i]});
        // Eight cases are removed in chunks of 4, then 2, then 1; dividing 1 by 2 gives 0 and ends
        // the loop.
        for (size_t chunk = cases.size() / 2; !alone && chunk >= 1; chunk /= 2) {
            for (size_t from = 0; from < cases.size() && cases.size() > 1;) {
                std::vector<Case> fewer;
                for (size_t i = 0; i < cases.size(); ++i)
                    if (i < from || i >= from + chunk) fewer.push_back(cases[i]);
                // After a success from stays, because the following cases have moved up to it.
                // fewer can be empty once the list is shorter than the chunk, and an input without
                // cases is not tried.
                if (fewer.empty() || !attempt(fewer)) from += chunk;
            }
        }
    }
    // Rounds repeat until one brings no change, since a lowered value may make an item removable
    // that was needed before, and the other way round.
    for (bool progress = true; progress && !out_of_time();) {
        progress = false;
        for (size_t ci = 0; ci < cases.size(); ++ci) {
            // The lower limit of 1 keeps a case with a single item in play, where half of the
            // count would be 0.
            for (size_t chunk = std::max<size_t>(1, moves.items(cases[ci]) / 2); chunk >= 1; chunk /= 2) {
                for (size_t from = 0; from < moves.items(cases[ci]);) {
                    Case fewer;
                    std::vector<Case> candidate = cases;
                    // The last chunk may be cut short: with 5 items, chunk 2 and from 4, one item
                    // is removed.
                    const size_t count = std::min(chunk, moves.items(cases[ci]) - from);
                    if (moves.without(cases[ci], from, count, fewer)) {
                        candidate[ci] = fewer;
                        if (attempt(candidate)) {
                            progress = true;
                            // from is not advanced, as the items after the removed ones now begin
                            // there.
                            continue;
                        }
                    }
                    from += chunk;
                }
            }
            // The list of smaller cases belongs to the case it was made from, so after a success
            // it is dropped and made anew from the reduced case. The loop ends when no entry is
            // accepted.
            for (bool again = true; again && !out_of_time();) {
                again = false;
                for (const Case& d : moves.smaller(cases[ci])) {
                    std::vector<Case> candidate = cases;
                    candidate[ci] = d;
                    if (attempt(candidate)) {
                        again = progress = true;
                        break;
                    }
                }
            }
        }
    }
    // The last accepted input, or the original written by format when nothing was accepted;
    // running out of time therefore still gives a usable result.
    return moves.format(cases);
}

}  // namespace

// Finds one of our programs from the place of the running executable, which Linux gives as the
// link /proc/self/exe. From /x/tools/kit the name sweeptour is looked up as /x/tools/sweeptour,
// then as /x/sweeptour/sweeptour. Empty when the link cannot be read or neither is an executable
// regular file.
std::string our_program_path(const std::string& program) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    for (const std::filesystem::path& p : {self.parent_path() / program, self.parent_path().parent_path() / program / program})
        if (std::filesystem::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0) return p.string();
    return "";
}

ProcessResult run_solution(const std::vector<std::string>& command, const std::string& input, const Limits& limits) {
    ProcessOptions options;
    // command must hold at least the program itself: its first element is run and the rest become
    // the arguments.
    options.args.assign(command.begin() + 1, command.end());
    options.timeout_seconds = limits.timeout_seconds;
    options.address_limit = limits.memory_bytes;
    options.output_cap = limits.output_cap;
    return run_process(command.front(), input, options);
}

// Compares token by token, so spacing and line breaks do not count: "1 2" on one line equals 1 and
// 2 on two. Empty means equal.
std::string first_difference(const std::string& expected, const std::string& got) {
    std::vector<Token> want = tokens_with_lines(expected);
    std::vector<Token> have = tokens_with_lines(got);
    // Runs to the end of the longer list, so that missing and surplus tokens are both found. The
    // line named is that of the expected text, except for a surplus token, which has a line only
    // in the output.
    for (size_t i = 0; i < want.size() || i < have.size(); ++i) {
        if (i >= have.size())
            return "line " + std::to_string(want[i].line) + ": expected " + shorten(want[i].text) + ", got end of output";
        if (i >= want.size())
            return "line " + std::to_string(have[i].line) + ": expected end of output, got " + shorten(have[i].text);
        if (want[i].text != have[i].text)
            return "line " + std::to_string(want[i].line) + ": expected " + shorten(want[i].text) + ", got " +
                   shorten(have[i].text);
    }
    return "";
}

// The order of the tests decides the verdict: a run stopped for time or output is named so even if
// it also ended with a signal, and the output is compared only after a normal exit with status 0.
Verdict judge(const ProcessResult& run, const std::string& expected, const Limits& limits) {
    if (!run.started) return {"crash", "could not start: " + run.start_error};
    if (run.timed_out) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", limits.timeout_seconds);
        return {"time-out", std::string("still running after ") + seconds + " s"};
    }
    // Shifting by 20 turns bytes into MiB, rounding down: 67108864 gives 64.
    if (run.output_capped) return {"output limit", "more than " + std::to_string(limits.output_cap >> 20) + " MiB of output"};
    const bool failed = run.signal != 0 || run.status != 0;
    const std::string ended = run.signal != 0 ? signal_name(run.signal) : "exit status " + std::to_string(run.status);
    // Under an address-space limit, a failed allocation ends a run with its own words on standard error.
    if (failed && limits.memory_bytes != 0 && mentions_memory(run.err))
        return {"memory limit", ended + " under a limit of " + std::to_string(limits.memory_bytes >> 20) + " MB"};
    if (failed) return {"crash", ended};
    std::string diff = first_difference(expected, run.out);
    if (!diff.empty()) return {"wrong answer", diff};
    return {"ok", ""};
}

// Returns the validator's message, empty for a valid text. An unknown name gives a message too, so
// it cannot pass as valid.
std::string validate_text(const std::string& program, const std::string& text, const std::string& file) {
    if (program == "exitorder") return exitorder_validate(text, file);
    if (program == "linestrike") return linestrike_validate(text, file);
    if (program == "sweeptour") return sweeptour_validate(text, file);
    return "unknown program " + program;
}

// The validators serve as parsers here, filling cases through their third argument. Two of the
// solvers return a number that gets its line end here; the text of linestrike_brute is appended as
// it comes.
std::string brute_answers(const std::string& program, const std::string& input) {
    std::string out;
    if (program == "exitorder") {
        std::vector<ExitorderCase> cases;
        exitorder_validate(input, "-", &cases);
        for (const ExitorderCase& c : cases) out += std::to_string(exitorder_brute(c.length, c.k, c.positions, c.labels)) + "\n";
    } else if (program == "linestrike") {
        std::vector<LinestrikeCase> cases;
        linestrike_validate(input, "-", &cases);
        for (const LinestrikeCase& c : cases) out += linestrike_brute(c);
    } else {
        std::vector<SweeptourCase> cases;
        sweeptour_validate(input, "-", &cases);
        for (const SweeptourCase& c : cases) out += std::to_string(sweeptour_brute(c.start, c.gaps)) + "\n";
    }
    return out;
}

// Items are counted by the same functions that shrink_input uses, so sizes before and after
// shrinking can be compared.
InputSize input_size(const std::string& program, const std::string& input) {
    InputSize size;
    if (program == "exitorder") {
        std::vector<ExitorderCase> cases;
        exitorder_validate(input, "-", &cases);
        size.cases = cases.size();
        for (const ExitorderCase& c : cases) size.items += exitorder_item_count(c);
    } else if (program == "linestrike") {
        std::vector<LinestrikeCase> cases;
        linestrike_validate(input, "-", &cases);
        size.cases = cases.size();
        for (const LinestrikeCase& c : cases) size.items += linestrike_item_count(c);
    } else {
        std::vector<SweeptourCase> cases;
        sweeptour_validate(input, "-", &cases);
        size.cases = cases.size();
        for (const SweeptourCase& c : cases) size.items += sweeptour_item_count(c);
    }
    return size;
}

ShrinkReport shrink_input(const std::string& program, const std::string& input,
                          const std::function<bool(const std::string&)>& still_fails, double seconds) {
    ShrinkReport report;
    // A steady clock, so that a change of the system time cannot end the search early or prolong
    // it.
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    // Once set, the flag stays set and every later attempt is turned down. The time is looked at
    // only between runs, so a call of still_fails under way is not cut off and the total may
    // exceed seconds.
    auto out_of_time = [&] {
        if (elapsed() > seconds) report.out_of_time = true;
        return report.out_of_time;
    };
    if (program == "exitorder") {
        std::vector<ExitorderCase> cases;
        exitorder_validate(input, "-", &cases);
        // The order must follow the members of Moves: count, removal, smaller values, format.
        const Moves<ExitorderCase> moves{exitorder_item_count, exitorder_without, exitorder_smaller_values, exitorder_format};
        report.input = shrink_cases(program, cases, moves, still_fails, out_of_time, report.runs);
    } else if (program == "linestrike") {
        std::vector<LinestrikeCase> cases;
        linestrike_validate(input, "-", &cases);
        const Moves<LinestrikeCase> moves{linestrike_item_count, linestrike_without, linestrike_smaller_values, linestrike_format};
        report.input = shrink_cases(program, cases, moves, still_fails, out_of_time, report.runs);
    } else {
        std::vector<SweeptourCase> cases;
        sweeptour_validate(input, "-", &cases);
        const Moves<SweeptourCase> moves{sweeptour_item_count, sweeptour_without, sweeptour_smaller_values, sweeptour_format};
        report.input = shrink_cases(program, cases, moves, still_fails, out_of_time, report.runs);
    }
    report.seconds = elapsed();
    return report;
}
