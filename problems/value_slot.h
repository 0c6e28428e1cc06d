// What a problem's shrinking moves say of one value of a case (the shrinker's CaseMoves, kit/shrink/shrink.h).
#pragma once
#include <cstdint>

// A value of a case that shrinking may lower: where it stands, and the simplest value it may take. Lowering
// moves it toward `least`, from above or from below.
struct ValueSlot {
    int64_t value = 0;
    int64_t least = 0;
};
