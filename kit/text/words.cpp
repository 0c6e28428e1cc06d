/*
 * Builds short strings for display by plain concatenation; both functions return new strings and
 * keep no state.
 */
#include "words.h"

namespace kit {

std::string counted(size_t n, const std::string& singular, const std::string& plural) {
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

std::string padded(const std::string& s, size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

}  // namespace kit
