// What the kit's tools share: finding our programs, running a solution and judging it, the brute-force
// answers, and shrinking a failing input.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "process.h"

// Path of our program PROGRAM: beside this tool (an installed bin/), or in the build tree
// (build/tools/../PROGRAM/PROGRAM). Empty when neither exists.
std::string our_program_path(const std::string& program);

struct Limits {
    double timeout_seconds = 2;
    unsigned long memory_bytes = 0;  // 0: none
    size_t output_cap = 64ul << 20;
};

struct Verdict {
    std::string kind;    // "ok", "wrong answer", "crash", "time-out", "memory limit", "output limit"
    std::string detail;  // first differing token, exit status or signal
    bool ok() const { return kind == "ok"; }
};

ProcessResult run_solution(const std::vector<std::string>& command, const std::string& input, const Limits& limits);

// Compares token by token (white space not significant) after classifying how the run ended.
Verdict judge(const ProcessResult& run, const std::string& expected, const Limits& limits);

// "line 3: expected -3, got 2", or "" when the token lists are equal.
std::string first_difference(const std::string& expected, const std::string& got);

// The validator's message ("" for valid input).
std::string validate_text(const std::string& program, const std::string& text, const std::string& file);

// Answers of the brute-force solver, one per line; the input must be valid and small.
std::string brute_answers(const std::string& program, const std::string& input);

// Cases and items (points, rectangles plus lines) of a valid input, for reports.
struct InputSize {
    size_t cases = 0;
    size_t items = 0;
};
InputSize input_size(const std::string& program, const std::string& input);

struct ShrinkReport {
    std::string input;
    int runs = 0;
    double seconds = 0;
    bool out_of_time = false;
};

// From a failing valid input, a small valid input on which still_fails holds: first one case alone, then
// fewer items, then smaller values, each candidate validated first. Stops after `seconds`.
ShrinkReport shrink_input(const std::string& program, const std::string& input,
                          const std::function<bool(const std::string&)>& still_fails, double seconds);
