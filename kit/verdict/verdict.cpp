#include "verdict.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

struct AnswerToken {
    std::string text;
    size_t line;
};

std::vector<AnswerToken> tokens_with_lines(const std::string& s) {
    std::vector<AnswerToken> tokens;
    size_t line = 1;
    for (size_t i = 0; i < s.size();) {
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
    return token.size() <= 40 ? token : token.substr(0, 37) + "...";
}

bool mentions_memory(const std::string& err) {
    std::string lower = err;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("bad_alloc") != std::string::npos || lower.find("memory") != std::string::npos;
}

}  // namespace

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

ProcessResult run_solution(const std::vector<std::string>& command, const std::string& input, const Limits& limits) {
    ProcessOptions options;
    options.args.assign(command.begin() + 1, command.end());
    options.timeout_seconds = limits.timeout_seconds;
    options.address_limit = limits.memory_bytes;
    options.output_cap = limits.output_cap;
    return run_process(command.front(), input, options);
}

std::string first_difference(const std::string& expected, const std::string& got) {
    std::vector<AnswerToken> want = tokens_with_lines(expected);
    std::vector<AnswerToken> have = tokens_with_lines(got);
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

Verdict judge(const ProcessResult& run, const std::string& expected, const Limits& limits) {
    if (!run.started) return {VerdictKind::crash, "could not start: " + run.start_error};
    if (run.timed_out) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", limits.timeout_seconds);
        return {VerdictKind::time_out, std::string("still running after ") + seconds + " s"};
    }
    if (run.output_capped) return {VerdictKind::output_limit, "more than " + std::to_string(limits.output_cap >> 20) + " MiB of output"};
    const bool failed = run.signal != 0 || run.status != 0;
    const std::string ended = run.signal != 0 ? signal_name(run.signal) : "exit status " + std::to_string(run.status);
    // Under an address-space limit, a failed allocation ends a run with its own words on standard error.
    if (failed && limits.memory_bytes != 0 && mentions_memory(run.err))
        return {VerdictKind::memory_limit, ended + " under a limit of " + std::to_string(limits.memory_bytes >> 20) + " MB"};
    if (failed) return {VerdictKind::crash, ended};
    std::string diff = first_difference(expected, run.out);
    if (!diff.empty()) return {VerdictKind::wrong_answer, diff};
    return {VerdictKind::ok, ""};
}
