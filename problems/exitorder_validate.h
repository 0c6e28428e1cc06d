// Whether a text is a well-formed exitorder input within the program's limits and the problem's
// preconditions: items at distinct positions in 0..L, nonzero labels.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fault.h"
#include "exitorder_case.h"

// None when valid (and then, when cases is not null, the parsed cases go there), else the first fault.
// Linear in the text's length.
[[nodiscard]] std::optional<Fault> exitorder_validate(std::string_view text, const std::string& file,
                                                       std::vector<ExitorderCase>* cases = nullptr);
