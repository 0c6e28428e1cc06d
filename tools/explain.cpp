// explain PROGRAM [FILE] [--case C] [--svg OUT.svg]: how the answer of one case comes about, as a trace
// computed by the brute-force methods, and optionally as an SVG picture.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "command_line.h"
#include "explain.h"
#include "generate.h"

namespace {

[[noreturn]] void die(int status, const std::string& message) {
    std::fprintf(stderr, "explain: %s\n", message.c_str());
    std::exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    std::string program;
    std::string file = "-";
    size_t case_no = 1;
    std::string svg_path;
    CLI::App app{"Explains one case's answer: a trace by the brute-force method, and optionally an SVG picture.",
                 "explain"};
    app.add_option("program", program, "exitorder, linestrike or sweeptour")->required();
    app.add_option("file", file, "the input; standard input when absent or -")->capture_default_str();
    app.add_option("--case", case_no, "the case to explain, from 1")->capture_default_str();
    app.add_option("--svg", svg_path, "also draw the case into this SVG file");
    parse_command_line(app, argc, argv, "explain");
    if (generator_kinds(program).empty()) die(2, "unknown program '" + program + "' (exitorder, linestrike or sweeptour)");
    if (case_no < 1) die(2, "--case takes a case number from 1");

    std::stringstream text;
    if (file == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream f(file, std::ios::binary);
        if (!f) die(2, "cannot open " + file + ": " + std::strerror(errno));
        text << f.rdbuf();
    }
    Explanation e = explain_case(program, text.str(), file, case_no, !svg_path.empty());
    if (e.status != 0) {
        if (e.invalid_input) std::fprintf(stderr, "%s\n", e.error.c_str());
        else std::fprintf(stderr, "explain: %s\n", e.error.c_str());
        return 1;
    }
    if (!svg_path.empty()) {
        std::ofstream out(svg_path, std::ios::binary);
        out << e.svg;
        out.close();
        if (!out) die(1, "cannot write " + svg_path);
    }
    std::fputs(e.trace.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
