// Words around numbers in traces and titles: a count with its noun in the right number, a padded column.
#pragma once
#include <cstddef>
#include <string>

namespace kit {

// "1 rectangle", "0 rectangles", "3 rectangles": the singular for exactly one.
std::string counted(size_t n, const std::string& singular, const std::string& plural);

// s followed by spaces up to width characters; s itself when it is already as wide.
std::string padded(const std::string& s, size_t width);

}  // namespace kit
