// The first fault of an input, as every validator reports it and every tool prints it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct Fault {
    std::string file;
    int64_t line = 1;    // 1-based
    int64_t column = 1;  // 1-based, in bytes
    int32_t case_no = 0;  // 0 outside every case: before the first and after the last
    std::string what;

    // "FILE:LINE:COLUMN: case C: WHAT" (no "case C: " outside every case), without a newline.
    std::string text() const {
        std::string line_text = file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
        if (case_no > 0) line_text += "case " + std::to_string(case_no) + ": ";
        return line_text + what;
    }
};

// The message of a fault, or "" for none: for callers that print or compare the line.
inline std::string fault_text(const std::optional<Fault>& fault) {
    return fault ? fault->text() : "";
}
