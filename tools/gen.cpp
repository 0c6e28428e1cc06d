// gen PROGRAM ARGS: a random input of PROGRAM on standard output, drawn as its descriptor draws it from ARGS
// (SEED CASES N and what else the problem takes; `gen PROGRAM` alone says which, `gen --help` says it for
// every problem). Called through a link named gen_PROGRAM, the program is the one the name gives, and ARGS
// follow at once. What it prints is inside the problem's stated input (validate --strict takes it).
#include <cstdio>
#include <string>
#include <vector>

#include "problem.h"
#include "token_reader.h"

namespace {

bool asks_help(const std::vector<std::string>& args) {
    return args.size() == 1 && (args[0] == "--help" || args[0] == "-h");
}

// The usage of every problem, or of one (gen_PROGRAM --help), on standard output.
int help(const std::string& command, const Problem* one) {
    std::string text;
    if (one) {
        text = "usage: " + command + " " + one->gen_usage() + "\n";
    } else {
        text = "usage: gen PROGRAM ARGS: a random input of PROGRAM (" + problem_names() +
               ") on standard output, inside the problem's stated limits\n";
        for (const Problem* p : all_problems()) text += "  gen " + p->name() + " " + p->gen_usage() + "\n";
    }
    return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 0 ? argv[0] : "gen";
    command = command.substr(command.find_last_of('/') + 1);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string program;
    if (command.rfind("gen_", 0) == 0) {
        program = command.substr(4);
    } else {
        if (asks_help(args)) return help(command, nullptr);
        if (args.empty()) {
            std::fprintf(stderr, "usage: gen PROGRAM SEED CASES N ... (%s)\n", problem_names().c_str());
            return 2;
        }
        program = args.front();
        args.erase(args.begin());
        command = "gen " + program;
    }
    const Problem* problem = find_problem(program);
    if (!problem) {
        std::fprintf(stderr, "%s: %s\n", command.c_str(), unknown_problem(program).c_str());
        return 2;
    }
    if (asks_help(args)) return help(command, problem);
    if (args.size() < problem->gen_least_args()) {
        std::fprintf(stderr, "usage: %s %s\n", command.c_str(), problem->gen_usage());
        return 2;
    }
    std::string why;
    const std::optional<std::string> input = problem->gen_input(args, why);
    if (!input) {
        std::fprintf(stderr, "%s: %s\n", command.c_str(), why.c_str());
        return 2;
    }
    // Arguments within their ranges can still ask for what the problem does not allow (sweeptour's sums past
    // their bound, sizes whose sum over the cases passes its bound): what gen prints is always a valid input,
    // inside the stated limits.
    TokenReader drawn(*input);
    if (const std::optional<Fault> fault = problem->validate_stream(drawn, "the input drawn", true)) {
        std::fprintf(stderr, "%s: these arguments draw an input that is not valid: %s\n", command.c_str(),
                     fault->text().c_str());
        return 2;
    }
    if (std::fwrite(input->data(), 1, input->size(), stdout) != input->size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write standard output\n", command.c_str());
        return 1;
    }
    return 0;
}
