// What the package tool carries of each problem, generated at build time from the project's sources (see
// CMakeLists.txt here): the strict validator with a main, our program, and planted wrong and slow solutions.
#pragma once
#include <string_view>
#include <vector>

struct NamedSource {
    std::string_view name;  // the planted solution's name, tests/planted/NAME.cpp
    std::string_view text;  // one C++ file that builds alone
};

struct ProblemSources {
    std::string_view problem;
    std::string_view validator;
    std::string_view solution;
    std::vector<NamedSource> wrong;  // meant to get a wrong answer
    std::vector<NamedSource> slow;   // meant to run out of time, right where they finish
};
