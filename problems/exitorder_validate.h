// Whether a text is a well-formed exitorder input within the program's limits and the problem's
// preconditions: items at distinct positions in 0..L, nonzero labels.
#pragma once
#include <string>
#include <vector>

#include "exitorder_case.h"

// "" when valid (and then, when cases is not null, the parsed cases go there), else the one message line
// "FILE:LINE:COLUMN: case C: WHAT" of the first fault, without a newline. Linear in the text's length.
std::string exitorder_validate(const std::string& text, const std::string& file,
                               std::vector<ExitorderCase>* cases = nullptr);
