// validate PROGRAM [FILE]: whether FILE (standard input when absent or "-") is a well-formed input of PROGRAM
// within its limits and its problem's preconditions. Valid: silent, exit 0. Invalid: one line
// "FILE:LINE:COLUMN: case C: WHAT" on standard error, exit 1. Bad usage: one line, exit 2.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "command_line.h"
#include "validate.h"

namespace {

[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "validate: %s\n", message.c_str());
    std::exit(2);
}

// The whole stream; false with errno's text in error when a read fails (a folder, a broken device).
bool read_all(std::FILE* f, std::string& text, std::string& error) {
    char buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    if (std::ferror(f)) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string program;
    std::string file = "-";
    CLI::App app{"Checks that an input is well formed and meets the problem's preconditions.\n"
                 "Valid: prints nothing, exit 0. Invalid: one line FILE:LINE:COLUMN: case C: WHAT on standard "
                 "error, exit 1. Bad usage: exit 2.",
                 "validate"};
    app.add_option("program", program, "exitorder, linestrike or sweeptour")->required();
    app.add_option("file", file, "the input; standard input when absent or -")->capture_default_str();
    parse_command_line(app, argc, argv, "validate");
    if (!is_validated_program(program))
        usage_error("unknown program '" + program + "' (exitorder, linestrike or sweeptour)");

    std::string text;
    std::string error;
    if (file == "-") {
        if (!read_all(stdin, text, error)) usage_error("cannot read standard input: " + error);
    } else {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) usage_error("cannot open " + file + ": " + std::strerror(errno));
        const bool ok = read_all(f, text, error);
        std::fclose(f);
        if (!ok) usage_error("cannot read " + file + ": " + error);
    }
    const std::string fault = validate_input(program, text, file);
    if (fault.empty()) return 0;
    std::fprintf(stderr, "%s\n", fault.c_str());
    return 1;
}
