// Whether a text is a well-formed linestrike input within the program's limits. The problem has no
// precondition beyond that: any coordinates, weights and axis flags of 32 bits are fine.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fault.h"
#include "linestrike_case.h"

// None when valid (and then, when cases is not null, the parsed cases go there), else the first fault.
// Linear in the text's length.
[[nodiscard]] std::optional<Fault> linestrike_validate(std::string_view text, const std::string& file,
                                                       std::vector<LinestrikeCase>* cases = nullptr);
