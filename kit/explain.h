// Why an answer is what it is: a trace of one case, computed by the brute-force methods (the exit simulation,
// direct geometry, the interval programme of the walk), never by our programs' algorithms, and its picture.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Largest cases traced: the exit simulation and direct geometry grow with the square of the case.
constexpr size_t EXITORDER_TRACE_ITEMS = 1000;
constexpr long long LINESTRIKE_TRACE_WORK = 100000000;  // rectangles times lines

struct Explanation {
    int status = 0;             // 0: done; 1: the input or the case is refused (error says why)
    bool invalid_input = false;  // error is then the validator's line, as validate prints it
    std::string error;           // one line
    std::string trace;
    std::string svg;    // only when asked for
};

// Case case_no (1-based) of a text input. solution_answers, when given, are the answer tokens that a
// solution wrote for this case, noted beside ours in the trace.
Explanation explain_case(const std::string& program, const std::string& text, const std::string& file, size_t case_no,
                         bool picture, const std::vector<std::string>* solution_answers = nullptr);
