// package: the packages it writes, checked by its own --check in both formats for every problem, the zip
// beside the folder, the same files for the same arguments, refused folders and arguments; --check failing on
// packages broken on purpose, one breakage a row; hostile packages (tests/hostile): zips that reach out of their
// folder or unpack to gigabytes, runs that outlive the check, a check killed midway; the generated validator
// against validate --strict.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "async_run.h"
#include "hostile/hostile_zip.h"
#include "package_files.h"
#include "problem.h"
#include "our_programs.h"
#include "process.h"
#include "scratch.h"

using namespace kit;

namespace fs = std::filesystem;

namespace {

// Standard input is empty and the time allowance is long, because one call may compile the
// validators and submissions and run them on every test, including submissions meant to run out of
// time.
ProcessResult package(const std::vector<std::string>& args) {
    ProcessOptions options;
    options.args = args;
    options.timeout_seconds = 600;
    return run_process(PACKAGE_BIN, "", options);
}

// Trailing newlines are skipped first, so blank lines at the end do not count. For "a\nb\n", end
// is 2 and the newline before it is at 1, which gives the one character "b". An empty string, or
// one of newlines only, gives "".
std::string last_line(const std::string& s) {
    const size_t end = s.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    const size_t start = s.rfind('\n', end);
    return s.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// A few small tests of every kind and, when asked, one at the programs' limits, on which the slow submissions
// run out of time.
void write_tests(const Problem& problem, const fs::path& dir, bool with_max) {
    // The seed is fixed at 7 and `test` keeps counting across the kinds, so each file gets its own
    // number and repeated calls write the same inputs. The names restart at 0 per kind; the rows
    // below rely on small_ties_0.
    fs::create_directories(dir);
    uint64_t test = 1;
    for (const std::string& kind : problem.kinds())
        for (int i = 0; i < 2; ++i, ++test)
            put(dir / ("small_" + kind + "_" + std::to_string(i) + ".in"), problem.generate(kind, SizeClass::small, 7, test));
    if (with_max) put(dir / "max.in", problem.generate(problem.kinds()[0], SizeClass::max, 7, test));
}

// read_tree returns an optional that is empty on success. A failure is recorded by the EXPECT, and
// the files gathered so far are still returned.
PackageFiles tree(const fs::path& dir) {
    PackageFiles files;
    EXPECT_FALSE(read_tree(dir, files).has_value());
    return files;
}

// rfind with position 0 only matches at the start, which makes it a prefix test. An empty ext
// matches every name, so it counts all files below the prefix.
size_t count_under(const PackageFiles& files, const std::string& prefix, const std::string& ext) {
    size_t n = 0;
    for (const auto& [path, bytes] : files) n += path.rfind(prefix, 0) == 0 && path.ends_with(ext);
    return n;
}

struct Shape {
    std::string problem;
    bool legacy;
};

// googletest finds PrintTo by the namespace of Shape, so it has to stay beside it. Without it a
// failure would show the parameter as raw bytes.
void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.problem << (shape.legacy ? " legacy" : " 2025-09"); }

// Holds no state of its own; every test writes its package into a fresh scratch folder.
class EveryPackage : public testing::TestWithParam<Shape> {};

TEST_P(EveryPackage, HoldsWhatTheFormatAsksAndPassesItsOwnCheck) {
    // find_problem gives a pointer that is used unchecked, so the names in the list of parameters
    // below must be known problems.
    const Problem& problem = *find_problem(GetParam().problem);
    const bool legacy = GetParam().legacy;
    ScratchDir scratch;
    // The test at the limits is needed here: the slow submissions have to exceed the time limit
    // for the package to pass its own check.
    write_tests(problem, scratch.path / "tests", true);
    const fs::path out = scratch.path / "pkg";
    const fs::path zip = scratch.path / (problem.name() + ".zip");
    // A limit well above our program's time, so that a loaded machine cannot move a run across it.
    const ProcessResult made = package({problem.name(), "--out", out.string(), "--tests", (scratch.path / "tests").string(),
                                        "--zip", zip.string(), "--format", legacy ? "legacy" : "2025-09", "--time-limit", "2"});
    ASSERT_EQ(made.status, 0) << made.err;
    const PackageFiles files = tree(out);

    // A missing file makes at() throw, which googletest reports as a failure of this test.
    const std::string& yaml = files.at("problem.yaml");
    // The newline is part of the searched text, so that a longer value starting the same way does
    // not match.
    EXPECT_NE(yaml.find(legacy ? "problem_format_version: legacy\n" : "problem_format_version: 2025-09\n"), std::string::npos);
    EXPECT_NE(yaml.find("uuid: " + std::string(problem.uuid()) + "\n"), std::string::npos);
    if (legacy) {
        EXPECT_NE(files.at("problem_statement/problem.en.tex").find("\\problemname{"), std::string::npos);
        EXPECT_TRUE(files.count(".timelimit"));
        // The legacy layout must come without invalid inputs, while the newer one below must bring
        // at least five.
        EXPECT_EQ(count_under(files, "data/invalid_input/", ""), 0u);
    } else {
        EXPECT_EQ(files.at("statement/problem.en.md"), problem.statement());
        EXPECT_NE(yaml.find("  time_limit: 2\n"), std::string::npos);
        EXPECT_GE(count_under(files, "data/invalid_input/", ".in"), 5u);
        // Compares totals only: as many .yaml files as .in files.
        EXPECT_EQ(count_under(files, "data/invalid_input/", ".in"), count_under(files, "data/invalid_input/", ".yaml"));
    }
    EXPECT_EQ(files.at("data/sample/1.in"), problem.example());
    for (const auto& [path, bytes] : files) {
        if (path.rfind("data/secret/", 0) == 0 && path.ends_with(".in")) {
            // The expected answer is computed anew by running the program on the packaged input,
            // so an .ans file that belongs to another test is noticed. Dropping three characters
            // removes ".in".
            EXPECT_EQ(files.at(path.substr(0, path.size() - 3) + ".ans"), run_process(program_bin(problem.name()), bytes).out) << path;
        }
    }
    EXPECT_TRUE(files.count("submissions/accepted/" + problem.name() + ".cpp"));
    EXPECT_GE(count_under(files, "submissions/wrong_answer/", ".cpp"), 1u);
    EXPECT_GE(count_under(files, "submissions/time_limit_exceeded/", ".cpp"), 1u);

    PackageFiles zipped;
    // An ASSERT, because comparing with a zip that could not be read would only add a misleading
    // second failure.
    ASSERT_FALSE(read_zip(zip, zipped).has_value());
    EXPECT_TRUE(zipped == files) << "the zip holds other files than the folder";

    // The folder and the zip are checked separately, as --check has to read both forms.
    for (const fs::path& target : {out, zip}) {
        const ProcessResult check = package({"--check", target.string()});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        // Warnings count here too: the exit status alone would still be 0 with some of them.
        EXPECT_EQ(last_line(check.out), "package: 0 faults, 0 warnings") << check.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Package, EveryPackage,
                         testing::Values(Shape{"exitorder", false}, Shape{"exitorder", true}, Shape{"linestrike", false},
                                         Shape{"linestrike", true}, Shape{"sweeptour", false}, Shape{"sweeptour", true}),
                         [](const testing::TestParamInfo<Shape>& shape) {
                             // Test names may hold only letters, digits and underscores, hence
                             // 2025_09 and not the 2025-09 given to --format.
                             return shape.param.problem + (shape.param.legacy ? "_legacy" : "_2025_09");
                         });

// What a package ships does not depend on how fast the machine is: a limit of 1 s here is what 2 s is on a machine
// twice as slow, 4 s what it is on one twice as fast. The planted slow submissions need hours at the limits and the
// wrong ones milliseconds, so the same ones are kept, for the same reasons, whatever the limit.
class EveryMachine : public testing::TestWithParam<std::string> {};

TEST_P(EveryMachine, KeepsTheSameSubmissions) {
    const Problem& problem = *find_problem(GetParam());
    ScratchDir scratch;
    write_tests(problem, scratch.path / "tests", true);
    std::vector<std::vector<std::string>> kept;
    std::vector<std::string> said;
    for (const char* limit : {"1", "4"}) {
        const fs::path out = scratch.path / (std::string("pkg-") + limit);
        const ProcessResult made = package({problem.name(), "--out", out.string(), "--tests", (scratch.path / "tests").string(),
                                            "--time-limit", limit});
        ASSERT_EQ(made.status, 0) << made.err;
        kept.emplace_back();
        for (const auto& [path, bytes] : tree(out))
            if (path.rfind("submissions/", 0) == 0) kept.back().push_back(path);
        said.push_back(made.err);
    }
    EXPECT_EQ(kept[0], kept[1]);
    EXPECT_EQ(said[0], said[1]);
    EXPECT_GE(std::count_if(kept[0].begin(), kept[0].end(), [](const std::string& p) { return p.rfind("submissions/time_limit_exceeded/", 0) == 0; }), 1);
}

INSTANTIATE_TEST_SUITE_P(Package, EveryMachine, testing::Values("exitorder", "linestrike", "sweeptour"),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

// Without --time-limit: our program's slowest test times 2, rounded up to whole seconds, which the check holds to.
TEST(Package, MeasuredTimeLimitIsWholeSecondsAndPassesTheRule) {
    ScratchDir scratch;
    // Without the test at the limits the slowest run is short, which keeps both the measuring and
    // the check quick.
    write_tests(*find_problem("exitorder"), scratch.path / "tests", false);
    const fs::path out = scratch.path / "pkg";
    const ProcessResult made = package({"exitorder", "--out", out.string(), "--tests", (scratch.path / "tests").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string yaml = slurp(out / "problem.yaml");
    const size_t at = yaml.find("  time_limit: ");
    ASSERT_NE(at, std::string::npos) << yaml;
    // The searched text is 14 characters long, so the value starts at `at` + 14 and ends before
    // the newline: "  time_limit: 3" gives "3".
    const std::string limit = yaml.substr(at + 14, yaml.find('\n', at) - at - 14);
    // A fraction such as 2.0 would fail here because of its point. An empty value passes this line
    // but makes stoi throw on the next.
    EXPECT_EQ(limit.find_first_not_of("0123456789"), std::string::npos) << limit;
    EXPECT_GE(std::stoi(limit), 1);
    const ProcessResult check = package({"--check", out.string()});
    EXPECT_EQ(check.status, 0) << check.out;
}

TEST(Package, SameArgumentsSameFilesAndItsOwnFolderReplaced) {
    const Problem& problem = *find_problem("sweeptour");
    ScratchDir scratch;
    write_tests(problem, scratch.path / "tests", false);
    std::vector<PackageFiles> trees;
    std::vector<std::string> zips;
    // The third run writes over the folder of the first without --force, which shows that package
    // recognises a folder of its own. The second uses another name.
    for (const char* name : {"a", "b", "a"}) {
        const fs::path out = scratch.path / name;
        const ProcessResult r = package({"sweeptour", "--out", out.string(), "--tests", (scratch.path / "tests").string(),
                                         "--time-limit", "2", "--zip", out.string() + ".zip"});
        ASSERT_EQ(r.status, 0) << r.err;
        trees.push_back(tree(out));
        zips.push_back(slurp(out.string() + ".zip"));
    }
    // EXPECT_TRUE avoids printing two whole packages when they differ.
    EXPECT_TRUE(trees[0] == trees[1]);
    EXPECT_TRUE(trees[0] == trees[2]);
    // The zips come from different folders and different moments, so equal bytes mean that neither
    // the output path nor the time of the run gets into them.
    EXPECT_EQ(zips[0], zips[1]);
    EXPECT_NE(trees[0].at("problem.yaml").find("  time_limit: 2\n"), std::string::npos);
    // Nothing of a run is left beside the folder.
    std::vector<std::string> names;
    for (const fs::path& p : scratch.entries()) names.push_back(p.filename().string());
    // The full list is compared, so a temporary file or folder left by package would appear as an
    // extra name.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a.zip", "b", "b.zip", "tests"}));
}

TEST(Package, FolderItDidNotWriteIsRefusedUnlessForced) {
    ScratchDir scratch;
    write_tests(*find_problem("exitorder"), scratch.path / "tests", false);
    const fs::path out = scratch.path / "mine";
    fs::create_directories(out);
    // One foreign file is enough for the refusal, and the message names it.
    put(out / "notes.txt", "mine\n");
    const std::vector<std::string> args{"exitorder", "--out", out.string(), "--tests", (scratch.path / "tests").string(),
                                        "--time-limit", "1"};
    const ProcessResult refused = package(args);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "package: " + out.string() + " holds notes.txt, which package did not write; --force replaces it\n");
    // The refusal has to come before anything is touched, so the file must still hold its text.
    EXPECT_EQ(slurp(out / "notes.txt"), "mine\n");
    std::vector<std::string> forced = args;
    forced.push_back("--force");
    ASSERT_EQ(package(forced).status, 0);
    // Forcing replaces the folder as a whole instead of writing into it, so the foreign file is
    // gone.
    EXPECT_FALSE(fs::exists(out / "notes.txt"));
    EXPECT_TRUE(fs::exists(out / "problem.yaml"));
    put(scratch.path / "file", "x\n");
    // --force covers folders only: a regular file at the output path is refused with status 2 and
    // keeps its contents.
    const ProcessResult file = package({"exitorder", "--out", (scratch.path / "file").string(), "--force"});
    EXPECT_EQ(file.status, 2);
    EXPECT_EQ(slurp(scratch.path / "file"), "x\n");
}

TEST(Package, BadArgumentsGetOneLineAndStatus2) {
    ScratchDir scratch;
    fs::create_directories(scratch.path / "tests");
    // A valid input stands beside the faulty one, so the message must pick the right file.
    put(scratch.path / "tests/ok.in", "1\n1 1\n");
    put(scratch.path / "tests/spaced.in", "1\n1  1\n");
    const std::string out = (scratch.path / "out").string();
    const std::string tests = (scratch.path / "tests").string();
    // Each row breaks one thing, and the whole error text is compared, so a second line of output
    // would fail too. "nan" and "1s" are there because a lenient number parser takes the first as
    // a number and reads the second up to the s.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } rows[] = {
        {{"sweeptour", "--out", out, "--format", "2023-07"}, "package: unknown --format '2023-07' (2025-09 or legacy)\n"},
        {{"sweeptour", "--out", out, "--tests", tests}, "package: " + tests + "/spaced.in:2:3: case 1: expected a single space, got another space\n"},
        {{"sweeptour", "--out", out, "--time-limit", "0"}, "package: --time-limit takes seconds above 0 up to 3600, not '0'\n"},
        {{"sweeptour", "--out", out, "--time-limit", "-1"}, "package: --time-limit takes seconds above 0 up to 3600, not '-1'\n"},
        {{"sweeptour", "--out", out, "--time-limit", "nan"}, "package: --time-limit takes seconds above 0 up to 3600, not 'nan'\n"},
        {{"sweeptour", "--out", out, "--time-limit", "1s"}, "package: --time-limit takes seconds above 0 up to 3600, not '1s'\n"},
        {{"nosuch", "--out", out}, "package: unknown program 'nosuch' (exitorder, linestrike or sweeptour)\n"},
        {{"sweeptour"}, "package: --out is required\n"},
    };
    for (const auto& row : rows) {
        const ProcessResult r = package(row.args);
        EXPECT_EQ(r.status, 2) << row.err;
        EXPECT_EQ(r.err, row.err);
    }
    // None of the refused calls may have created the output folder, not even an empty one.
    EXPECT_FALSE(fs::exists(out));
}

// One breakage of a good package: what is done to it, and a line --check must print (faults: exit 1).
struct Breakage {
    // Becomes part of the test name, so it must be unique and made of letters and digits.
    const char* name;
    // The format the good package is written in before it is broken.
    bool legacy;
    // Receives the root of a freshly written package and changes it in place.
    std::function<void(const fs::path&)> apply;
    std::string line;  // a part of one line of --check's output
    bool fault = true;  // false: the package still passes, with `line` among its lines
};

// Validators answer by exit status, 42 to accept and 43 to refuse. The same program serves as an
// input validator and as an output validator in the rows below.
const char* const ACCEPT_ALL = "int main() { return 42; }\n";

// Puts a CR before each LF, so "a\nb\n" becomes "a\r\nb\r\n".
std::string crlf(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// copy_file does not create folders, so the parents are made first. An existing target is
// overwritten, and a copy that fails throws, which fails the test.
void copy_into(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// A new file, its folders made as needed.
void add(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    put(file, text);
    // Reads the file back, so that a breakage that was not written is not mistaken for one that
    // --check overlooked. ASSERT leaves only this function; the caller goes on with the failure
    // recorded.
    ASSERT_EQ(slurp(file), text) << file;
}

// Changes the first occurrence only. The ASSERT returns before anything is written if the text is
// not there, so a change in what package writes shows up as a failure instead of as a row that
// breaks nothing.
void replace_in(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = slurp(file);
    ASSERT_NE(text.find(from), std::string::npos) << file;
    text.replace(text.find(from), from.size(), to);
    put(file, text);
}

// Relative to the package root, and present only in packages of exitorder, the problem that
// BrokenPackage writes.
const fs::path ACCEPTED = "submissions/accepted/exitorder.cpp";

// The accepted submission, then `mib` MiB of spaces written after its answers: right answers, that long.
std::string padded_accepted(const fs::path& package, int mib) {
    return slurp(package / ACCEPTED) +
           "#include <unistd.h>\n"
           "__attribute__((destructor)) static void pad_output() {\n"
           "    std::fflush(stdout);\n"
           "    static char spaces[1 << 16];\n"
           "    for (char& c : spaces) c = ' ';\n"
           "    for (int i = 0; i < " + std::to_string(mib) + " * 16; ++i)\n"
           "        if (write(1, spaces, sizeof spaces) < 0) return;\n"
           "}\n";
}

// A limit of problem.yaml that is no finite positive number: refused, and the check still ends.
Breakage time_limit_row(const char* name, const std::string& value) {
    return {name, false, [value](const fs::path& p) { replace_in(p / "problem.yaml", "time_limit: 1\n", "time_limit: " + value + "\n"); },
            "problem.yaml: limits.time_limit is not a positive number"};
}

const std::vector<Breakage>& breakages() {
    static const std::vector<Breakage> rows{
        {"MissingAns", false, [](const fs::path& p) { fs::remove(p / "data/secret/small_ties_0.ans"); },
         "data/secret/small_ties_0.in: has no .ans"},
        {"MissingIn", false, [](const fs::path& p) { fs::remove(p / "data/secret/small_ties_0.in"); },
         "data/secret/small_ties_0.ans: has no .in"},
        {"CrlfFile", false, [](const fs::path& p) { put(p / "data/sample/1.ans", crlf(slurp(p / "data/sample/1.ans"))); },
         "data/sample/1.ans: line 1 ends in CR LF, not LF"},
        {"NoFinalNewline", false, [](const fs::path& p) { put(p / "problem.yaml", slurp(p / "problem.yaml") + "keywords: x"); },
         "problem.yaml: has no final newline"},
        {"ByteOrderMark", false, [](const fs::path& p) { put(p / "statement/problem.en.md", "\xEF\xBB\xBF" + slurp(p / "statement/problem.en.md")); },
         "statement/problem.en.md: starts with a byte-order mark"},
        {"ValidatorAcceptsABadInput", false, [](const fs::path& p) { put(p / "input_validators/validate.cpp", ACCEPT_ALL); },
         "data/invalid_input/truncated.in: input_validators/validate.cpp accepts it, which it must refuse"},
        {"ValidatorAcceptsJunk", false, [](const fs::path& p) { put(p / "input_validators/validate.cpp", ACCEPT_ALL); },
         "input_validators/validate.cpp: warning: accepts its first sample with a token after it"},
        {"ValidatorRefusesATest", false, [](const fs::path& p) { put(p / "input_validators/validate.cpp", "int main() { return 43; }\n"); },
         "data/sample/1.in: input_validators/validate.cpp refuses it (exit 43, 42 is valid)"},
        {"NoValidator", false, [](const fs::path& p) { fs::remove_all(p / "input_validators"); }, "input_validators: no input validator"},
        {"WrongSubmissionThatPasses", false, [](const fs::path& p) { copy_into(p / ACCEPTED, p / "submissions/wrong_answer/copy.cpp"); },
         "submissions/wrong_answer/copy.cpp: gets no WA (it passes every test)"},
        {"AcceptedThatFails", false,
         [](const fs::path& p) { copy_into(p / "submissions/wrong_answer/exitorder_no_tie.cpp", p / "submissions/accepted/no_tie.cpp"); },
         "submissions/accepted/no_tie.cpp: WA on data/"},
        {"TimeOutThatIsFast", false, [](const fs::path& p) { copy_into(p / ACCEPTED, p / "submissions/time_limit_exceeded/fast.cpp"); },
         "submissions/time_limit_exceeded/fast.cpp: no test runs past the time limit times 1.5 (1.5 s)"},
        {"SubmissionThatDoesNotBuild", false, [](const fs::path& p) { add(p / "submissions/wrong_answer/broken.cpp", "int main( {\n"); },
         "submissions/wrong_answer/broken.cpp: does not build"},
        {"UnknownKey", false, [](const fs::path& p) { put(p / "problem.yaml", slurp(p / "problem.yaml") + "color: red\n"); },
         "problem.yaml: a key the format does not define: color"},
        {"BadUuid", false, [](const fs::path& p) { replace_in(p / "problem.yaml", "uuid: ", "uuid: x"); },
         "problem.yaml: uuid is not an RFC 4122 UUID"},
        {"NoStatement", false, [](const fs::path& p) { fs::remove_all(p / "statement"); }, "statement: no problem.LANG.md, .tex or .pdf"},
        {"StatementLanguageNotNamed", false,
         [](const fs::path& p) { fs::rename(p / "statement/problem.en.md", p / "statement/problem.sv.md"); },
         "statement: the statements' languages are not the languages of name in problem.yaml"},
        {"BadFileName", false,
         [](const fs::path& p) {
             copy_into(p / "data/sample/1.in", p / "data/sample/a b.in");
             copy_into(p / "data/sample/1.ans", p / "data/sample/a b.ans");
         },
         "data/sample/a b.in: a name the format does not allow"},
        {"CasesBesideGroups", false,
         [](const fs::path& p) {
             copy_into(p / "data/sample/1.in", p / "data/secret/group/1.in");
             copy_into(p / "data/sample/1.ans", p / "data/secret/group/1.ans");
             add(p / "data/secret/group/test_group.yaml", "{}\n");
         },
         "data/secret: holds both test cases and test groups"},
        // A folder without test_group.yaml is no group in 2025-09: only where its cases lie.
        {"FolderWithoutGroupSettings", false,
         [](const fs::path& p) {
             fs::rename(p / "data/secret", p / "group");
             fs::create_directories(p / "data/secret");
             fs::rename(p / "group", p / "data/secret/group");
         },
         "package: 0 faults, 0 warnings", false},
        {"NoSecretTests", false, [](const fs::path& p) { fs::remove_all(p / "data/secret"); }, "data/secret: no test cases"},
        // limits.memory is enforced: a submission that allocates past it fails at run time.
        {"AllocatesPastTheMemoryLimit", false,
         [](const fs::path& p) {
             put(p / "problem.yaml", slurp(p / "problem.yaml") + "  memory: 64\n");
             add(p / "submissions/accepted/hog.cpp",
                 "#include <vector>\nint main() { std::vector<char> v(256 << 20, 1); return v[4096] - 1; }\n");
         },
         "submissions/accepted/hog.cpp: RTE on data/"},
        {"RunTimeErrorThatIsOne", false,
         [](const fs::path& p) {
             put(p / "problem.yaml", slurp(p / "problem.yaml") + "  memory: 64\n");
             add(p / "submissions/run_time_error/hog.cpp",
                 "#include <vector>\nint main() { std::vector<char> v(256 << 20, 1); return v[4096] - 1; }\n");
         },
         "package: 0 faults, 0 warnings", false},
        {"PythonWrongSubmissionIsJudged", false,
         [](const fs::path& p) { add(p / "submissions/wrong_answer/zero.py", "print(0)\n"); },
         "package: 0 faults, 0 warnings", false},
        {"PythonAcceptedThatFails", false,
         [](const fs::path& p) { add(p / "submissions/accepted/zero.py", "print(0)\n"); },
         "submissions/accepted/zero.py: WA on data/sample/1"},
        {"CWrongSubmissionIsJudged", false,
         [](const fs::path& p) { add(p / "submissions/wrong_answer/zero.c", "#include <stdio.h>\nint main(void) { puts(\"0\"); return 0; }\n"); },
         "package: 0 faults, 0 warnings", false},
        {"OtherLanguageNamedNotChecked", false,
         [](const fs::path& p) { add(p / "submissions/accepted/ours.rb", "puts 0\n"); },
         "submissions/accepted/ours.rb: warning: not checked: a program in rb", false},
        // A custom output validator is run as the format says: this one accepts every output.
        {"CustomOutputValidatorIsRun", false,
         [](const fs::path& p) { add(p / "output_validator/accept.cpp", ACCEPT_ALL); },
         "submissions/wrong_answer/exitorder_no_tie.cpp: gets no WA (it passes every test)"},
        // ... and gets the arguments of test_group.yaml: this one refuses every output when it is given "no" after
        // the input, the answer and the feedback folder.
        {"TestGroupArgumentsReachTheOutputValidator", false,
         [](const fs::path& p) {
             add(p / "output_validator/args.cpp",
                 "#include <cstring>\nint main(int argc, char** argv) { return argc == 5 && !std::strcmp(argv[4], \"no\") ? 43 : 42; }\n");
             add(p / "data/test_group.yaml", "output_validator_args: [\"no\"]\n");
         },
         "submissions/accepted/exitorder.cpp: WA on data/sample/1: the output validator rejects it"},
        {"NoTimeLimitIsDerived", false, [](const fs::path& p) { replace_in(p / "problem.yaml", "limits:\n  time_limit: 1\n", ""); },
         "problem.yaml: warning: no time limit: 1 s from the slowest accepted run", false},
        {"LegacyWithoutProblemName", true,
         [](const fs::path& p) { replace_in(p / "problem_statement/problem.en.tex", "\\problemname{", "\\section*{"); },
         "problem_statement/problem.en.tex: holds no \\problemname{...}"},
        {"LegacyTimeLimitNotANumber", true, [](const fs::path& p) { put(p / ".timelimit", "fast\n"); },
         ".timelimit: not a number of seconds"},
        {"LegacyWrongSubmissionThatPasses", true,
         [](const fs::path& p) { copy_into(p / ACCEPTED, p / "submissions/wrong_answer/copy.cpp"); },
         "submissions/wrong_answer/copy.cpp: gets no WA (it passes every test)"},
        // limits.output holds every run, in MiB, and its absence is the format's usual 8 MiB.
        {"OutputPastLimitsOutput", false,
         [](const fs::path& p) {
             add(p / "submissions/accepted/padded.cpp", padded_accepted(p, 2));
             put(p / "problem.yaml", slurp(p / "problem.yaml") + "  output: 1\n");
         },
         "submissions/accepted/padded.cpp: RTE on data/sample/1: more than 1 MiB of output"},
        {"OutputPastTheDefaultOutputLimit", false,
         [](const fs::path& p) { add(p / "submissions/accepted/padded.cpp", padded_accepted(p, 9)); },
         "submissions/accepted/padded.cpp: RTE on data/sample/1: more than 8 MiB of output"},
        {"OutputWithinALargeLimitsOutput", false,
         [](const fs::path& p) {
             add(p / "submissions/accepted/padded.cpp", padded_accepted(p, 66));
             put(p / "problem.yaml", slurp(p / "problem.yaml") + "  output: 80\n");
         },
         "package: 0 faults, 0 warnings", false},
        // Every program the check runs is bounded: a validator's time, an output validator's output.
        time_limit_row("InfiniteTimeLimit", ".inf"),
        time_limit_row("NanTimeLimit", ".nan"),
        time_limit_row("NegativeTimeLimit", "-1"),
        time_limit_row("ZeroTimeLimit", "0"),
        {"LegacyInfiniteTimeLimit", true, [](const fs::path& p) { put(p / ".timelimit", "inf\n"); },
         ".timelimit: not a number of seconds"},
        {"InputValidatorPastValidationTime", false,
         [](const fs::path& p) {
             // Three seconds always run past one, however loaded the machine, and far short of the 60 s default.
             add(p / "input_validators/slow.cpp", "#include <unistd.h>\nint main() { sleep(3); return 42; }\n");
             put(p / "problem.yaml", slurp(p / "problem.yaml") + "  validation_time: 1\n");
         },
         "input_validators/slow.cpp: runs past limits.validation_time (1 s) on data/invalid_input/"},
        {"OutputValidatorThatFloods", false,
         [](const fs::path& p) {
             add(p / "output_validator/loud.cpp",
                 "#include <cstdio>\nint main() { for (int i = 0; i < (16 << 20); ++i) std::putchar('x'); return 42; }\n");
         },
         "submissions/accepted/exitorder.cpp: JE on data/sample/1: the output validator wrote more than 8 MiB"},
        // Malformed keys and links are fault lines like any other, never an abort.
        {"KeyThatIsASequence", false, [](const fs::path& p) { put(p / "problem.yaml", slurp(p / "problem.yaml") + "? [a, b]\n: 1\n"); },
         "problem.yaml: a key of problem.yaml that is not a string"},
        {"LimitsKeyThatIsAMap", false, [](const fs::path& p) { put(p / "problem.yaml", slurp(p / "problem.yaml") + "  ? {a: 1}\n  : 2\n"); },
         "problem.yaml: a key of limits that is not a string"},
        {"TimeMultipliersNotAMap", false,
         [](const fs::path& p) { put(p / "problem.yaml", slurp(p / "problem.yaml") + "  time_multipliers: 3\n"); },
         "problem.yaml: limits.time_multipliers is not a map"},
        {"NameKeyThatIsASequence", false,
         [](const fs::path& p) { replace_in(p / "problem.yaml", "name: \"Exit Order\"\n", "name:\n  ? [en]\n  : Exit Order\n"); },
         "problem.yaml: a key of name that is not a string"},
        {"SymlinkLoop", false, [](const fs::path& p) { fs::create_symlink("loop", p / "statement/loop"); },
         "statement/loop: a symbolic link that loops or leads nowhere"},
        {"SymlinkOutOfThePackage", false, [](const fs::path& p) { fs::create_symlink("/etc/passwd", p / "statement/outside.md"); },
         "statement/outside.md: a symbolic link that leads out of the package: not followed"},
        {"SymlinkInsideIsReadAsItsFile", false,
         [](const fs::path& p) {
             fs::create_directories(p / "stored");
             for (const char* ext : {".in", ".ans"}) {
                 fs::rename(p / "data/secret" / (std::string("small_ties_0") + ext), p / "stored" / (std::string("small_ties_0") + ext));
                 fs::create_symlink(std::string("../../stored/small_ties_0") + ext, p / "data/secret" / (std::string("linked") + ext));
             }
         },
         "package: 0 faults, 0 warnings", false},
        // A program's folder holding a link out of the package: the file it leads to is not compiled.
        {"ProgramFileLinkedFromOutsideIsNotBuilt", false,
         [](const fs::path& p) {
             add(p / "submissions/accepted/two/main.cpp", slurp(p / ACCEPTED));
             add(p.parent_path() / "outside.cpp", "#error read from outside the package\n");
             fs::create_symlink(p.parent_path() / "outside.cpp", p / "submissions/accepted/two/outside.cpp");
         },
         "package: 1 faults, 0 warnings"},  // the link's line alone: two/ builds from main.cpp
        // The judge shows the samples after the statement, and runs each test: a sample in the statement, and an
        // input in two tests, are each said once.
        {"StatementHoldsTheSample", false,
         [](const fs::path& p) {
             put(p / "statement/problem.en.md", slurp(p / "statement/problem.en.md") + "\n## Sample\n\n```\n" + slurp(p / "data/sample/1.in") + "```\n");
         },
         "statement/problem.en.md: warning: holds the sample data/sample/1.in, which the judge shows after the statement", false},
        {"LegacyStatementHoldsTheSample", true,
         [](const fs::path& p) {
             put(p / "problem_statement/problem.en.tex",
                 slurp(p / "problem_statement/problem.en.tex") + "\\begin{verbatim}\n" + slurp(p / "data/sample/1.in") + "\\end{verbatim}\n");
         },
         "problem_statement/problem.en.tex: warning: holds the sample data/sample/1.in", false},
        {"OneInputInTwoTests", false,
         [](const fs::path& p) {
             copy_into(p / "data/sample/1.in", p / "data/secret/again.in");
             copy_into(p / "data/sample/1.ans", p / "data/secret/again.ans");
         },
         "data/secret/again.in: warning: the same input as data/sample/1.in", false},
        // A name with a return and a terminal's escape codes is shown escaped: it cannot redraw the line.
        {"NameWithControlBytes", false,
         [](const fs::path& p) {
             copy_into(p / "data/sample/1.in", p / "data/sample/x\r\x1b[2Kpackage: 0 faults.in");
             copy_into(p / "data/sample/1.ans", p / "data/sample/x\r\x1b[2Kpackage: 0 faults.ans");
         },
         "data/sample/x\\r\\x1b[2Kpackage: 0 faults.in: a name the format does not allow"},
    };
    return rows;
}

// The parameter is an index into breakages() and not the row itself, since a row holds a
// std::function that has no useful printed form.
class BrokenPackage : public testing::TestWithParam<size_t> {};

// A package of exitorder at scratch/pkg, with a time limit of 1 s.
fs::path exitorder_package(const ScratchDir& scratch, bool legacy) {
    write_tests(*find_problem("exitorder"), scratch.path / "tests", false);
    const fs::path out = scratch.path / "pkg";
    const ProcessResult made = package({"exitorder", "--out", out.string(), "--tests", (scratch.path / "tests").string(),
                                        "--time-limit", "1", "--format", legacy ? "legacy" : "2025-09"});
    EXPECT_EQ(made.status, 0) << made.err;
    return out;
}

// Whether text holds a byte a terminal acts on (a control byte other than the line end, or DEL).
bool holds_control_bytes(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\n') || u == 0x7f;
    });
}

TEST_P(BrokenPackage, CheckSaysWhatIsBroken) {
    const Breakage& b = breakages()[GetParam()];
    ScratchDir scratch;
    const fs::path out = exitorder_package(scratch, b.legacy);
    b.apply(out);
    const ProcessResult check = package({"--check", out.string()});
    EXPECT_EQ(check.status, b.fault ? 1 : 0) << check.out << check.err;
    const std::string line = b.line.rfind("package: ", 0) == 0 ? b.line : out.string() + "/" + b.line;
    EXPECT_NE(check.out.find(line), std::string::npos) << "wanted: " << line << "\ngot:\n" << check.out;
    EXPECT_EQ(last_line(check.out).rfind("package: ", 0), 0u);
    EXPECT_FALSE(holds_control_bytes(check.out + check.err)) << check.out;
}

// The range excludes its end, so the indices are 0 to size - 1 and a new row in the table becomes
// a test without a change here.
INSTANTIATE_TEST_SUITE_P(Package, BrokenPackage, testing::Range<size_t>(0, breakages().size()),
                         [](const testing::TestParamInfo<size_t>& row) { return std::string(breakages()[row.param].name); });

// A package as others write them: a problem without input (every .in empty), a validator in Python, a C
// submission, test groups with their test_group.yaml, and no time limit, which the check derives.
TEST(Package, CheckReadsAPackageOfAnotherKind) {
    ScratchDir scratch;
    const fs::path p = scratch.path / "answer";
    // There is no limits block, so the check has to work out a time limit and say so in a warning.
    add(p / "problem.yaml", "problem_format_version: 2025-09\nname:\n  en: The Answer\nuuid: 3f0e8a52-9c1d-4c57-8e4b-0d1f2a3b4c5d\n");
    add(p / "statement/problem.en.md", "# The Answer\n\nThere is no input. Print 42.\n");
    // The sample and both groups use the same empty input and the same answer, 42.
    for (const char* dir : {"data/sample", "data/secret/first", "data/secret/second"}) {
        add(p / dir / "1.in", "");
        add(p / dir / "1.ans", "42\n");
    }
    add(p / "data/secret/first/test_group.yaml", "{}\n");
    // Hands the validator an argument it does not look at, so the settings must be read and passed
    // on without changing the verdict.
    add(p / "data/secret/second/test_group.yaml", "input_validator_args: [\"--empty\"]\n");
    // The validator must refuse this one, because its standard input is not empty.
    add(p / "data/invalid_input/not_empty.in", "1\n");
    add(p / "input_validators/empty.py", "import sys\nsys.exit(42 if sys.stdin.read() == '' else 43)\n");
    add(p / "submissions/accepted/answer.c", "#include <stdio.h>\nint main(void) { puts(\"42\"); return 0; }\n");
    add(p / "submissions/wrong_answer/off.py", "print(41)\n");
    const ProcessResult check = package({"--check", p.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find(p.string() + "/problem.yaml: warning: no time limit: 1 s from the slowest accepted run"),
              std::string::npos) << check.out;
    // The single warning is the one about the derived time limit, so Python and C files must not
    // add others. The summary line does not switch to the singular.
    EXPECT_EQ(last_line(check.out), "package: 0 faults, 1 warnings") << check.out;
    // The same with the validator accepting what it must refuse, and the groups beside a case of their own.
    put(p / "input_validators/empty.py", "import sys\nsys.exit(42)\n");
    // A case directly in data/secret beside the two groups. It comes with its answer, so the
    // mixture is the fault and not a missing file.
    add(p / "data/secret/loose.in", "");
    add(p / "data/secret/loose.ans", "42\n");
    const ProcessResult broken = package({"--check", p.string()});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.out.find(p.string() + "/data/invalid_input/not_empty.in: input_validators/empty.py accepts it"), std::string::npos)
        << broken.out;
    // Both faults are expected from one run, so the check must not stop at the first it finds.
    EXPECT_NE(broken.out.find(p.string() + "/data/secret: holds both test cases and test groups"), std::string::npos) << broken.out;
}

// A package of our own making as the field writes them, with one number an input: an input validator in C that
// takes a line of digits without a leading zero, the answer always 42, two tests. `limits` is the body of
// problem.yaml's limits (none when empty).
fs::path answer_package(const fs::path& p, const std::string& limits) {
    add(p / "problem.yaml", "problem_format_version: 2025-09\nname:\n  en: The Answer\nuuid: 3f0e8a52-9c1d-4c57-8e4b-0d1f2a3b4c5d\n" +
                                (limits.empty() ? "" : "limits:\n" + limits));
    add(p / "statement/problem.en.md", "# The Answer\n\nGiven a number, print 42.\n");
    add(p / "data/sample/1.in", "1\n");
    add(p / "data/sample/1.ans", "42\n");
    add(p / "data/secret/2.in", "2\n");
    add(p / "data/secret/2.ans", "42\n");
    add(p / "input_validators/digits.c",
        "#include <stdio.h>\n"
        "int main(void) {\n"
        "    int c, n = 0, first = 0;\n"
        "    while ((c = getchar()) >= '0' && c <= '9') first = n++ ? first : c;\n"
        "    return n > 0 && first != '0' && c == '\\n' && getchar() == EOF ? 42 : 43;\n"
        "}\n");
    add(p / "submissions/accepted/answer.c", "#include <stdio.h>\nint main(void) { puts(\"42\"); return 0; }\n");
    return p;
}

// A C submission that prints `answer` after `seconds` of its own CPU time: what it costs is the same on a busy
// machine as on an idle one.
std::string spinning(double seconds, int answer) {
    return "#include <stdio.h>\n#include <time.h>\nint main(void) {\n    while ((double)clock() / CLOCKS_PER_SEC < " +
           std::to_string(seconds) + ") {}\n    printf(\"%d\\n\", " + std::to_string(answer) + ");\n    return 0;\n}\n";
}

// A verdict within a factor of 2 of the limit (0.25 s here) could go the other way on another machine or under
// load: a warning, never a fault; past the factor it is a fault.
TEST(PackageTimeLimit, VerdictsNearTheLimitAreWarningsAndFarOnesFaults) {
    const struct {
        const char* name;
        std::string path, source;
        std::string line;  // a part of a line of the check
        bool fault;
    } rows[] = {
        {"accepted just past the limit", "submissions/accepted/late.c", spinning(0.35, 42),
         "submissions/accepted/late.c: warning: sensitive", false},
        {"accepted far past the limit", "submissions/accepted/slow.c", spinning(0.8, 42),
         "submissions/accepted/slow.c: TLE on data/sample/1: past 0.5 s of CPU", true},
        {"wrong answer just past the limit", "submissions/wrong_answer/late.c", spinning(0.35, 41),
         "submissions/wrong_answer/late.c: warning: sensitive to the time limit: data/sample/1 takes", false},
        {"time-out just short of the limit times 1.5", "submissions/time_limit_exceeded/almost.c", spinning(0.3, 42),
         "submissions/time_limit_exceeded/almost.c: warning: sensitive to the time limit: ", false},
        {"time-out far short of it", "submissions/time_limit_exceeded/fast.c", spinning(0, 42),
         "submissions/time_limit_exceeded/fast.c: no test runs past the time limit times 1.5 (0.375 s)", true},
    };
    for (const auto& row : rows) {
        ScratchDir scratch;
        const fs::path p = answer_package(scratch.path / "answer", "  time_limit: 0.25\n");
        add(p / row.path, row.source);
        const ProcessResult check = package({"--check", p.string()});
        EXPECT_EQ(check.status, row.fault ? 1 : 0) << row.name << "\n" << check.out;
        EXPECT_NE(check.out.find(p.string() + "/" + row.line), std::string::npos) << row.name << "\n" << check.out;
    }
}

// The limit derived from the accepted runs stands on more than one run: a submission whose first run is slow
// (as a busy machine makes one) and every later one fast gets the limit of its fast runs. One that never ends is
// stopped at a bound.
TEST(PackageTimeLimit, DerivedFromRunsMeasuredMoreThanOnce) {
    ScratchDir scratch;
    const fs::path p = answer_package(scratch.path / "answer", "");
    const fs::path mark = scratch.path / "ran";
    add(p / "submissions/accepted/answer.c",
        "#include <stdio.h>\n#include <time.h>\n"
        "int main(void) {\n"
        "    FILE* f = fopen(\"" + mark.string() + "\", \"r\");\n"
        "    if (f) fclose(f);\n"
        "    else if ((f = fopen(\"" + mark.string() + "\", \"w\"))) { fclose(f); while ((double)clock() / CLOCKS_PER_SEC < 1.2) {} }\n"
        "    puts(\"42\");\n"
        "    return 0;\n"
        "}\n");
    const ProcessResult check = package({"--check", p.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find(p.string() + "/problem.yaml: warning: no time limit: 1 s from the slowest accepted run"), std::string::npos)
        << check.out;
    ASSERT_TRUE(fs::exists(mark)) << "the slow first run did not happen, so this shows nothing";

    add(p / "submissions/accepted/forever.c", "int main(void) { for (;;) {} }\n");
    const ProcessResult bounded = package({"--check", p.string()});
    EXPECT_EQ(bounded.status, 1) << bounded.out;
    EXPECT_NE(bounded.out.find(p.string() + "/submissions/accepted/forever.c: runs past 10 s on data/sample/1, with no time limit: stopped at that bound"),
              std::string::npos) << bounded.out;
}

// Links as the field's packages hold them: a folder of tests and a submission that are links to places inside
// the package are read as what they lead to; a link out of it, or to a folder that holds the link, is a fault
// naming the link, and nothing through it is read or run.
TEST(PackageLinks, InsideFollowedOutsideRefusedByTheirOwnPath) {
    ScratchDir scratch;
    const fs::path p = answer_package(scratch.path / "answer", "  time_limit: 1\n");
    fs::rename(p / "data/secret", p / "tests");
    fs::create_directory_symlink("../tests", p / "data/secret");
    fs::create_symlink("answer.c", p / "submissions/accepted/same.c");
    const ProcessResult check = package({"--check", p.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(last_line(check.out), "package: 0 faults, 0 warnings") << check.out;

    const fs::path outside = scratch.path / "outside";
    add(outside / "wrong.c", "#include <stdio.h>\nint main(void) { puts(\"41\"); return 0; }\n");
    fs::create_directory_symlink(outside, p / "submissions/wrong_answer");
    fs::create_directory_symlink("..", p / "data/sample/up");
    const ProcessResult refused = package({"--check", p.string()});
    EXPECT_EQ(refused.status, 1) << refused.out;
    for (const std::string line : {"submissions/wrong_answer: a symbolic link that leads out of the package: not followed",
                                   "data/sample/up: a symbolic link to a folder that holds it: not followed"})
        EXPECT_NE(refused.out.find(p.string() + "/" + line + "\n"), std::string::npos) << line << "\n" << refused.out;
    EXPECT_EQ(refused.out.find("wrong.c"), std::string::npos) << refused.out;
    EXPECT_EQ(last_line(refused.out), "package: 2 faults, 0 warnings") << refused.out;
}

// What the format ignores: files and folders whose names start with "." or "-" (a .gitkeep in each folder, as
// version control leaves them, an editor's backup), in the data and beside a program's sources alike.
TEST(PackageLayout, DotAndDashFilesAreNoPartOfThePackage) {
    ScratchDir scratch;
    const fs::path p = answer_package(scratch.path / "answer", "  time_limit: 1\n");
    for (const char* keep : {"data/.gitkeep", "data/secret/.gitkeep", "submissions/accepted/.gitkeep", "submissions/wrong_answer/.gitkeep",
                             "input_validators/-digits.c~", ".git/config", "data/secret/.hidden/1.in"})
        add(p / keep, "x");
    add(p / "submissions/accepted/folder/main.c", slurp(p / "submissions/accepted/answer.c"));
    add(p / "submissions/accepted/folder/.gitkeep", "");
    const ProcessResult check = package({"--check", p.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(last_line(check.out), "package: 0 faults, 0 warnings") << check.out;
}

// A legacy statement without a language code is the English one.
TEST(PackageLayout, LegacyStatementWithoutLanguageIsEnglish) {
    ScratchDir scratch;
    const fs::path p = answer_package(scratch.path / "answer", "");
    put(p / "problem.yaml", "problem_format_version: legacy\nname: The Answer\n");
    put(p / ".timelimit", "1\n");
    fs::remove_all(p / "statement");
    add(p / "problem_statement/problem.tex", "\\problemname{The Answer}\nGiven a number, print 42.\n");
    const ProcessResult check = package({"--check", p.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(last_line(check.out), "package: 0 faults, 0 warnings") << check.out;
}

// 2025-09's data: a group is a folder with test_group.yaml, which may stand in data/secret itself; other folders
// only hold cases. A group's fault is one line, however many cases it holds; another version of the format is
// refused in one line instead of being checked by these rules.
TEST(PackageLayout, GroupsAsTheFormatHasThem) {
    ScratchDir scratch;
    const fs::path p = answer_package(scratch.path / "answer", "  time_limit: 1\n");
    add(p / "data/secret/test_group.yaml", "input_validator_args: []\n");
    add(p / "data/secret/part/3.in", "3\n");
    add(p / "data/secret/part/3.ans", "42\n");
    const ProcessResult check = package({"--check", p.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(last_line(check.out), "package: 0 faults, 0 warnings") << check.out;

    fs::remove(p / "data/secret/test_group.yaml");
    fs::rename(p / "data/secret/2.in", p / "data/secret/part/2.in");
    fs::rename(p / "data/secret/2.ans", p / "data/secret/part/2.ans");
    add(p / "data/secret/part/test_group.yaml", "{}\n");
    for (int i = 4; i < 7; ++i) {
        add(p / "data/secret/part/inner" / (std::to_string(i) + ".in"), std::to_string(i) + "\n");
        add(p / "data/secret/part/inner" / (std::to_string(i) + ".ans"), "42\n");
    }
    add(p / "data/secret/part/inner/test_group.yaml", "{}\n");
    const ProcessResult nested = package({"--check", p.string()});
    EXPECT_EQ(nested.status, 1) << nested.out;
    EXPECT_EQ(nested.out, p.string() + "/data/secret/part/inner: a test group inside the group data/secret/part: groups may not nest\n"
                          "package: 1 faults, 0 warnings\n");

    replace_in(p / "problem.yaml", "2025-09", "2023-07-draft");
    const ProcessResult draft = package({"--check", p.string()});
    EXPECT_EQ(draft.status, 1) << draft.out;
    EXPECT_EQ(draft.out, p.string() + "/problem.yaml: problem_format_version 2023-07-draft is not checked (2025-09 or legacy): "
                         "the package is not checked further\npackage: 1 faults, 0 warnings\n");
}

// Each run of a program happens in a folder of its own holding its own files: a submission reads a file of its
// folder by its plain name, and what it writes there is neither in the caller's folder nor seen by its next run.
TEST(PackageRuns, EachRunInAFolderOfItsOwnWithItsOwnFiles) {
    ScratchDir scratch;
    const fs::path p = answer_package(scratch.path / "answer", "  time_limit: 1\n");
    add(p / "submissions/accepted/reader/main.c",
        "#include <stdio.h>\n"
        "int main(void) {\n"
        "    FILE* seen = fopen(\"left-by-a-run.txt\", \"r\");\n"
        "    FILE* mine = fopen(\"answer.txt\", \"r\");\n"
        "    int answer = 0;\n"
        "    if (!seen && mine && fscanf(mine, \"%d\", &answer) == 1) printf(\"%d\\n\", answer);\n"
        "    FILE* left = fopen(\"left-by-a-run.txt\", \"w\");\n"
        "    if (left) fclose(left);\n"
        "    return 0;\n"
        "}\n");
    add(p / "submissions/accepted/reader/answer.txt", "42\n");
    const ProcessResult check = package({"--check", p.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(last_line(check.out), "package: 0 faults, 0 warnings") << check.out;
    for (const fs::path& where : {fs::current_path(), p, p / "submissions/accepted/reader"})
        EXPECT_FALSE(fs::exists(where / "left-by-a-run.txt")) << where;
}

// $TMPDIR of the tools a test starts (the runner hands them this process's environment) set to a folder of the
// test, so that their work folders, and anything that would get out of them, stay inside it; put back after.
struct TmpDirOfTools {
    std::string before;
    bool had;
    explicit TmpDirOfTools(const fs::path& dir) : had(std::getenv("TMPDIR") != nullptr) {
        if (had) before = std::getenv("TMPDIR");
        fs::create_directories(dir);
        setenv("TMPDIR", dir.c_str(), 1);
    }
    ~TmpDirOfTools() {
        if (had) setenv("TMPDIR", before.c_str(), 1);
        else unsetenv("TMPDIR");
    }
};

std::vector<HostileEntry> entries_of(const PackageFiles& files) {
    std::vector<HostileEntry> entries;
    for (const auto& [path, bytes] : files) entries.push_back({path, bytes});
    return entries;
}

// Names that lead out of the folder a zip unpacks into, and a link, are left out before anything is written:
// a fault line each, and the rest of the package checked as it is. The work folder lies in the test's own
// folder, so that even a fault writes nothing outside it.
TEST(HostilePackage, ZipEntriesThatLeaveTheFolderAreLeftOut) {
    ScratchDir scratch;
    const fs::path out = exitorder_package(scratch, false);
    const TmpDirOfTools tmp(scratch.path / "tmp");
    std::vector<HostileEntry> entries = entries_of(tree(out));
    const fs::path absolute = scratch.path / "absolute.txt";
    entries.push_back({"../../../climbed.txt", "out\n"});
    entries.push_back({"data/../../../climbed_too.txt", "out\n"});
    entries.push_back({absolute.string(), "out\n"});
    entries.push_back({"statement/link.md", (scratch.path / "target.txt").string(), 0, S_IFLNK});
    const fs::path zip = scratch.path / "hostile.zip";
    ASSERT_TRUE(write_hostile_zip(zip, entries));
    const ProcessResult check = package({"--check", zip.string()});
    EXPECT_EQ(check.status, 1) << check.out << check.err;
    for (const std::string& line : std::vector<std::string>{
             "../../../climbed.txt: a path through .., which would lead out of the package's folder: left out",
             "data/../../../climbed_too.txt: a path through .., which would lead out of the package's folder: left out",
             absolute.string() + ": an absolute path, which would lead out of the package's folder: left out",
             "statement/link.md: a symbolic link: left out (links in a zip are not unpacked)"})
        EXPECT_NE(check.out.find(zip.string() + "/" + line + "\n"), std::string::npos) << line << "\n" << check.out;
    EXPECT_EQ(last_line(check.out), "package: 4 faults, 0 warnings") << check.out;
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path))
        EXPECT_TRUE(entry.path().filename().string().find("climbed") == std::string::npos) << entry.path();
    EXPECT_FALSE(fs::exists(fs::symlink_status(absolute)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.path / "target.txt")));
    EXPECT_TRUE(fs::is_empty(scratch.path / "tmp")) << "the work folder is left behind";
}

// A zip of a few hundred KiB that unpacks to gigabytes: an entry past the bound on a file is left out unread,
// and a zip past the bound on the whole is not unpacked at all, with a clear line; the tool's memory stays small.
TEST(HostilePackage, ZipBombIsRefusedByItsEntriesSizes) {
    ScratchDir scratch;
    const TmpDirOfTools tmp(scratch.path / "tmp");
    std::vector<HostileEntry> entries{{"problem.yaml", "problem_format_version: 2025-09\n"}};
    entries.push_back({"attachments/huge.bin", "", MAX_PACKAGE_FILE_BYTES + 1});
    for (int i = 0; i < 5; ++i) entries.push_back({"attachments/part" + std::to_string(i) + ".bin", "", 250ull << 20});
    const fs::path zip = scratch.path / "bomb.zip";
    ASSERT_TRUE(write_hostile_zip(zip, entries));
    ASSERT_LT(fs::file_size(zip), 8u << 20);
    const ProcessResult check = package({"--check", zip.string()});
    EXPECT_EQ(check.status, 1) << check.out << check.err;
    EXPECT_NE(check.out.find(zip.string() + "/attachments/huge.bin: " + std::to_string(MAX_PACKAGE_FILE_BYTES + 1) +
                             " bytes, above the 256 MiB a file of a package may hold: left out\n"),
              std::string::npos) << check.out;
    EXPECT_NE(check.out.find(zip.string() + "/attachments/part4.bin: past the bounds of a package (1024 MiB, 100000 files): not read further\n"),
              std::string::npos) << check.out;
    EXPECT_EQ(last_line(check.out), "package: 2 faults, 0 warnings") << check.out;
    EXPECT_LT(check.peak_rss_kib, 128 << 10) << "the tool unpacked what it refuses";
    EXPECT_TRUE(fs::is_empty(scratch.path / "tmp")) << "the work folder is left behind";
}

// The work folder goes with the tool whatever ends it: one left by a check that was killed (SIGKILL, no clean-up
// of its own) is removed by the next run of package, and a folder of a run still alive is not.
TEST(HostilePackage, WorkFolderOfAKilledCheckIsRemovedByTheNext) {
    ScratchDir scratch;
    const fs::path out = exitorder_package(scratch, false);
    const fs::path tmp = scratch.path / "tmp";
    const TmpDirOfTools tmp_of_tools(tmp);
    auto work_folders = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(tmp))
            if (entry.path().filename().string().rfind("package", 0) == 0) found.push_back(entry.path());
        return found;
    };
    {
        AsyncRun killed(PACKAGE_BIN, {"--check", out.string()}, (scratch.path / "killed").string());
        ASSERT_GT(killed.pid, 0);
        // Killed once its work folder is made and marked, which is before anything is built.
        for (int i = 0; i < 6000 && (work_folders().empty() || !fs::exists(work_folders()[0] / ".package-work")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(work_folders().size(), 1u);
        kill(killed.pid, SIGKILL);
        EXPECT_EQ(killed.wait(60), 1000 + SIGKILL);
    }
    const std::vector<fs::path> left = work_folders();
    ASSERT_EQ(left.size(), 1u) << "a killed tool leaves its folder (else this test shows nothing)";
    // A folder whose owner lives (its lock held, here by this test) and one that package did not mark stay.
    const fs::path alive = tmp / "package-check-alive0";
    const fs::path unmarked = tmp / "package-notes";
    fs::create_directories(alive);
    fs::create_directories(unmarked);
    put(alive / ".package-work", "1\n");
    const int lock = open(alive.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    const ProcessResult next = package({"--check", (scratch.path / "nosuch").string()});
    EXPECT_EQ(next.status, 2) << next.err;
    close(lock);
    EXPECT_FALSE(fs::exists(left[0])) << left[0];
    EXPECT_TRUE(fs::exists(alive / ".package-work"));
    EXPECT_TRUE(fs::exists(unmarked));
}

// A submission that leaves a daemon behind (setsid, its output closed, then its parent exits) on every run: each ends with its run,
// as under judge, and none is alive once the check has ended.
TEST(HostilePackage, DaemonOfASubmissionEndsWithTheCheck) {
    ScratchDir scratch;
    const fs::path out = exitorder_package(scratch, false);
    const fs::path pids = scratch.path / "pids";
    fs::create_directories(pids);
    add(out / "submissions/wrong_answer/daemon.cpp",
        "#include <fcntl.h>\n#include <cstdio>\n#include <string>\n#include <unistd.h>\n"
        "int main() {\n"
        "    if (fork() == 0) {\n"
        "        setsid();\n"
        "        const int null = open(\"/dev/null\", O_RDWR);\n"
        "        for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);\n"
        "        std::FILE* f = std::fopen((\"" + pids.string() + "/\" + std::to_string(getpid())).c_str(), \"w\");\n"
        "        if (f) std::fclose(f);\n"
        "        for (int i = 0; i < 600; ++i) usleep(100000);\n"
        "        _exit(0);\n"
        "    }\n"
        "    std::puts(\"0\");\n"
        "    return 0;\n"
        "}\n");
    const ProcessResult check = package({"--check", out.string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    size_t daemons = 0;
    for (const auto& entry : fs::directory_iterator(pids)) {
        ++daemons;
        const pid_t pid = std::stoi(entry.path().filename().string());
        EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << "daemon " << pid << " outlives the check";
    }
    EXPECT_GT(daemons, 0u);
}

// No two tests of a package hold one input: a given test that is the bundled example (the sample) or another
// given test is left out, and said; one that leaves no secret test is refused.
TEST(Package, OneInputIsOneTest) {
    ScratchDir scratch;
    const fs::path tests = scratch.path / "tests";
    write_tests(*find_problem("exitorder"), tests, false);
    put(tests / "again.in", slurp(tests / "small_ties_0.in"));
    put(tests / "example.in", std::string(find_problem("exitorder")->example()));
    const fs::path out = scratch.path / "pkg";
    const ProcessResult made = package({"exitorder", "--out", out.string(), "--tests", tests.string(), "--time-limit", "1"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.err.find("package: " + tests.string() + "/example.in left out: the same input as data/sample/1\n"), std::string::npos) << made.err;
    EXPECT_NE(made.err.find("package: " + tests.string() + "/small_ties_0.in left out: the same input as data/secret/again\n"), std::string::npos) << made.err;
    const PackageFiles files = tree(out);
    EXPECT_FALSE(files.count("data/secret/example.in"));
    EXPECT_FALSE(files.count("data/secret/small_ties_0.in"));
    EXPECT_TRUE(files.count("data/secret/again.in"));

    const fs::path only = scratch.path / "only";
    fs::create_directories(only);
    put(only / "example.in", std::string(find_problem("exitorder")->example()));
    const ProcessResult refused = package({"exitorder", "--out", (scratch.path / "pkg2").string(), "--tests", only.string(), "--time-limit", "1"});
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("holds no input but the bundled example"), std::string::npos) << refused.err;
}

// A FIFO among the tests to package is refused, not opened and waited on.
TEST(Package, FifoAmongTheTestsIsRefused) {
    ScratchDir scratch;
    write_tests(*find_problem("exitorder"), scratch.path / "tests", false);
    const fs::path fifo = scratch.path / "tests/pipe.in";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const ProcessResult r = package({"exitorder", "--out", (scratch.path / "pkg").string(), "--tests", (scratch.path / "tests").string(),
                                     "--time-limit", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "package: " + fifo.string() + " is not a regular file\n");
}

// The generated validator, built alone, against validate --strict on every input of the corpus and the examples:
// the same inputs valid (42 and 0), the same fault on the others.
TEST(Package, GeneratedValidatorIsValidateStrict) {
    ScratchDir scratch;
    for (const Problem* problem : all_problems()) {
        const std::string exe = (scratch.path / problem->name()).string();
        ProcessOptions build;
        // The generated source is compiled without include paths or further files, which shows
        // that it stands on its own as a package needs it to.
        build.args = {"-std=c++20", "-O2", std::string(GENERATED_DIR) + "/" + problem->name() + "_validator.cpp", "-o", exe};
        build.timeout_seconds = 300;
        const ProcessResult built = run_process("c++", "", build);
        ASSERT_EQ(built.status, 0) << built.err;
        // The example is listed explicitly in front of the corpus files. The order in which the
        // directory is read does not matter, as each input is compared by itself.
        std::vector<fs::path> inputs{fs::path(EXAMPLES_DIR) / (problem->name() + ".in")};
        for (const auto& entry : fs::directory_iterator(fs::path(CORPUS_DIR) / problem->name())) inputs.push_back(entry.path());
        size_t valid = 0, invalid = 0;
        for (const fs::path& input : inputs) {
            ProcessOptions run;
            // The validator reads its input from standard input, while validate is given the
            // file's name; this explains the difference in their messages further down.
            run.stdin_path = input.string();
            const ProcessResult ours = run_process(exe, "", run);
            ProcessOptions strict;
            strict.args = {problem->name(), "--strict", input.string()};
            const ProcessResult want = run_process(VALIDATE_BIN, "", strict);
            // Every other status would mean that validate itself failed, and it could then not
            // serve as the reference.
            ASSERT_TRUE(want.status == 0 || want.status == 1) << input;
            EXPECT_EQ(ours.status, want.status == 0 ? 42 : 43) << input;
            // validate puts the path and a colon before its message, which the validator cannot
            // do, so they are added here. For a valid input the validator must print nothing, and
            // what validate prints is not compared.
            EXPECT_EQ(input.string() + ":" + ours.err, want.status == 0 ? input.string() + ":" : want.err) << input;
            (want.status == 0 ? valid : invalid) += 1;
        }
        // Agreement means little if all inputs fall on one side, so each problem must bring at
        // least one valid and one invalid input.
        EXPECT_GT(valid, 0u) << problem->name();
        EXPECT_GT(invalid, 0u) << problem->name();
    }
}

}  // namespace
