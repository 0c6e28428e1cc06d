// sweeptour's input limits: the program's table sizes, and what the kit's validators check against. The
// bounds on a whole input are a judge's (the statement's, validate --strict's): the program reads any count.
#pragma once
#include <cstdint>

namespace sweeptour {

constexpr int32_t MAX_POINTS = 104;
// A judge's input: 1 <= T <= MAX_CASES, and n summed over its cases at most MAX_TOTAL_POINTS.
constexpr int32_t MAX_CASES = 100000;
constexpr int64_t MAX_TOTAL_POINTS = 2000000;

}  // namespace sweeptour
