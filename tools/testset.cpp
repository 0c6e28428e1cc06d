// testset PROGRAM --out DIR [--seed S] [--count N]: a numbered test set for a judge, 01.in/01.ans, ...:
// the bundled example, N small tests of every generator kind, then one medium and one max test of each.
#include <cstdio>
#include <filesystem>

#include "command_line.h"
#include "process.h"
#include "tool_support.h"

namespace {

struct Planned {
    std::string input;
    std::string origin;
};

}  // namespace

int main(int argc, char** argv) {
    std::string program;
    std::string out_dir;
    uint64_t seed = 1;
    int count = 3;
    CLI::App app{"Writes a numbered test set (NN.in, NN.ans) with our program's answers.", "testset"};
    app.add_option("program", program, problem_names())->required();
    app.add_option("--out", out_dir, "folder to write the tests into")->required();
    app.add_option("--seed", seed, "seed of the generated tests")->capture_default_str();
    app.add_option("--count", count, "small tests per generator kind")->capture_default_str();
    parse_command_line(app, argc, argv, "testset");
    const Problem& problem = problem_or_stop("testset", program);
    if (count < 0 || count > 1000) stop("testset", 2, "--count takes 0..1000");
    std::string ours = our_program_path(program);
    if (ours.empty()) stop("testset", 2, "cannot find our " + program + " beside this tool");

    std::vector<Planned> plan{{std::string(problem.example()), "the bundled example examples/" + program + ".in"}};
    uint64_t test = 1;
    for (SizeClass size : {SizeClass::small, SizeClass::medium, SizeClass::max}) {
        for (const std::string& kind : problem.kinds()) {
            const int tests = size == SizeClass::small ? count : 1;
            for (int i = 0; i < tests; ++i, ++test) {
                plan.push_back({problem.generate(kind, size, seed, test),
                                "kind " + kind + ", size " + size_class_name(size) + ", seed " + std::to_string(seed) +
                                    ", test " + std::to_string(test)});
            }
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    if (ec) stop("testset", 1, "cannot create " + out_dir + ": " + ec.message());
    const int width = std::max(2, static_cast<int>(std::to_string(plan.size()).size()));
    std::string index;
    for (size_t i = 0; i < plan.size(); ++i) {
        std::string number = std::to_string(i + 1);
        const std::string name = std::string(static_cast<size_t>(width) - number.size(), '0') + number;
        if (std::optional<Fault> fault = problem.validate(plan[i].input, name + ".in"))
            stop("testset", 3, "internal error: an invalid test (a bug of ours): " + fault->text());
        ProcessOptions options;
        options.timeout_seconds = 120;
        ProcessResult r = run_process(ours, plan[i].input, options);
        if (r.status != 0) stop("testset", 3, "internal error: " + program + " failed on " + name + ".in: " + r.err);
        for (const auto& [file, text] : {std::pair{name + ".in", plan[i].input}, std::pair{name + ".ans", r.out}})
            if (std::optional<std::string> error = write_file(std::filesystem::path(out_dir) / file, text))
                stop("testset", 1, *error);
        index += name + ": " + plan[i].origin + "\n";
    }
    if (std::optional<std::string> error = write_file(std::filesystem::path(out_dir) / "index.txt", index))
        stop("testset", 1, *error);
    std::printf("%zu tests written to %s (index.txt says where each comes from)\n", plan.size(), out_dir.c_str());
    return 0;
}
