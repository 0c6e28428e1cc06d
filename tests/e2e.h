// End-to-end helpers shared by the three programs' suites: a table row run against the built binary,
// the bundled example, and a standard output that cannot be written.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "process.h"

struct Row {
    const char* name;
    std::string input;
    std::string out;
    int status;
    std::string err_part;  // empty: standard error must be empty
};

// Standard output is compared whole even for a row that ends in an error, so answers written
// before the error count too. err_part may stand anywhere in the message.
inline void check_row(const std::string& program, const Row& row, const kit::ProcessResult& r) {
    SCOPED_TRACE(row.name);
    EXPECT_NE(r.end, kit::RunEnd::timed_out);
    EXPECT_EQ(r.status, row.status) << "input:\n" << row.input;
    EXPECT_EQ(r.out, row.out) << "input:\n" << row.input;
    if (row.err_part.empty()) {
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_EQ(r.err.rfind(program + ": error: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(row.err_part), std::string::npos) << r.err;
        // The first newline must also be the last character, so a second line or a missing line
        // end fails.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as empty.
inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void check_bundled_example(const std::string& bin, const std::string& program) {
    std::string dir = std::string(EXAMPLES_DIR) + "/" + program;
    kit::ProcessResult r = kit::run_process(bin, read_file(dir + ".in"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, read_file(dir + ".out"));
}

// On Linux each write to /dev/full fails with "no space left", so a valid input must still end
// with status 1. Only the start of the message is compared, which leaves room for a reason after
// it.
inline void check_full_output_device(const std::string& bin, const std::string& program, const std::string& input) {
    kit::ProcessOptions options;
    options.stdout_path = "/dev/full";
    kit::ProcessResult r = kit::run_process(bin, input, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(program + ": error: cannot write standard output", 0), 0u) << r.err;
}

// The bundled example with one case more announced than it holds, standard error merged into standard output as a
// terminal or a log file merges them: every answer of the complete cases comes first, then the one error line. A
// program that wrote its error line before flushing its answers would put it first.
inline void check_answers_before_error(const std::string& bin, const std::string& program) {
    const std::string dir = std::string(EXAMPLES_DIR) + "/" + program;
    const std::string example = read_file(dir + ".in");
    const size_t count_end = example.find_first_of(" \t\r\n");
    const long cases = std::stol(example.substr(0, count_end));
    kit::ProcessOptions options;
    options.args = {"-c", "exec \"$0\" 2>&1", bin};
    const kit::ProcessResult r = kit::run_process("/bin/sh", std::to_string(cases + 1) + example.substr(count_end), options);
    EXPECT_EQ(r.status, 1);
    const std::string answers = read_file(dir + ".out");
    ASSERT_EQ(r.out.substr(0, answers.size()), answers) << r.out;
    const std::string error = r.out.substr(answers.size());
    EXPECT_EQ(error.rfind(program + ": error: case " + std::to_string(cases + 1) + ": ", 0), 0u) << r.out;
    EXPECT_EQ(error.find('\n'), error.size() - 1) << "one line: " << error;
}

// Every symbol the program defines for the linker is main, its entry function or in its namespace: its tables and
// helpers cannot meet another program's when their cores share a process (nm over the built program).
inline void check_symbols_are_its_own(const std::string& bin, const std::string& program) {
#ifdef SOLVERS_SANITIZE
    GTEST_SKIP() << "the sanitizers' runtime, linked in, defines libc's names";
#endif
    kit::ProcessOptions options;
    options.args = {"--defined-only", "--demangle", "--extern-only", bin};
    const kit::ProcessResult r = kit::run_process("nm", "", options);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // "ADDRESS TYPE NAME": text, data and bss; weak and toolchain symbols are the compiler's own.
        if (line.size() < 20 || std::string("TDBR").find(line[17]) == std::string::npos) continue;
        const std::string name = line.substr(19);
        if (name[0] == '_' || name.find('@') != std::string::npos || name.rfind("std::", 0) == 0) continue;
        if (name == "main" || name == "data_start" || name.rfind(program + "_run(", 0) == 0 || name.rfind(program + "::", 0) == 0) continue;
        ADD_FAILURE() << program << " exports " << name;
    }
}
