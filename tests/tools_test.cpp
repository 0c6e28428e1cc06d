// What the kit's tools share: one registry of problems, one refusal of an unknown name, one way to read an input
// and to write a file, one reading of the numbers on a command line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "explanation.h"
#include "problem.h"
#include "token_reader.h"
#include "process.h"
#include "scratch.h"
#include "tool_support.h"

using namespace kit;

namespace {

ProcessResult run_tool(const std::string& tool, const std::vector<std::string>& args, const std::string& input = "") {
    ProcessOptions options;
    options.args = args;
    return run_process(tool, input, options);
}

// The build's list of its tools, which make run names, holds every program in the tools folder (a name that gen
// answers to is a link to it), once.
TEST(Tools, TheBuildListsEveryToolItMakes) {
    std::ifstream list(TOOLS_LIST);
    std::vector<std::string> listed;
    for (std::string name; std::getline(list, name);) listed.push_back(name);
    ASSERT_FALSE(listed.empty()) << TOOLS_LIST;
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size());
    for (const auto& entry : std::filesystem::directory_iterator(TOOLS_FOLDER)) {
        if (!entry.is_regular_file() || entry.is_symlink() || access(entry.path().c_str(), X_OK) != 0) continue;
        const std::string name = entry.path().filename().string();
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name << " is not in " << TOOLS_LIST;
    }
    for (const char* tool : {"validate", "stress", "gen"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), tool), listed.end()) << tool;
}

// Only a valid input gives answers and sizes: an invalid one gives its fault and nothing to run on.
TEST(Registry, ParsesOnlyValidInputs) {
    ASSERT_FALSE(all_problems().empty());
    for (const Problem* p : all_problems()) {
        SCOPED_TRACE(p->name());
        EXPECT_EQ(find_problem(p->name()), p);
        EXPECT_FALSE(p->kinds().empty());
        Problem::Parsed bad = p->parse("1\n1 x\n", "t.in");
        EXPECT_EQ(bad.input, nullptr);
        ASSERT_TRUE(bad.fault.has_value());
        EXPECT_EQ(bad.fault->text().rfind("t.in:2:", 0), 0u) << bad.fault->text();
        EXPECT_EQ(fault_text(p->validate("1\n1 x\n", "t.in")), bad.fault->text());

        Problem::Parsed good = p->parse(p->example(), "example");
        ASSERT_NE(good.input, nullptr) << fault_text(good.fault);
        EXPECT_GE(good.input->size().cases, 1u);
        EXPECT_EQ(good.input->answer_lines().size(), good.input->size().cases);
        const std::string expected = slurp(std::string(EXAMPLES_DIR) + "/" + p->name() + ".out");
        EXPECT_EQ(good.input->brute_answers(), expected);
        EXPECT_EQ(good.input->explain(good.input->size().cases + 1, false, nullptr).status, 1);
    }
    EXPECT_EQ(find_problem("Exitorder"), nullptr);
    EXPECT_EQ(find_problem(""), nullptr);
}

// Every tool refuses a name that is no problem's with the same line and exit status 2.
TEST(Tools, UnknownProgramTheSameEverywhere) {
    const std::string why = "unknown program 'sweeptours' (" + problem_names() + ")\n";
    const std::pair<const char*, std::vector<std::string>> rows[] = {
        {VALIDATE_BIN, {"sweeptours", "-"}},
        {EXPLAIN_BIN, {"sweeptours", "-"}},
        {TESTSET_BIN, {"sweeptours", "--out", "/nonexistent/never-made"}},
        {STRESS_BIN, {"sweeptours", "--", "/bin/cat"}},
    };
    for (const auto& [tool, args] : rows) {
        ProcessResult r = run_tool(tool, args);
        const std::string name = std::filesystem::path(tool).filename().string();
        EXPECT_EQ(r.status, 2) << name << ": " << r.err;
        EXPECT_EQ(r.err, name + ": " + why);
        EXPECT_EQ(r.out, "") << name;
    }
}

// The generators' front end draws only what it can and prints only valid inputs: arguments out of range (some
// of which made it loop forever or print shared positions) are refused with exit 2 and nothing on standard
// output; what a problem does not allow past its ranges is refused by the validator.
TEST(Gen, RefusesWhatItCannotDrawAndPrintsOnlyValidInputs) {
    const struct {
        std::vector<std::string> args;
        std::string said;  // the start of the refusal; "" where an input is drawn
    } rows[] = {
        {{"exitorder", "1", "1", "5", "3"}, "gen exitorder: LENGTH takes N - 1 to 2147483647"},
        {{"exitorder", "1", "1", "5", "10", "0"}, "gen exitorder: LABEL_RANGE takes 1 to 2147483647"},
        {{"exitorder", "1", "1", "0"}, "gen exitorder: N takes 1 to 100000"},
        {{"exitorder", "1", "-1", "3"}, "gen exitorder: CASES takes 1 to 100000"},
        {{"exitorder", "1", "0", "3"}, "gen exitorder: CASES takes 1 to 100000"},
        {{"linestrike", "1", "100001", "0", "0", "thin"}, "gen linestrike: CASES takes 1 to 100000"},
        {{"exitorder", "1", "3", "100000"},
         "gen exitorder: these arguments draw an input that is not valid: the input drawn:200004:1: case 3: N = 100000 "
         "takes the sum of N over the cases to 300000, above 200000"},
        {{"exitorder", "1", "2", "5", "4"}, ""},
        {{"linestrike", "1", "1", "-1", "3", "dense"}, "gen linestrike: N takes 0 to 100004"},
        {{"linestrike", "1", "1", "3", "100005", "dense"}, "gen linestrike: M takes 0 to 100004"},
        {{"linestrike", "1", "1", "0", "0", "thin"}, ""},
        {{"sweeptour", "1", "1", "105"}, "gen sweeptour: N takes 1 to 104"},
        {{"sweeptour", "1", "1", "104", "-1"}, "gen sweeptour: MAX_GAP takes 0 or more"},
        {{"sweeptour", "1", "1", "104", "4000000000000000000"},
         "gen sweeptour: these arguments draw an input that is not valid: the input drawn:3:1: case 1: gap 1 = "},
        {{"sweeptour", "1", "1", "1"}, ""},
    };
    for (const auto& row : rows) {
        ProcessResult r = run_tool(GEN_BIN, row.args);
        const std::string shown = row.args[0] + " " + row.args[2] + " " + row.args[3];
        if (row.said.empty()) {
            EXPECT_EQ(r.status, 0) << shown << ": " << r.err;
            TokenReader drawn(r.out);
            EXPECT_FALSE(find_problem(row.args[0])->validate_stream(drawn, "gen", true)) << shown;
        } else {
            EXPECT_EQ(r.status, 2) << shown;
            EXPECT_EQ(r.err.rfind(row.said, 0), 0u) << shown << ": " << r.err;
            EXPECT_EQ(r.out, "") << shown;
        }
    }
}

// --help is no program's name: it says every problem's arguments, and gen_PROGRAM --help its own, with exit 0.
TEST(Gen, HelpSaysEveryProblemsArguments) {
    ProcessResult all = run_tool(GEN_BIN, {"--help"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err, "");
    for (const Problem* p : all_problems())
        EXPECT_NE(all.out.find("  gen " + p->name() + " " + p->gen_usage() + "\n"), std::string::npos) << all.out;
    const std::string one = std::string(TOOLS_FOLDER) + "/gen_sweeptour";
    ProcessResult own = run_tool(one.c_str(), {"-h"});
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(own.out, "usage: gen_sweeptour SEED CASES N [MAX_GAP]\n");
}

// A folder or a closed standard input is not an empty input: validate and explain say why and exit 2.
TEST(Tools, UnreadableInputIsBadUsage) {
    ScratchDir dir;
    for (const char* tool : {VALIDATE_BIN, EXPLAIN_BIN}) {
        const std::string name = std::filesystem::path(tool).filename().string();
        ProcessResult r = run_tool(tool, {"exitorder", dir.path.string()});
        EXPECT_EQ(r.status, 2) << name << ": " << r.err;
        EXPECT_EQ(r.err, name + ": cannot read " + dir.path.string() + ": Is a directory\n");
        ProcessResult missing = run_tool(tool, {"exitorder", (dir.path / "none").string()});
        EXPECT_EQ(missing.status, 2) << name;
        EXPECT_EQ(missing.err, name + ": cannot open " + (dir.path / "none").string() + ": No such file or directory\n");
        // Standard input closed outright: read(0) fails with EBADF.
        ProcessOptions options;
        options.args = {"-c", std::string("exec ") + tool + " exitorder <&-"};
        ProcessResult closed = run_process("/bin/sh", "", options);
        EXPECT_EQ(closed.status, 2) << name << ": " << closed.err;
        EXPECT_EQ(closed.err, name + ": cannot read standard input: Bad file descriptor\n");
    }
}

// write_file replaces a file whole and leaves no temporary beside it, also when it cannot write.
TEST(ToolSupport, WriteFileReplacesWholeAndLeavesNothingBehind) {
    ScratchDir dir;
    const std::filesystem::path file = dir.path / "a.txt";
    EXPECT_FALSE(write_file(file, "first version, longer\n"));
    EXPECT_FALSE(write_file(file, "second\n"));
    EXPECT_EQ(slurp(file), "second\n");
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    std::optional<std::string> error = write_file(dir.path / "no" / "such" / "b.txt", "x");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("cannot write " + (dir.path / "no" / "such" / "b.txt").string() + ": ", 0), 0u) << *error;
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "a temporary file was left beside a.txt";
    std::string text;
    EXPECT_FALSE(read_input(file.string(), text));
    EXPECT_EQ(text, "second\n");
}

// An output path that is no regular file is written through: a link's target is replaced and the link stays, a
// FIFO's reader gets the text, a device stays a device. A folder, a missing folder and /proc are refused up
// front; the standard streams are not.
TEST(ToolSupport, OutputPathsWrittenThroughOrRefused) {
    namespace fs = std::filesystem;
    ScratchDir dir;
    const fs::path target = dir.path / "target.txt";
    put(target, "old\n");
    fs::create_symlink(target, dir.path / "link");
    EXPECT_FALSE(write_output((dir.path / "link").string(), "new\n"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "link"));
    EXPECT_EQ(slurp(target), "new\n");
    fs::create_symlink(dir.path / "made.txt", dir.path / "dangling");
    EXPECT_FALSE(write_output((dir.path / "dangling").string(), "made\n"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "dangling"));
    EXPECT_EQ(slurp(dir.path / "made.txt"), "made\n");
    fs::create_symlink("/dev/null", dir.path / "null");
    EXPECT_FALSE(write_output((dir.path / "null").string(), "gone\n"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "null"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    const fs::path fifo = dir.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string heard;
    std::thread reader([&] { heard = slurp(fifo); });
    EXPECT_FALSE(write_output(fifo.string(), "through\n"));
    reader.join();
    EXPECT_EQ(heard, "through\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_FALSE(write_output((dir.path / "plain.txt").string(), "plain\n"));
    EXPECT_EQ(slurp(dir.path / "plain.txt"), "plain\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dangling", "fifo", "link", "made.txt", "null", "plain.txt", "target.txt"}));
    for (const std::string& fine : {std::string("-"), std::string("/dev/stdout"), std::string("/proc/self/fd/2"), (dir.path / "new").string()})
        EXPECT_FALSE(check_output(fine)) << fine;
    fs::create_symlink(dir.path, dir.path / "to-folder");
    for (const std::string& bad : {dir.path.string(), (dir.path / "to-folder").string(), (dir.path / "no" / "x").string(),
                                   std::string("/proc/self/status"), std::string("/sys/kernel/profiling")}) {
        std::optional<std::string> why = check_output(bad);
        ASSERT_TRUE(why) << bad;
        EXPECT_EQ(why->rfind("cannot write " + bad + ": ", 0), 0u) << *why;
    }
    ProcessResult explain = run_tool(EXPLAIN_BIN, {"exitorder", std::string(EXAMPLES_DIR) + "/exitorder.in", "--svg", dir.path.string()});
    EXPECT_EQ(explain.status, 2) << explain.err;
    EXPECT_EQ(explain.out, "") << "explained before refusing its output";
}

// read_input takes the whole file whatever its size against the buffer's blocks, after what text held; a folder
// is a fault, never an empty input.
TEST(ToolSupport, ReadInputTakesTheWholeFileOrSaysWhy) {
    ScratchDir dir;
    for (size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{200001}}) {
        std::string bytes(size, 'x');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
        const std::filesystem::path file = dir.path / ("f" + std::to_string(size));
        ASSERT_FALSE(write_file(file, bytes));
        std::string text = "before";
        EXPECT_FALSE(read_input(file.string(), text)) << size;
        EXPECT_EQ(text, "before" + bytes) << size;
    }
    std::string text;
    const std::optional<std::string> error = read_input(dir.path.string(), text);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "cannot read " + dir.path.string() + ": Is a directory");
    EXPECT_EQ(read_input((dir.path / "none").string(), text),
              "cannot open " + (dir.path / "none").string() + ": No such file or directory");
}

// A number on the command line is its digits, or refused: nothing a conversion would quietly take for another
// value (a sign, an exponent, a base, white space, NaN, infinity, a value past 64 bits).
TEST(CommandLine, NumbersAreDigitsWithinTheirTypeOrRefused) {
    const std::pair<const char*, std::optional<uint64_t>> wholes[] = {
        {"0", 0},           {"007", 7},      {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"", std::nullopt}, {"-1", std::nullopt}, {"+3", std::nullopt}, {"0x10", std::nullopt},
        {"1e3", std::nullopt}, {" 3", std::nullopt}, {"3 ", std::nullopt}, {"1.5", std::nullopt},
    };
    for (const auto& [text, value] : wholes) EXPECT_EQ(whole_number(text), value) << "'" << text << "'";
    const std::pair<const char*, std::optional<double>> decimals[] = {
        {"2", 2.0},           {"0.5", 0.5},         {".5", 0.5},           {"5.", 5.0},
        {"0", 0.0},           {".", std::nullopt},  {"", std::nullopt},    {"nan", std::nullopt},
        {"inf", std::nullopt}, {"-1", std::nullopt}, {"+1", std::nullopt}, {"1e3", std::nullopt},
        {"0x1p3", std::nullopt}, {"1.2.3", std::nullopt}, {" 1", std::nullopt},
        {"1234567890123456789012345678901", std::nullopt},
    };
    for (const auto& [text, value] : decimals) EXPECT_EQ(decimal(text), value) << "'" << text << "'";
}

}  // namespace
