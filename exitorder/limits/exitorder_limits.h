// exitorder's input limits: the program's table sizes, and what the kit's validators check against.
#pragma once
#include <cstdint>

namespace exitorder {

constexpr int32_t MAX_ITEMS = 100000;

}  // namespace exitorder
