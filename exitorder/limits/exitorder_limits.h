// exitorder's input limits: the program's table sizes, and what the kit's validators check against. The
// bounds on a whole input are a judge's (the statement's, validate --strict's): the program reads any count.
#pragma once
#include <cstdint>

namespace exitorder {

constexpr int32_t MAX_ITEMS = 100000;
// A judge's input: 1 <= T <= MAX_CASES, and N summed over its cases at most MAX_TOTAL_ITEMS.
constexpr int32_t MAX_CASES = 100000;
constexpr int64_t MAX_TOTAL_ITEMS = 200000;

}  // namespace exitorder
