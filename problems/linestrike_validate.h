// Whether a text is a well-formed linestrike input within the program's limits. The problem has no
// precondition beyond that: any coordinates, weights and axis flags of 32 bits are fine.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fault.h"
#include "linestrike_case.h"
#include "validate_field.h"

namespace linestrike {

// None when valid, else the first fault, reading `in` as it goes: it stops at the first fault and holds one
// token (and the case kept, when asked), never the input. strict: also the canonical layout
// (validate_field.h): `T`, then per case `skipped n m`, n lines `x1 y1 x2 y2 weight` and m lines
// `coord axis`. Linear in the input. Overloaded on the case record, so that the descriptor template finds it
// by its Case.
[[nodiscard]] std::optional<Fault> validate_cases(TokenReader& in, const std::string& file, bool strict,
                                                  KeptCases<LinestrikeCase>* kept);

// The same on a text in memory; when valid and cases is not null, the parsed cases go there.
[[nodiscard]] std::optional<Fault> linestrike_validate(std::string_view text, const std::string& file,
                                                        std::vector<LinestrikeCase>* cases = nullptr);

}  // namespace linestrike
