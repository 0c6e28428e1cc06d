// gen PROGRAM ARGS: a random input of PROGRAM on standard output, drawn as its descriptor draws it from ARGS
// (SEED CASES N and what else the problem takes; `gen PROGRAM` alone says which). Called through a link named
// gen_PROGRAM, the program is the one the name gives, and ARGS follow at once.
#include <cstdio>
#include <string>
#include <vector>

#include "problem.h"

int main(int argc, char** argv) {
    std::string command = argc > 0 ? argv[0] : "gen";
    command = command.substr(command.find_last_of('/') + 1);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string program;
    if (command.rfind("gen_", 0) == 0) {
        program = command.substr(4);
    } else {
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
    // their bound): what gen prints is always a valid input.
    if (const std::optional<Fault> fault = problem->validate(*input, "the input drawn")) {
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
