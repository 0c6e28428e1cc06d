// What explaining one case gives back, and the lines that every problem's trace writes alike.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct Explanation {
    int status = 0;             // 0: done; 1: the input or the case is refused (error says why)
    std::string error;           // one line
    std::string trace;
    std::string svg;  // only when asked for
};

// A refusal (status 1) with its one line.
Explanation explanation_refused(const std::string& error);

// "case C has N WHAT; MADE up to LIMIT", the line of a case above what traces or pictures take.
std::string too_big(size_t case_no, size_t size, const std::string& what, size_t limit, const std::string& made);

// What a solution wrote as its answer number i of this case, to note beside ours: " (the solution answered 7)",
// " (the solution wrote nothing here)" past its last answer, "" when no answers were given.
std::string solution_note(const std::vector<std::string>* answers, size_t i);
