// The report page of one failure, as stress puts it into a failure folder and judge into --report DIR: the
// verdict, the replay line, the input, our answers beside the solution's, the tail of its standard error, and the
// trace and picture of the case whose answers differ first.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "answer_stream.h"
#include "problem.h"

namespace kit {
struct TimeOut;  // report.h
}

// The whole page (see report.h). The case explained is the one holding the first differing answer (past our
// last answer: the last case); inputs above what traces take are shown without a trace, saying why. Costs a
// parse of input and one explanation. A time-out (time_out given) is shown as how far the run got. With check,
// received was judged as it came and holds its head (check says whether that is all of it), and the page marks
// check's difference; expected_lines, when given, is what is kept of ours and expected is not used.
std::string failure_report(const Problem& problem, const std::string& title, const std::vector<std::string>& verdict,
                           const std::string& replay, const std::string& input, const std::string& expected,
                           const std::string& received, const std::string& standard_error = "",
                           size_t standard_error_dropped = 0, const kit::TimeOut* time_out = nullptr,
                           const kit::OutputCheck* check = nullptr, const kit::KeptText* expected_lines = nullptr);
