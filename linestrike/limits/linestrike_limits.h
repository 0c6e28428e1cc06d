// linestrike's input limits: the program's table sizes, and what the kit's validators check against. The
// bounds on a whole input are a judge's (the statement's, validate --strict's): the program reads any count.
#pragma once
#include <cstdint>

namespace linestrike {

constexpr int32_t MAX_RECTS = 100004;
constexpr int32_t MAX_SHOTS = 100004;
// A judge's input: 1 <= T <= MAX_CASES, n summed over its cases at most MAX_TOTAL_RECTS and m at most
// MAX_TOTAL_SHOTS.
constexpr int32_t MAX_CASES = 100000;
constexpr int64_t MAX_TOTAL_RECTS = 200008;
constexpr int64_t MAX_TOTAL_SHOTS = 200008;

}  // namespace linestrike
