// addup's limits, for the program and its validator.
#pragma once

inline constexpr int ADDUP_MAX_ITEMS = 4000;   // numbers in a case
inline constexpr int ADDUP_MAX_VALUE = 1000000;  // |number|
inline constexpr int ADDUP_MAX_CASES = 1000;     // a judge's input: 1 <= T <= this
