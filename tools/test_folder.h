// A folder of tests as judge and strength read it: every NAME.in, with NAME.ans where there is one, in natural
// order.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace kit {

struct Test {
    std::string name;  // NAME of NAME.in
    std::filesystem::path input;
    std::filesystem::path answer;  // NAME.ans, empty when there is none
};

// "2" before "10": runs of digits compare by value, the rest byte by byte; equal values by their spelling.
bool natural_less(const std::string& a, const std::string& b);

// The tests of dir, or stop(tool, usage, ...): no such folder, not a folder, unreadable, no NAME.in in it.
std::vector<Test> tests_in(const char* tool, const std::string& dir);

}  // namespace kit
