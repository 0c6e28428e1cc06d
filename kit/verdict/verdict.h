// Judging one run of a solution: how it ended and whether its answers are ours, token by token.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "process.h"

struct Limits {
    double timeout_seconds = 2;
    unsigned long memory_bytes = 0;  // address-space limit; 0: none
    size_t output_cap = 64ul << 20;
};

enum class VerdictKind { ok, wrong_answer, crash, time_out, memory_limit, output_limit };

// "ok", "wrong answer", "crash", "time-out", "memory limit", "output limit".
const char* verdict_name(VerdictKind kind);

struct Verdict {
    VerdictKind kind = VerdictKind::ok;
    std::string detail;  // first differing token, exit status or signal
    bool ok() const { return kind == VerdictKind::ok; }
    std::string name() const { return verdict_name(kind); }
};

// Runs command (its first word the program, looked up on PATH without a '/') on input under limits.
ProcessResult run_solution(const std::vector<std::string>& command, const std::string& input, const Limits& limits);

// Classifies how the run ended, then compares its output with expected token by token (white space aside).
// Linear in the two outputs.
Verdict judge(const ProcessResult& run, const std::string& expected, const Limits& limits);

// "line 3: expected -3, got 2", or "" when the token lists are equal. Linear in the two texts.
std::string first_difference(const std::string& expected, const std::string& got);
