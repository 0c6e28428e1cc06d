// The recipe for adding a problem (docs/design.md), shown: addup, a problem made of its own files under
// tests/recipe/ and one line, add_problem(addup TEST_ONLY ...), goes through every tool of the kit. A tool that
// needs anything more of a problem than the recipe names fails here first.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "our_programs.h"
#include "problem.h"
#include "process.h"
#include "scratch.h"

using namespace kit;

namespace {

namespace fs = std::filesystem;

const std::string example = std::string(PROJECT_DIR) + "/tests/recipe/examples/addup.in";

// One of the tests' copies of the tools, which know addup.
ProcessResult tool(const std::string& name, const std::vector<std::string>& args, const std::string& input = "") {
    ProcessOptions options;
    options.args = args;
    options.timeout_seconds = 300;
    return run_process(std::string(TEST_TOOLS_DIR) + "/" + name, input, options);
}

std::vector<std::string> with_command(std::vector<std::string> args, const std::string& command) {
    args.push_back("--");
    args.push_back(command);
    return args;
}

// The problem is in the tests' registry, after every problem of the list, and nowhere else.
TEST(Recipe, RegisteredForTheTestsAlone) {
    const Problem* addup = find_problem("addup");
    ASSERT_NE(addup, nullptr);
    EXPECT_EQ(all_problems().back(), addup);
    EXPECT_NE(problem_names().find(" or addup"), std::string::npos) << problem_names();
    ProcessOptions options;
    options.args = {"addup", example};
    ProcessResult installed = run_process(VALIDATE_BIN, "", options);
    EXPECT_EQ(installed.status, 2);
    EXPECT_EQ(installed.err.rfind("validate: unknown program 'addup' (", 0), 0u) << installed.err;
}

// validate and gen: the example and generated inputs are valid, a broken one is refused at its place.
TEST(Recipe, ValidateAndGen) {
    ProcessResult ok = tool("validate", {"addup", "--strict", example});
    EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
    ProcessResult bad = tool("validate", {"addup", "-"}, "1\n2\n5\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "-:4:1: case 1: input ends inside number 2 of 2\n");
    ProcessResult generated = tool("gen", {"addup", "7", "3", "5"});
    ASSERT_EQ(generated.status, 0) << generated.err;
    EXPECT_EQ(tool("validate", {"addup", "--strict", "-"}, generated.out).status, 0) << generated.out;
    EXPECT_EQ(tool("gen", {"addup", "7"}).err, "usage: gen addup SEED CASES N\n");
}

// stress: ours passes against ours and against the brute force; a wrong solution is found and shrunk to the
// least case that shows it: three numbers, the last one not 0.
TEST(Recipe, StressFindsAndShrinksAWrongSolution) {
    ScratchDir out;
    ProcessResult ours = tool("stress", {"addup", "--seed", "1", "--tests", "200", "--", program_bin("addup")});
    EXPECT_EQ(ours.status, 0) << ours.out << ours.err;
    ProcessResult brute = tool("stress", {"addup", "--seed", "1", "--tests", "200", "--against", "brute", "--size",
                                          "small", "--", program_bin("addup")});
    EXPECT_EQ(brute.status, 0) << brute.out << brute.err;

    ProcessResult wrong = tool("stress", with_command({"addup", "--seed", "1", "--tests", "200", "--out", out.path.string()},
                                                      WRONG_BIN));
    EXPECT_EQ(wrong.status, 1) << wrong.out << wrong.err;
    EXPECT_NE(wrong.out.find("wrong answer"), std::string::npos) << wrong.out;
    const std::vector<fs::path> folders = out.entries();
    ASSERT_EQ(folders.size(), 1u);
    const std::string input = slurp(folders[0] / "input.txt");
    EXPECT_TRUE(std::regex_match(input, std::regex("1\n3\n0 0 -?1\n"))) << input;
    EXPECT_NE(slurp(folders[0] / "report.html").find("<svg"), std::string::npos);
}

// testset makes a set our program answers, judge passes ours on it and fails the wrong one.
TEST(Recipe, TestsetAndJudge) {
    ScratchDir dir;
    const fs::path set = dir.path / "set";
    ProcessResult made = tool("testset", {"addup", "--out", set.string(), "--count", "3"});
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    ASSERT_TRUE(fs::exists(set / "index.txt"));
    EXPECT_EQ(tool("validate", {"addup", "--strict", (set / "01.in").string()}).status, 0);

    ProcessResult ours = tool("judge", with_command({"addup", set.string()}, program_bin("addup")));
    EXPECT_EQ(ours.status, 0) << ours.out << ours.err;
    ProcessResult wrong = tool("judge", with_command({"addup", set.string(), "--report", (dir.path / "r").string()},
                                                     WRONG_BIN));
    EXPECT_EQ(wrong.status, 1) << wrong.out << wrong.err;
    EXPECT_NE(wrong.out.find("wrong answer"), std::string::npos) << wrong.out;
}

// explain: the trace of a case, its picture, and a case that is not there.
TEST(Recipe, Explain) {
    ScratchDir dir;
    const std::string svg = (dir.path / "case.svg").string();
    ProcessResult r = tool("explain", {"addup", example, "--case", "2", "--svg", svg});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("answer: 6\n"), std::string::npos) << r.out;
    EXPECT_EQ(slurp(svg).rfind("<svg", 0), 0u);
    ProcessResult missing = tool("explain", {"addup", example, "--case", "9"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("case 9 is not in"), std::string::npos) << missing.err;
}

// profile: ours against ours over the problem's own plan, every size of it.
TEST(Recipe, Profile) {
    ProcessResult r = tool("profile", with_command({"addup", "--timeout", "30"}, program_bin("addup")));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const ProfileStep& step : find_problem("addup")->profile_plan().steps)
        EXPECT_NE(r.out.find(step.label), std::string::npos) << step.label << " in\n" << r.out;
    EXPECT_NE(r.out.find("growth of the time with N"), std::string::npos) << r.out;
}

}  // namespace
