// The generator's size classes: small (brute-force sizes), medium, and max (the programs' limits).
#pragma once
#include <optional>
#include <string_view>

enum class SizeClass { small, medium, max };

inline std::optional<SizeClass> parse_size_class(std::string_view name) {
    if (name == "small") return SizeClass::small;
    if (name == "medium") return SizeClass::medium;
    if (name == "max") return SizeClass::max;
    return std::nullopt;
}

inline const char* size_class_name(SizeClass size) {
    return size == SizeClass::small ? "small" : size == SizeClass::medium ? "medium" : "max";
}

// The size class of round `round` (0-based; a round is one test of each kind) of a run that did not ask for one:
// small, small, small, medium, ..., and every 32nd round max, so that it still meets the tables' limits and
// inputs too large for a slow solution.
inline SizeClass default_size_of_round(long long round) {
    if (round % 32 == 31) return SizeClass::max;
    if (round % 4 == 3) return SizeClass::medium;
    return SizeClass::small;
}
