// Whether a text is a well-formed sweeptour input within the program's limits and the problem's
// preconditions: gaps not negative, and small enough that the recursion's 64-bit sums and products cannot wrap.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fault.h"
#include "sweeptour_case.h"
#include "validate_field.h"

namespace sweeptour {

// None when valid, else the first fault, reading `in` as it goes: it stops at the first fault and holds one
// token (and the case kept, when asked), never the input. strict: also the canonical layout
// (validate_field.h): `T`, then per case `n s` and its n - 1 gaps on one line (none for n = 1). Linear in the
// input. Overloaded on the case record, so that the descriptor template finds it by its Case.
[[nodiscard]] std::optional<Fault> validate_cases(TokenReader& in, const std::string& file, bool strict,
                                                  KeptCases<SweeptourCase>* kept);

// The same on a text in memory; when valid and cases is not null, the parsed cases go there.
[[nodiscard]] std::optional<Fault> sweeptour_validate(std::string_view text, const std::string& file,
                                                       std::vector<SweeptourCase>* cases = nullptr);

}  // namespace sweeptour
