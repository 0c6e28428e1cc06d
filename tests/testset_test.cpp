// testset end to end: the same files for the same arguments, every input valid in the canonical form with our
// answers, a second set replacing the first whole, folders it did not write refused, and a run stopped by a
// signal leaving the folder as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "async_run.h"
#include "fnv1a.h"
#include "our_programs.h"
#include "problem.h"
#include "process.h"
#include "scratch.h"

using namespace kit;

namespace fs = std::filesystem;

namespace {

std::string fault_of(const std::string& program, const std::string& input, const std::string& file) {
    return fault_text(find_problem(program)->validate(input, file));
}

ProcessResult testset(const std::vector<std::string>& args) {
    ProcessOptions options;
    options.args = args;
    options.timeout_seconds = 300;
    return run_process(TESTSET_BIN, "", options);
}

// What stands for a file's bytes in comparisons: its size and a hash (a test's files are megabytes, too many to
// print when two folders differ).
std::string digest(const std::string& bytes) {
    return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(fnv1a(bytes));
}

// Every file of a folder by name, with the digest of its bytes.
std::map<std::string, std::string> files_of(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) files[entry.path().filename().string()] = digest(slurp(entry.path()));
    return files;
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// word in single quotes, for a shell.
std::string shell_quoted(const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

TEST(Testset, SameFilesTwiceEveryInputValidAnswersOurs) {
    for (const Problem* problem : all_problems()) {
        const std::string& program = problem->name();
        SCOPED_TRACE(program);
        ScratchDir a, b;
        for (const ScratchDir* dir : {&a, &b}) {
            ProcessResult r = testset({program, "--out", dir->path.string(), "--seed", "5", "--count", "2"});
            ASSERT_EQ(r.status, 0) << r.err;
        }
        size_t inputs = 0;
        for (const auto& entry : fs::directory_iterator(a.path)) {
            const fs::path name = entry.path().filename();
            EXPECT_EQ(slurp(entry.path()), slurp(b.path / name)) << name;
            if (name.extension() != ".in") continue;
            ++inputs;
            const std::string input = slurp(entry.path());
            EXPECT_EQ(fault_of(program, input, name.string()), "") << name;
            fs::path answer = entry.path();
            answer.replace_extension(".ans");
            EXPECT_EQ(slurp(answer), run_process(program_bin(program), input).out) << name;
        }
        EXPECT_GE(inputs, 7u);
        EXPECT_EQ(slurp(a.path / "01.in"), slurp(std::string(EXAMPLES_DIR) + "/" + program + ".in"));
        const std::string index = slurp(a.path / "index.txt");
        EXPECT_EQ(index.substr(0, index.find('\n')), "# written by testset " + program + " --seed 5 --count 2");
    }
}

// What a judge is given is in the canonical form: validate --strict takes every input of every set at once.
TEST(Testset, EveryInputPassesStrictValidation) {
    for (const Problem* problem : all_problems()) {
        const std::string& program = problem->name();
        SCOPED_TRACE(program);
        ScratchDir dir;
        ProcessResult r = testset({program, "--out", dir.path.string(), "--seed", "11", "--count", "3"});
        ASSERT_EQ(r.status, 0) << r.err;
        ProcessOptions options;
        options.args = {"--strict", program};
        for (const std::string& name : names_in(dir.path))
            if (name.ends_with(".in")) options.args.push_back((dir.path / name).string());
        ASSERT_GE(options.args.size(), 2u + 8u);
        ProcessResult strict = run_process(VALIDATE_BIN, "", options);
        EXPECT_EQ(strict.status, 0) << strict.err;
        EXPECT_EQ(strict.err, "");
    }
}

// A second set replaces the first whole: no test of the first is left, the folder holds what a fresh run
// writes, and nothing is left beside it.
TEST(Testset, SecondSetReplacesTheFirstWhole) {
    ScratchDir scratch, fresh;
    const fs::path dir = scratch.path / "set";
    ProcessResult first = testset({"exitorder", "--out", dir.string(), "--count", "3"});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(names_in(dir).size(), 2u * 31 + 1);
    ProcessResult second = testset({"exitorder", "--out", dir.string(), "--count", "1", "--seed", "8"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "19 tests written to " + dir.string() + ", replacing 31 earlier tests (index.txt says where each comes from)\n");
    ASSERT_EQ(testset({"exitorder", "--out", fresh.path.string(), "--count", "1", "--seed", "8"}).status, 0);
    EXPECT_EQ(files_of(dir), files_of(fresh.path));
    EXPECT_EQ(names_in(scratch.path), std::vector<std::string>{"set"}) << "a temporary folder was left beside";
    // An empty folder takes a set as a missing one does.
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(testset({"exitorder", "--out", dir.string(), "--count", "1", "--seed", "8"}).status, 0);
    EXPECT_EQ(files_of(dir), files_of(fresh.path));
}

// Anything testset did not write is never replaced without --force; with it, the tests and the index are
// replaced and the rest stays.
TEST(Testset, FolderItDidNotWriteIsRefused) {
    ScratchDir scratch;
    const fs::path dir = scratch.path / "set";
    ASSERT_EQ(testset({"sweeptour", "--out", dir.string(), "--count", "2"}).status, 0);
    const std::string tail = "; --force replaces its NN.in, NN.ans and index.txt\n";
    struct Row {
        const char* change;
        std::string line;
    };
    const Row rows[] = {
        {"notes", "testset: " + dir.string() + " holds notes.txt, which testset did not write" + tail},
        {"subfolder", "testset: " + dir.string() + " holds old, which testset did not write" + tail},
        {"own index", "testset: " + dir.string() + " holds an index.txt that testset did not write" + tail},
        {"no index", "testset: " + dir.string() + " holds tests without an index.txt by testset" + tail},
        {"a file", "testset: " + dir.string() + " exists and is not a folder\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.change);
        fs::remove_all(dir);
        ASSERT_EQ(testset({"sweeptour", "--out", dir.string(), "--count", "2"}).status, 0);
        const std::string change = row.change;
        if (change == "notes") std::ofstream(dir / "notes.txt") << "mine\n";
        if (change == "subfolder") fs::create_directories(dir / "old");
        if (change == "own index") std::ofstream(dir / "index.txt") << "01: a test I wrote\n";
        if (change == "no index") fs::remove(dir / "index.txt");
        if (change == "a file") {
            fs::remove_all(dir);
            std::ofstream(dir) << "not a folder\n";
        }
        const auto before = fs::is_directory(dir) ? files_of(dir) : std::map<std::string, std::string>{};
        ProcessResult r = testset({"sweeptour", "--out", dir.string(), "--count", "1"});
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_EQ(r.err, row.line);
        if (fs::is_directory(dir)) {
            EXPECT_EQ(files_of(dir), before);
        }
        EXPECT_EQ(names_in(scratch.path), std::vector<std::string>{"set"});
    }
    // --force: the tests and the index replaced, a user's file kept, the earlier set's extra tests gone.
    fs::remove_all(dir);
    ASSERT_EQ(testset({"sweeptour", "--out", dir.string(), "--count", "2"}).status, 0);
    std::ofstream(dir / "notes.txt") << "mine\n";
    ProcessResult forced = testset({"sweeptour", "--out", dir.string(), "--count", "1", "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    ScratchDir fresh;
    ASSERT_EQ(testset({"sweeptour", "--out", fresh.path.string(), "--count", "1"}).status, 0);
    std::map<std::string, std::string> want = files_of(fresh.path);
    want["notes.txt"] = digest("mine\n");
    EXPECT_EQ(files_of(dir), want);
    EXPECT_EQ(names_in(scratch.path), std::vector<std::string>{"set"});
}

// --force removes only what testset writes (NN.in and NN.ans of its width, index.txt): 1.in and 007.in are a
// user's. The refusal without it names every such file.
TEST(Testset, ForceKeepsFilesOfOtherNames) {
    ScratchDir scratch;
    const fs::path dir = scratch.path / "set";
    fs::create_directories(dir / "sub");
    for (const char* name : {"notes.txt", "1.in", "1.ans", "42.ans", "007.in", "99.in", "my.in", "index.txt"})
        put(dir / name, std::string("mine: ") + name + "\n");
    ProcessResult refused = testset({"sweeptour", "--out", dir.string(), "--count", "1"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "testset: " + dir.string() + " holds 007.in, 1.ans, 1.in, my.in, notes.txt and sub, which testset "
                           "did not write; --force replaces its NN.in, NN.ans and index.txt\n");
    ProcessResult forced = testset({"sweeptour", "--out", dir.string(), "--count", "1", "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    ScratchDir fresh;
    ASSERT_EQ(testset({"sweeptour", "--out", fresh.path.string(), "--count", "1"}).status, 0);
    std::map<std::string, std::string> want = files_of(fresh.path);
    for (const char* name : {"notes.txt", "1.in", "1.ans", "007.in", "my.in"}) want[name] = digest(std::string("mine: ") + name + "\n");
    want["sub"] = digest("");
    EXPECT_EQ(files_of(dir), want);
    // Many: the first few and a count.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (int i = 0; i < 30; ++i) put(dir / ("mine" + std::to_string(100 + i) + ".txt"), "x");
    ProcessResult many = testset({"sweeptour", "--out", dir.string(), "--count", "1"});
    EXPECT_EQ(many.err, "testset: " + dir.string() + " holds mine100.txt, mine101.txt, mine102.txt, mine103.txt, mine104.txt, "
                        "mine105.txt, mine106.txt, mine107.txt and 22 more, which testset did not write; --force replaces "
                        "its NN.in, NN.ans and index.txt\n");
}

// A DIR whose entries cannot be taken as testset's (a link loop named as a test, a FIFO for index.txt, which
// would block a reader) or that cannot be reached at all is refused with one line and exit 2, never an abort or a
// hang, and nothing in it is touched.
TEST(Testset, EntriesItCannotUseAreRefused) {
    ScratchDir scratch;
    const fs::path dir = scratch.path / "set";
    const std::string tail = "; --force replaces its NN.in, NN.ans and index.txt\n";
    struct Row {
        const char* what;
        std::string line;
    };
    const Row rows[] = {
        {"loop as a test", "testset: " + dir.string() + " holds 01.in, which testset did not write" + tail},
        {"FIFO index", "testset: " + dir.string() + " holds an index.txt that testset did not write" + tail},
        {"link loop as DIR", "testset: cannot use " + dir.string() + ": Too many levels of symbolic links\n"},
        {"loop above DIR", "testset: cannot use " + (dir / "sub").string() + ": Too many levels of symbolic links\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(dir);
        const std::string what = row.what;
        std::string out = dir.string();
        if (what == "loop as a test" || what == "FIFO index") {
            ASSERT_EQ(testset({"exitorder", "--out", dir.string(), "--count", "0"}).status, 0);
            if (what == "loop as a test") {
                fs::remove(dir / "01.in");
                fs::create_symlink("01.in", dir / "01.in");
            } else {
                fs::remove(dir / "index.txt");
                ASSERT_EQ(mkfifo((dir / "index.txt").c_str(), 0644), 0);
            }
        } else {
            fs::create_symlink("set", dir);
            if (what == "loop above DIR") out = (dir / "sub").string();
        }
        const std::vector<std::string> before = names_in(scratch.path);
        const std::vector<std::string> inside = fs::is_directory(fs::symlink_status(dir)) ? names_in(dir) : std::vector<std::string>{};
        ProcessOptions options;
        options.args = {"exitorder", "--out", out, "--count", "0"};
        options.timeout_seconds = 60;
        ProcessResult r = run_process(TESTSET_BIN, "", options);
        EXPECT_NE(r.end, RunEnd::timed_out) << "testset hung";
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, row.line);
        EXPECT_EQ(names_in(scratch.path), before);
        if (!inside.empty()) {
            EXPECT_EQ(names_in(dir), inside);
        }
    }
}

// A DIR that is a mount point cannot be renamed over: it is filled in place once the set is complete beside it,
// as a set of ours (replaced: no earlier test left) and, with --force, beside a user's file. Needs root and a
// mount namespace of its own (unshare -m), so that the tmpfs is seen by nothing else.
TEST(Testset, MountPointIsFilledInPlace) {
    ScratchDir scratch, fresh;
    const fs::path dir = scratch.path / "set";
    const fs::path copy = scratch.path / "copy";
    fs::create_directories(dir);
    fs::create_directories(copy);
    const std::string set = shell_quoted(dir.string());
    const std::string tool = shell_quoted(TESTSET_BIN);
    const std::string script =
        "mount -t tmpfs tmpfs " + set + " || exit 77; " + tool + " exitorder --out " + set + " --count 2 || exit 1; " +
        tool + " exitorder --out " + set + " --count 1 --seed 8 || exit 2; echo mine > " + set + "/notes.txt; " + tool +
        " exitorder --out " + set + " --count 0 --seed 9 --force || exit 3; grep -q ' " + dir.string() +
        " ' /proc/self/mountinfo || exit 4; cp -a " + set + "/. " + shell_quoted(copy.string());
    ProcessOptions options;
    options.args = {"-m", "/bin/sh", "-c", script};
    options.timeout_seconds = 300;
    ProcessResult r = run_process("unshare", "", options);
    if (r.end == RunEnd::not_started || r.status == 77 || (r.status != 0 && r.err.find("unshare") != std::string::npos))
        GTEST_SKIP() << "no tmpfs mount in a namespace of our own here: " << r.start_error << r.err;
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(lines_of(r.out),
              (std::vector<std::string>{
                  "25 tests written to " + dir.string() + " (index.txt says where each comes from)",
                  "19 tests written to " + dir.string() + ", replacing 25 earlier tests (index.txt says where each comes from)",
                  "13 tests written to " + dir.string() + ", replacing 19 earlier tests (index.txt says where each comes from)"}));
    ASSERT_EQ(testset({"exitorder", "--out", fresh.path.string(), "--count", "0", "--seed", "9"}).status, 0);
    std::map<std::string, std::string> want = files_of(fresh.path);
    want["notes.txt"] = digest("mine\n");
    EXPECT_EQ(files_of(copy), want);
    EXPECT_EQ(names_in(scratch.path), (std::vector<std::string>{"copy", "set"})) << "a temporary folder was left beside";
}

// Numbers from the command line are taken exactly or refused: a seed past 64 bits or with a sign would name
// another set without a word.
TEST(Testset, NumbersOutOfRangeRefused) {
    ScratchDir scratch;
    const std::string dir = (scratch.path / "set").string();
    const std::pair<std::vector<std::string>, std::string> rows[] = {
        {{"--seed", "-1"}, "testset: --seed takes 0..18446744073709551615\n"},
        {{"--seed", "18446744073709551616"}, "testset: --seed takes 0..18446744073709551615\n"},
        {{"--seed", "+3"}, "testset: --seed takes 0..18446744073709551615\n"},
        {{"--seed", "1.5"}, "testset: --seed takes 0..18446744073709551615\n"},
        {{"--seed", ""}, "testset: --seed takes 0..18446744073709551615\n"},
        {{"--count", "1001"}, "testset: --count takes 0..1000\n"},
        {{"--count", "2147483648"}, "testset: Could not convert: --count = 2147483648\n"},
    };
    for (const auto& [options, line] : rows) {
        std::vector<std::string> args{"sweeptour", "--out", dir};
        args.insert(args.end(), options.begin(), options.end());
        ProcessResult r = testset(args);
        EXPECT_EQ(r.status, 2) << options.back();
        EXPECT_EQ(r.err, line);
        EXPECT_FALSE(fs::exists(dir)) << options.back();
    }
    ProcessResult top = testset({"sweeptour", "--out", dir, "--seed", "18446744073709551615", "--count", "0"});
    ASSERT_EQ(top.status, 0) << top.err;
    const std::string index = slurp(fs::path(dir) / "index.txt");
    EXPECT_EQ(index.substr(0, index.find('\n')), "# written by testset sweeptour --seed 18446744073709551615 --count 0");
}

// A signal while the new set is written: the folder keeps its earlier set byte for byte (or stays missing),
// the temporary folder is gone, and the tool says so and exits 128 + N.
TEST(Testset, InterruptedRunLeavesTheEarlierState) {
    ScratchDir scratch;
    const fs::path dir = scratch.path / "set";
    ASSERT_EQ(testset({"linestrike", "--out", dir.string(), "--count", "1"}).status, 0);
    const auto earlier = files_of(dir);
    // The temporary folder beside it, once it holds a few files: the run is well under way.
    auto under_way = [&] {
        for (const auto& entry : fs::directory_iterator(scratch.path)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".set.testset-", 0) != 0) continue;
            size_t files = 0;
            std::error_code ec;
            for (fs::directory_iterator it(entry.path(), ec), end; !ec && it != end; it.increment(ec)) ++files;
            if (files >= 6) return true;
        }
        return false;
    };
    struct Row {
        int signal;
        bool had_set;
    } rows[] = {{SIGINT, true}, {SIGTERM, true}, {SIGHUP, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.signal);
        if (!row.had_set) fs::remove_all(dir);
        AsyncRun run(TESTSET_BIN, {"linestrike", "--out", dir.string(), "--count", "1000"}, (scratch.path / "log").string());
        ASSERT_GT(run.pid, 0);
        ASSERT_TRUE(wait_until(under_way, 60));
        kill(run.pid, row.signal);
        EXPECT_EQ(run.wait(60), 128 + row.signal);
        EXPECT_EQ(run.err(), row.had_set ? "testset: interrupted: " + dir.string() + " keeps its earlier tests\n"
                                         : "testset: interrupted: nothing written to " + dir.string() + "\n");
        if (row.had_set) {
            EXPECT_EQ(files_of(dir), earlier);
        } else {
            EXPECT_FALSE(fs::exists(dir));
        }
        std::vector<std::string> left;
        for (const std::string& name : names_in(scratch.path))
            if (name != "log.out" && name != "log.err") left.push_back(name);
        EXPECT_EQ(left, row.had_set ? std::vector<std::string>{"set"} : std::vector<std::string>{});
    }
}

}  // namespace
