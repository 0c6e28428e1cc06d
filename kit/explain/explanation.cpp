/*
 * Builds the result that explainers hand back: a refusal, or a trace grown line by line with its
 * steps, plus the phrases for size limits and a solution's answers.
 */
#include "explanation.h"

#include <utility>

namespace kit {

Explanation explanation_refused(const std::string& error) {
    Explanation e;
    e.status = 1;
    e.error = error;
    return e;
}

void add_trace_line(Explanation& e, const std::string& line, std::vector<std::string> ids) {
    // Must run before the append: the trace's length is then where the new line will begin.
    if (!ids.empty()) e.steps.push_back({e.trace.size(), std::move(ids)});
    e.trace += line;
    e.trace += '\n';
}

std::string too_big(size_t case_no, size_t size, const std::string& what, size_t limit, const std::string& made) {
    return "case " + std::to_string(case_no) + " has " + std::to_string(size) + " " + what + "; " + made + " up to " +
           std::to_string(limit);
}

std::string solution_note(const std::vector<std::string>* answers, size_t i) {
    if (!answers) return "";
    if (i >= answers->size()) return " (the solution wrote nothing here)";
    return " (the solution answered " + (*answers)[i] + ")";
}

}  // namespace kit
