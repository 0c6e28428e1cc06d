// linestrike's input limits: the program's table sizes, and what the kit's validators check against.
#pragma once
#include <cstdint>

namespace linestrike {

constexpr int32_t MAX_RECTS = 100004;
constexpr int32_t MAX_SHOTS = 100004;

}  // namespace linestrike
