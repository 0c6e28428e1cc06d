// Whether a text is a well-formed sweeptour input within the program's limits and the problem's
// preconditions: gaps not negative, and small enough that the recursion's 64-bit sums and products cannot wrap.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fault.h"
#include "sweeptour_case.h"

// None when valid (and then, when cases is not null, the parsed cases go there), else the first fault.
// Linear in the text's length.
[[nodiscard]] std::optional<Fault> sweeptour_validate(std::string_view text, const std::string& file,
                                                       std::vector<SweeptourCase>* cases = nullptr);
