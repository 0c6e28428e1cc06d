// The checking kit end to end: stress against planted wrong solutions and against our own programs,
// its failure folders and replay lines, testset's files, and bad usage of both.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "generate.h"
#include "problem.h"
#include "process.h"
#include "verdict.h"

namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The line of `text` that starts with `head`, without it; "" when there is none.
std::string line_after(const std::string& text, const std::string& head) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(head, 0) == 0) return line.substr(head.size());
    return "";
}

std::string our_bin(const std::string& program) {
    return program == "exitorder" ? EXITORDER_BIN : program == "linestrike" ? LINESTRIKE_BIN : SWEEPTOUR_BIN;
}

struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        path = make_temp_file("kit-test");
        std::filesystem::remove(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
};

std::string fault_of(const std::string& program, const std::string& input, const std::string& file) {
    return fault_text(find_problem(program)->validate(input, file));
}

InputSize size_of(const std::string& program, const std::string& input) {
    Problem::Parsed parsed = find_problem(program)->parse(input, "-");
    return parsed.input ? parsed.input->size() : InputSize{};
}

ProcessResult stress(const std::vector<std::string>& args, double timeout = 300) {
    ProcessOptions options;
    options.args = args;
    options.timeout_seconds = timeout;
    return run_process(STRESS_BIN, "", options);
}

struct Planted {
    const char* program;
    const char* solution;
    std::vector<std::string> options;
    const char* verdict;
    size_t max_items;  // of the shrunk input
};

// Names the case in test listings instead of its bytes.
void PrintTo(const Planted& p, std::ostream* os) {
    *os << p.solution;
}

class PlantedFault : public ::testing::TestWithParam<Planted> {};

// Each planted fault is found, shrunk to a small input, saved with the five files, replayed by its own
// replay line, and reported alike with one job and with four.
TEST_P(PlantedFault, FoundShrunkSavedAndReplayed) {
    {
        const Planted& p = GetParam();
        const std::string solution = std::string(PLANTED_DIR) + "/planted_" + p.solution;
        std::string shrunk[2], test_line[2];
        for (int round = 0; round < 2; ++round) {
            ScratchDir out;
            std::vector<std::string> args{p.program, "--seed", "20261222", "--tests", "300", "-j", round == 0 ? "1" : "4",
                                          "--out", out.path.string()};
            args.insert(args.end(), p.options.begin(), p.options.end());
            args.insert(args.end(), {"--", solution});
            ProcessResult r = stress(args);
            ASSERT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_EQ(line_after(r.out, "seed "), "20261222");
            std::vector<std::filesystem::path> folders;
            for (const auto& entry : std::filesystem::directory_iterator(out.path)) folders.push_back(entry.path());
            ASSERT_EQ(folders.size(), 1u) << r.out;
            const std::filesystem::path& dir = folders.front();
            for (const char* file : {"input.txt", "original.txt", "expected.txt", "got.txt", "verdict.txt", "trace.txt", "picture.svg"})
                EXPECT_TRUE(std::filesystem::is_regular_file(dir / file)) << file;
            // The trace explains our answer of the shrunk input and notes what the solution wrote.
            const std::string trace = slurp(dir / "trace.txt");
            EXPECT_EQ(trace.rfind(std::string(p.program) + ", case 1: ", 0), 0u) << trace;
            if (std::string(p.verdict) == "wrong answer") {
                EXPECT_NE(trace.find("(the solution answered "), std::string::npos) << trace;
            }
            EXPECT_EQ(slurp(dir / "picture.svg").rfind("<?xml", 0), 0u);
            const std::string input = slurp(dir / "input.txt");
            const std::string verdict = slurp(dir / "verdict.txt");
            test_line[round] = verdict.substr(0, verdict.find('\n'));
            shrunk[round] = input;
            EXPECT_NE(test_line[round].find(std::string(": ") + p.verdict), std::string::npos) << verdict;
            EXPECT_NE(r.out.find(test_line[round]), std::string::npos) << "the verdict goes to standard output too";
            EXPECT_EQ(fault_of(p.program, input, "input.txt"), "");
            EXPECT_EQ(fault_of(p.program, slurp(dir / "original.txt"), "original.txt"), "");
            EXPECT_EQ(size_of(p.program, input).cases, 1u) << input;
            EXPECT_LE(size_of(p.program, input).items, p.max_items) << input;
            // The files describe one run on the shrunk input: our answers, and what the solution printed.
            EXPECT_EQ(slurp(dir / "expected.txt"), run_process(our_bin(p.program), input).out);
            if (std::string(p.verdict) == "wrong answer") {
                ProcessResult again = run_process(solution, input);
                EXPECT_EQ(slurp(dir / "got.txt"), again.out);
                EXPECT_NE(first_difference(slurp(dir / "expected.txt"), again.out), "");
            }
            // The replay line runs the original test again and fails the same way.
            std::vector<std::string> replay = words_of(line_after(verdict, "replay: "));
            ASSERT_GE(replay.size(), 4u) << verdict;
            EXPECT_EQ(replay.front(), "stress");
            replay.erase(replay.begin());
            ScratchDir again_out;
            replay.insert(replay.begin() + 1, {"--no-shrink", "--out", again_out.path.string()});
            ProcessResult replayed = stress(replay);
            EXPECT_EQ(replayed.status, 1) << replayed.out << replayed.err;
            const std::string original = line_after(verdict, "original test: ");
            EXPECT_NE(replayed.out.find(test_line[round].substr(0, test_line[round].find(':')) + ": " + original),
                      std::string::npos)
                << replayed.out << "\nwanted: " << original;
        }
        EXPECT_EQ(test_line[0], test_line[1]) << "the same failure whatever the number of jobs";
        EXPECT_EQ(shrunk[0], shrunk[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stress, PlantedFault,
    ::testing::Values(Planted{"exitorder", "exitorder_no_tie", {}, "wrong answer", 3},
                      Planted{"linestrike", "linestrike_unshared", {}, "wrong answer", 4},
                      Planted{"sweeptour", "sweeptour_nearest", {}, "wrong answer", 6},
                      Planted{"sweeptour", "sweeptour_crash", {}, "crash", 6},
                      Planted{"exitorder", "exitorder_hang", {"--timeout", "0.5", "--shrink-time", "20"}, "time-out", 4},
                      Planted{"linestrike", "linestrike_hog", {"--memory", "256"}, "memory limit", 3}),
    [](const ::testing::TestParamInfo<Planted>& param) { return std::string(param.param.solution); });

// Our own programs as the solution pass, against themselves and against the brute force.
TEST(Stress, CorrectSolutionsPass) {
    for (const char* program : {"exitorder", "linestrike", "sweeptour"}) {
        SCOPED_TRACE(program);
        ProcessResult r = stress({program, "--seed", "3", "--tests", "1000", "--", our_bin(program)});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("1000 tests passed"), std::string::npos) << r.out;
        ProcessResult b = stress({program, "--seed", "4", "--tests", "300", "--against", "brute", "--", our_bin(program)});
        EXPECT_EQ(b.status, 0) << b.out << b.err;
        EXPECT_EQ(r.err, "") << "no progress line when standard error is not a terminal";
    }
}

// A test's input depends on the seed and its number only: a replayed passing test passes alone.
TEST(Stress, ReplayedTestIsTheSameTest) {
    ProcessResult r = stress({"sweeptour", "--seed", "9", "--test", "42", "--", SWEEPTOUR_BIN});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("test 42 passed"), std::string::npos) << r.out;
}

uint64_t fnv1a(const std::string& s) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

// A seed means the same inputs with every compiler and standard library (the suite runs under gcc and clang),
// and from one version to the next: a change here breaks every replay line users have kept.
TEST(Generator, SeedsMeanTheSameInputsEverywhere) {
    const std::pair<const char*, uint64_t> pinned[] = {
        {"exitorder", 0x811c4a2217e53d92ULL}, {"linestrike", 0x40c3a8ec6640f500ULL}, {"sweeptour", 0x39a0bdcdaf4a28a1ULL}};
    for (const auto& [program, hash] : pinned) {
        std::string all;
        for (const std::string& kind : generator_kinds(program))
            for (SizeClass size : {SizeClass::small, SizeClass::medium})
                for (uint64_t test = 1; test <= 3; ++test) all += generate_input(program, kind, size, 1, test);
        EXPECT_EQ(fnv1a(all), hash) << program;
    }
    EXPECT_EQ(generate_input("sweeptour", "zeros", SizeClass::small, 1, 1),
              "4\n3 2\n5 0\n3 1\n5 4\n6 6\n0 3 0 3 0\n8 1\n5 3 15 19 15 3 0\n");
}

TEST(Kit, BadUsage) {
    struct Usage {
        const char* tool;
        std::vector<std::string> args;
        const char* message;
    } rows[] = {
        {STRESS_BIN, {"nosuch", "--", "/bin/cat"}, "stress: unknown program 'nosuch'"},
        {STRESS_BIN, {"exitorder", "/bin/cat"}, "stress: missing `--`"},
        {STRESS_BIN, {"exitorder", "--"}, "stress: no command after `--`"},
        {STRESS_BIN, {"exitorder", "--", "/no/such/solution"}, "stress: cannot start /no/such/solution"},
        {STRESS_BIN, {"exitorder", "--size", "huge", "--", "/bin/cat"}, "stress: unknown size 'huge'"},
        {STRESS_BIN, {"exitorder", "--kind", "dense", "--", "/bin/cat"}, "stress: unknown kind 'dense' for exitorder"},
        {STRESS_BIN, {"exitorder", "--against", "brute", "--size", "max", "--", "/bin/cat"}, "stress: --against brute works on --size small only"},
        {STRESS_BIN, {"exitorder", "--tests", "x", "--", "/bin/cat"}, "stress: "},
        {STRESS_BIN, {"exitorder", "--bogus", "--", "/bin/cat"}, "stress: "},
        {TESTSET_BIN, {"exitorder"}, "testset: "},
        {TESTSET_BIN, {"nosuch", "--out", "/tmp/x"}, "testset: unknown program 'nosuch'"},
        {TESTSET_BIN, {"linestrike", "--out", "/tmp/x", "--count", "-1"}, "testset: --count takes 0..1000"},
    };
    for (const Usage& u : rows) {
        ProcessOptions options;
        options.args = u.args;
        ProcessResult r = run_process(u.tool, "", options);
        SCOPED_TRACE(u.args.front() + " ... " + u.args.back());
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_EQ(r.err.rfind(u.message, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
}

TEST(Testset, SameFilesTwiceEveryInputValidAnswersOurs) {
    for (const Problem* problem : all_problems()) {
        const std::string& program = problem->name();
        SCOPED_TRACE(program);
        ScratchDir a, b;
        for (const ScratchDir* dir : {&a, &b}) {
            ProcessOptions options;
            options.args = {program, "--out", dir->path.string(), "--seed", "5", "--count", "2"};
            options.timeout_seconds = 300;
            ProcessResult r = run_process(TESTSET_BIN, "", options);
            ASSERT_EQ(r.status, 0) << r.err;
        }
        size_t inputs = 0;
        for (const auto& entry : std::filesystem::directory_iterator(a.path)) {
            const std::filesystem::path name = entry.path().filename();
            EXPECT_EQ(slurp(entry.path()), slurp(b.path / name)) << name;
            if (name.extension() != ".in") continue;
            ++inputs;
            const std::string input = slurp(entry.path());
            EXPECT_EQ(fault_of(program, input, name.string()), "") << name;
            std::filesystem::path answer = entry.path();
            answer.replace_extension(".ans");
            EXPECT_EQ(slurp(answer), run_process(our_bin(program), input).out) << name;
        }
        EXPECT_GE(inputs, 7u);
        EXPECT_EQ(slurp(a.path / "01.in"), slurp(std::string(EXAMPLES_DIR) + "/" + program + ".in"));
    }
}

}  // namespace
