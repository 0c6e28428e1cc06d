// Whether a text is a well-formed sweeptour input within the program's limits and the problem's
// preconditions: gaps not negative, and small enough that the recursion's 64-bit sums and products cannot wrap.
#pragma once
#include <string>
#include <vector>

#include "sweeptour_case.h"

// "" when valid (and then, when cases is not null, the parsed cases go there), else the one message line
// "FILE:LINE:COLUMN: case C: WHAT" of the first fault, without a newline. Linear in the text's length.
std::string sweeptour_validate(const std::string& text, const std::string& file,
                               std::vector<SweeptourCase>* cases = nullptr);
