// Why an answer is what it is, by program name: validates a text input and explains one of its cases with
// that problem's trace and picture (explain/exitorder_explain.h, linestrike_explain.h, sweeptour_explain.h).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "exitorder_explain.h"
#include "explanation.h"
#include "linestrike_explain.h"
#include "sweeptour_explain.h"

// Case case_no (1-based) of a text input to program ("exitorder", "linestrike", any other name sweeptour).
// An invalid input is refused with the validator's line (invalid_input set), a missing case or one above the
// limits with one line. solution_answers, when given, are the answer tokens that a solution wrote for this
// case, noted beside ours. Validation is linear in the text; the rest costs what the problem's entry costs.
Explanation explain_case(const std::string& program, const std::string& text, const std::string& file, size_t case_no,
                         bool picture, const std::vector<std::string>* solution_answers = nullptr);
