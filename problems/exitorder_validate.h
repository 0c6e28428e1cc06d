// Whether a text is a well-formed exitorder input within the program's limits and the problem's
// preconditions: items at distinct positions in 0..L, nonzero labels.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exitorder_case.h"
#include "fault.h"
#include "validate_field.h"

namespace exitorder {

// None when valid, else the first fault, reading `in` as it goes: it stops at the first fault and holds one
// token and one case's positions (and the case kept, when asked), never the input. strict: also the canonical
// layout (validate_field.h): `T`, then per case `N L K` and N lines `position label`. Linear in the input.
// Overloaded on the case record, so that the descriptor template finds it by its Case.
[[nodiscard]] std::optional<Fault> validate_cases(TokenReader& in, const std::string& file, bool strict,
                                                  KeptCases<ExitorderCase>* kept);

// The same on a text in memory; when valid and cases is not null, the parsed cases go there.
[[nodiscard]] std::optional<Fault> exitorder_validate(std::string_view text, const std::string& file,
                                                       std::vector<ExitorderCase>* cases = nullptr);

}  // namespace exitorder
