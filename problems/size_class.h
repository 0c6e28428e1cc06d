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
