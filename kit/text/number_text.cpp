#include "number_text.h"

#include <cstdio>

namespace kit {

std::string wide_text(Wide v) {
    if (v == 0) return "0";
    std::string digits;
    // From the value itself, digit by digit: negating the most negative value would overflow.
    for (Wide x = v; x != 0; x /= 10) {
        const int d = static_cast<int>(x % 10);
        digits.insert(digits.begin(), static_cast<char>('0' + (d < 0 ? -d : d)));
    }
    return v < 0 ? "-" + digits : digits;
}

std::string half_text(int64_t twice) {
    const int64_t whole = twice / 2;
    if (twice % 2 == 0) return std::to_string(whole);
    // -1 / 2 is 0, which has no sign of its own to print.
    return (twice < 0 && whole == 0 ? "-" : "") + std::to_string(whole) + ".5";
}

std::string fixed2_text(double v) {
    char buf[400];  // the widest double in %.2f is about 312 characters
    std::snprintf(buf, sizeof buf, "%.2f", v);
    const std::string s = buf;
    return s == "-0.00" ? "0.00" : s;
}

}  // namespace kit
