// validate PROGRAM [FILE]: whether FILE (standard input when absent or "-") is a well-formed input of PROGRAM
// within its limits and its problem's preconditions. Valid: silent, exit 0. Invalid: one line
// "FILE:LINE:COLUMN: case C: WHAT" on standard error, exit 1. Bad usage: one line, exit 2.
#include <cstdio>
#include <string>

#include "command_line.h"
#include "tool_support.h"

int main(int argc, char** argv) {
    std::string program;
    std::string file = "-";
    CLI::App app{"Checks that an input is well formed and meets the problem's preconditions.\n"
                 "Valid: prints nothing, exit 0. Invalid: one line FILE:LINE:COLUMN: case C: WHAT on standard "
                 "error, exit 1. Bad usage: exit 2.",
                 "validate"};
    app.add_option("program", program, problem_names())->required();
    app.add_option("file", file, "the input; standard input when absent or -")->capture_default_str();
    parse_command_line(app, argc, argv, "validate");
    const Problem& problem = problem_or_stop("validate", program);

    std::string text;
    if (std::optional<std::string> error = read_input(file, text)) stop("validate", 2, *error);
    const std::optional<Fault> fault = problem.validate(text, file);
    if (!fault) return 0;
    std::fprintf(stderr, "%s\n", fault->text().c_str());
    return 1;
}
