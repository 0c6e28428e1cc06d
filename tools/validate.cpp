// validate PROGRAM [--strict] [FILE...]: whether each FILE (standard input when none is given, or for "-") is a
// well-formed input of PROGRAM within its limits and its problem's preconditions; with --strict, also in the
// canonical layout a judge's files should have. Each file is read as a stream: the check stops at its first
// fault and holds a token and what one case's checks need, never the file. Valid: silent. Invalid: one line
// "FILE:LINE:COLUMN: case C: WHAT" on standard error. Exit 0 when all are valid, 1 when one is not, 2 when
// one cannot be read (the others are checked all the same) or for bad usage.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command_line.h"
#include "token_reader.h"
#include "tool_support.h"

namespace {

// ok valid, finding invalid, usage unreadable; the line goes to standard error.
ExitStatus check(const Problem& problem, const std::string& file, bool strict) {
    const bool standard = file == "-";
    const int fd = standard ? 0 : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "validate: cannot open %s: %s\n", file.c_str(), std::strerror(errno));
        return ExitStatus::usage;
    }
    TokenReader in(fd);
    const std::optional<Fault> fault = problem.validate_stream(in, file, strict);
    if (!standard) close(fd);
    // A failed read ends the stream early: whatever was found at that end is not the file's fault.
    if (in.read_errno() != 0) {
        std::fprintf(stderr, "validate: cannot read %s: %s\n", standard ? "standard input" : file.c_str(),
                     std::strerror(in.read_errno()));
        return ExitStatus::usage;
    }
    if (!fault) return ExitStatus::ok;
    std::fprintf(stderr, "%s\n", fault->text().c_str());
    return ExitStatus::finding;
}

}  // namespace

int main(int argc, char** argv) {
    std::string program;
    std::vector<std::string> files;
    bool strict = false;
    CLI::App app{"Checks that inputs are well formed and meet the problem's preconditions.\n"
                 "Valid: prints nothing. Invalid: one line FILE:LINE:COLUMN: case C: WHAT on standard error per "
                 "invalid file. Exit 0 all valid, 1 one invalid, 2 a file unreadable or bad usage.",
                 "validate"};
    add_program(app, program);
    app.add_option("files", files, "the inputs; standard input when none is given, or for -");
    app.add_flag("--strict", strict,
                 "also the canonical form of a judge's files: the format's layout, single spaces, \\n line ends, "
                 "a final newline, no empty line, no +, no leading zero, no -0");
    parse_command_line(app, argc, argv, "validate");
    const Problem& problem = problem_or_stop("validate", program);
    if (files.empty()) files.push_back("-");
    ExitStatus status = ExitStatus::ok;
    for (const std::string& file : files) status = std::max(status, check(problem, file, strict));
    return exit_code(status);
}
