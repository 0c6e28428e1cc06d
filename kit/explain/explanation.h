// What explaining one case gives back, and the lines that every problem's trace writes alike.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace kit {

// A line of a trace that a reader can step to, and the ids of the picture's elements it is about.
struct TraceStep {
    size_t offset = 0;  // where its line begins in the trace's text
    std::vector<std::string> ids;
};

struct Explanation {
    int status = 0;             // 0: done; 1: the input or the case is refused (error says why)
    std::string error;           // one line
    std::string trace;
    std::vector<TraceStep> steps;  // in the order of their lines; the ids are the picture's, drawn or not
    std::string svg;  // only when asked for
};

// A refusal (status 1) with its one line.
Explanation explanation_refused(const std::string& error);

// Appends one line (without its '\n') to e's trace; with ids, that line is a step lighting them. O(line).
void add_trace_line(Explanation& e, const std::string& line, std::vector<std::string> ids = {});

// "case C has N WHAT; MADE up to LIMIT", the line of a case above what traces or pictures take.
std::string too_big(size_t case_no, size_t size, const std::string& what, size_t limit, const std::string& made);

// What a solution wrote as its answer number i of this case, to note beside ours: " (the solution answered 7)",
// " (the solution wrote nothing here)" past its last answer, "" when no answers were given.
std::string solution_note(const std::vector<std::string>* answers, size_t i);

}  // namespace kit
