// Numbers as the traces and the pictures print them, so that the two always agree: exact 128-bit integers,
// doubled times as halves, and coordinates with two decimals for SVG. Pure; each is O(digits).
#pragma once
#include <cstdint>
#include <string>

namespace kit {

// The same type as the problems' Wide (problems/sweeptour_brute.h); repeating a typedef of one type is allowed.
__extension__ typedef __int128 Wide;

// Decimal with "-" before a negative value, for every value of the type, the most negative included.
std::string wide_text(Wide v);

// A doubled time as the time itself, a half as ".5": 7 -> "3.5", -1 -> "-0.5", -4 -> "-2". Any int64_t.
std::string half_text(int64_t twice);

// Two decimals, rounded as printf rounds; a value that rounds to zero is "0.00", never "-0.00", so the same
// picture comes out whatever the sign of a rounding error.
std::string fixed2_text(double v);

}  // namespace kit
