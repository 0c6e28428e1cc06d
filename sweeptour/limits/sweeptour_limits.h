// sweeptour's input limits: the program's table sizes, and what the kit's validators check against.
#pragma once
#include <cstdint>

namespace sweeptour {

constexpr int32_t MAX_POINTS = 104;

}  // namespace sweeptour
