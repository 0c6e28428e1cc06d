// explain PROGRAM [FILE] [--case C] [--svg OUT.svg]: how the answer of one case comes about, as a trace
// computed by the brute-force methods, and optionally as an SVG picture. The input is read as a stream and
// only case C is kept, so memory is bounded by that case, not by the input.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "command_line.h"
#include "explanation.h"
#include "token_reader.h"
#include "tool_support.h"

using namespace kit;

int main(int argc, char** argv) {
    std::string program;
    std::string file = "-";
    std::string case_text = "1";
    std::string svg_path;
    CLI::App app{"Explains one case's answer: a trace by the brute-force method, and optionally an SVG picture.",
                 "explain"};
    add_program(app, program);
    app.add_option("file", file, "the input; standard input when absent or -")->capture_default_str();
    app.add_option("--case", case_text, "the case to explain, from 1")->capture_default_str()->type_name("UINT");
    app.add_option("--svg", svg_path, "also draw the case into this SVG file");
    parse_command_line(app, argc, argv, "explain");
    const Problem& problem = problem_or_stop("explain", program);
    const size_t case_no = whole_option("explain", "--case", case_text, 1, SIZE_MAX, {"a case number from 1", false});

    if (!svg_path.empty())
        if (std::optional<std::string> error = check_output(svg_path)) stop("explain", ExitStatus::usage, *error);
    const bool standard = file == "-";
    const int fd = standard ? 0 : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) stop("explain", ExitStatus::usage, "cannot open " + file + ": " + std::strerror(errno));
    TokenReader in(fd);
    Problem::Parsed parsed = problem.parse_case(in, file, case_no);
    if (in.read_errno() != 0)
        stop("explain", ExitStatus::usage, "cannot read " + (standard ? std::string("standard input") : file) + ": " + std::strerror(in.read_errno()));
    if (!standard) close(fd);
    if (!parsed.input) {
        std::fprintf(stderr, "%s\n", parsed.fault->text().c_str());
        return exit_code(ExitStatus::finding);
    }
    Explanation e = parsed.input->explain(case_no, !svg_path.empty(), nullptr);
    if (e.status != 0) stop("explain", ExitStatus::finding, e.error);
    if (!svg_path.empty()) {
        if (std::optional<std::string> error = write_output(svg_path, e.svg)) stop("explain", ExitStatus::finding, *error);
    }
    std::fputs(e.trace.c_str(), stdout);
    return exit_code(std::fflush(stdout) == 0 ? ExitStatus::ok : ExitStatus::finding);
}
