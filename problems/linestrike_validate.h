// Whether a text is a well-formed linestrike input within the program's limits. The problem has no
// precondition beyond that: any coordinates, weights and axis flags of 32 bits are fine.
#pragma once
#include <string>
#include <vector>

#include "linestrike_case.h"

// "" when valid (and then, when cases is not null, the parsed cases go there), else the one message line
// "FILE:LINE:COLUMN: case C: WHAT" of the first fault, without a newline. Linear in the text's length.
std::string linestrike_validate(const std::string& text, const std::string& file,
                                std::vector<LinestrikeCase>* cases = nullptr);
