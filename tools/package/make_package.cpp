#include "make_package.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <regex>
#include <sstream>
#include <tuple>
#include <unordered_map>
#include <thread>
#include <atomic>

#include "package_content.h"
#include "package_files.h"
#include "escape.h"
#include "process.h"
#include "signal_watch.h"
#include "programs.h"
#include "sources_table.h"
#include "token_reader.h"
#include "tool_support.h"

using namespace kit;

namespace fs = std::filesystem;

namespace {

// One test, with its bytes in memory. The bundled example is one too, under data/sample/1, and
// must stay first in make_package's list.
struct Test {
    std::string path;  // data/secret/NAME (without .in)
    std::string input;
    std::string answer;
};

// The work folder (programs.h), removed however the tool ends.
fs::path work;

// Ends the tool on an error. The cleanup has to come first because stop does not return.
[[noreturn]] void fail(ExitStatus status, const std::string& message) {
    remove_work();
    stop("package", status, message);
}

// The expected answer is whatever our program, at the path ours, prints for input. If it times out
// or exits with another status than 0, the tool ends, so a partial output never becomes an answer;
// name serves the message alone.
std::string answer_of(const std::string& ours, const std::string& input, const std::string& name) {
    ProcessOptions options;
    options.timeout_seconds = 120;
    const ProcessResult r = run_process(ours, input, options);
    SignalWatch::hold_if_stopping(r.end == RunEnd::stopped);
    if (r.end != RunEnd::exited || r.status != 0)
        fail(ExitStatus::fault_of_ours, "internal error: our program failed on " + name + ": " + last_line(r.err));
    return r.out;
}

bool is_format_name(const std::string& name) {
    // Matches the whole name, 1 to 255 characters, of which the first may not be a dot or a dash:
    // "a-1" passes, "-a" does not. Being static, the expression is compiled once.
    static const std::regex allowed("[a-zA-Z0-9_][a-zA-Z0-9_.-]{0,254}");
    return std::regex_match(name, allowed);
}

// The secret tests: each NAME.in of the folder, checked strictly, with our answers.
std::vector<Test> tests_from_folder(const PackageRequest& r, const std::string& ours) {
    std::vector<fs::path> inputs;
    std::error_code ec;
    for (fs::directory_iterator it(r.tests, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".in") inputs.push_back(it->path());
    if (ec) fail(ExitStatus::usage, "cannot read " + r.tests + ": " + ec.message());
    if (inputs.empty()) fail(ExitStatus::usage, r.tests + " holds no NAME.in");
    std::sort(inputs.begin(), inputs.end());
    std::vector<Test> tests;
    for (const fs::path& p : inputs) {
        const std::string stem = p.stem().string();
        if (!is_format_name(stem)) fail(ExitStatus::usage, p.string() + ": a name the package format does not allow");
        // Opened without waiting, so that a FIFO (or a device) is refused instead of hanging the tool.
        const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) fail(ExitStatus::usage, "cannot open " + p.string() + ": " + std::strerror(errno));
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) fail(ExitStatus::usage, p.string() + " is not a regular file");
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        TokenReader in(fd);
        const std::optional<Fault> fault = r.problem->validate_stream(in, p.string(), true);
        if (in.read_errno() != 0) fail(ExitStatus::usage, "cannot read " + p.string() + ": " + std::strerror(in.read_errno()));
        if (fault) fail(ExitStatus::usage, fault->text());
        Test t{"data/secret/" + stem, "", ""};
        // The same file again, from its start: the name may lead elsewhere by now.
        std::optional<std::string> error = lseek(fd, 0, SEEK_SET) == 0 ? read_open_input(fd, p.string(), t.input)
                                                                        : "cannot read " + p.string() + ": " + std::strerror(errno);
        close(fd);
        if (error) fail(ExitStatus::usage, *error);
        t.answer = answer_of(ours, t.input, p.string());
        tests.push_back(std::move(t));
    }
    return tests;
}

// The secret tests: testset's set, written into the work folder.
std::vector<Test> tests_from_testset(const PackageRequest& r) {
    // Unlike tests_from_folder, this takes the answers from the files testset writes. They are
    // still put to the test later, when our solution is judged against them.
    const std::string testset = our_program_path("testset");
    if (testset.empty()) fail(ExitStatus::usage, "cannot find testset beside this tool");
    ProcessOptions options;
    // The quick set: a package is made in seconds, and the same as it always was.
    options.args = {r.problem->name(), "--out", (work / "testset").string(), "--count", "3"};
    options.timeout_seconds = 1800;
    const ProcessResult run = run_process(testset, "", options);
    SignalWatch::hold_if_stopping(run.end == RunEnd::stopped);
    if (run.end != RunEnd::exited || run.status != 0) fail(ExitStatus::fault_of_ours, "internal error: testset failed: " + last_line(run.err));
    PackageFiles set;
    if (std::optional<std::string> error = read_tree(work / "testset", set)) fail(ExitStatus::fault_of_ours, "internal error: " + *error);
    std::vector<Test> tests;
    for (const auto& [name, text] : set) {
        if (!name.ends_with(".in")) continue;
        // Cuts the three characters of ".in", so that 07.in becomes data/secret/07 and is paired
        // with 07.ans.
        const std::string stem = name.substr(0, name.size() - 3);
        tests.push_back({"data/secret/" + stem, text, set[stem + ".ans"]});
    }
    return tests;
}

// An input the validator must refuse; name is its kind, which also names its files.
struct Invalid {
    std::string name;
    std::string input;
};

// Runs `program` on every test under `seconds` of CPU time and `wall` of wall time, `jobs` at once; outcomes in
// test order.
std::vector<TestRun> run_all(const BuiltProgram& program, const std::vector<Test>& tests, const fs::path& root,
                             double seconds, double wall, int jobs) {
    // One slot per test, filled by index, so the outcomes stay in test order whichever thread
    // finishes first, and no lock is needed.
    std::vector<TestRun> runs(tests.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next++) < tests.size();)
            runs[i] = run_test(program.command, root / (tests[i].path + ".in"), root / (tests[i].path + ".ans"),
                               seconds, wall, 2048, Comparison{}, work);
    };
    std::vector<std::thread> threads;
    // The calling thread is the first worker, so jobs at 1 starts no thread and the runs do not
    // compete with each other for the processor.
    for (int j = 1; j < jobs; ++j) threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads) t.join();
    return runs;
}

// Our validator as the judge builds it, on every input: 42 for the tests, 43 for the invalid ones; else a fault
// of ours.
void check_our_validator(const fs::path& root, const std::vector<Test>& tests, const std::vector<Invalid>& invalid) {
    // Built from the tree already written under root, so write_tree must have run before this.
    const BuiltProgram validator = build_program(root, root / "input_validators/validate.cpp");
    if (!validator.checked()) fail(ExitStatus::fault_of_ours, "internal error: the validator " + validator.error);
    auto verdict_of = [&](const std::string& input_path) {
        ProcessOptions options;
        options.stdin_path = input_path;
        options.timeout_seconds = 60;
        const ProcessResult run = run_process(validator.command[0], "", options);
        SignalWatch::hold_if_stopping(run.end == RunEnd::stopped);
        // -1 for a run that did not exit by itself; it matches neither 42 nor 43, so a crash or
        // timeout counts as a failure for both kinds of input.
        return run.end == RunEnd::exited ? run.status : -1;
    };
    for (const Test& t : tests)
        if (verdict_of((root / (t.path + ".in")).string()) != 42) fail(ExitStatus::fault_of_ours, "internal error: the validator refuses " + t.path + ".in");
    for (const Invalid& c : invalid) {
        // Written to the work folder and not read from the package, because a legacy package does
        // not contain the invalid inputs but they are checked all the same.
        const fs::path p = work / ("invalid-" + c.name);
        if (std::optional<std::string> error = write_file(p, c.input)) fail(ExitStatus::finding, *error);
        if (verdict_of(p.string()) != 43) fail(ExitStatus::fault_of_ours, "internal error: the validator does not refuse " + c.name);
    }
}

// Whether the planted solution s gets `meant` on some test and nothing but that or accepted on the others, under
// `seconds` of CPU time, with margin: a slow one must still be running at TIME_MARGIN times `seconds` on some test,
// a wrong one must end every test within `seconds` / TIME_MARGIN. So what is kept does not depend on the machine's
// speed or load (the planted slow ones need hours at the limits, the wrong ones milliseconds). If it is kept it goes
// into files, else a line on standard error says why not.
bool keep_submission(const NamedSource& s, Outcome meant, const std::vector<Test>& tests, const fs::path& root,
                     double seconds, int jobs, PackageFiles& files) {
    const bool slow = meant == Outcome::time_limit_exceeded;
    const std::string path = std::string(slow ? "submissions/time_limit_exceeded/" : "submissions/wrong_answer/") +
                             std::string(s.name) + ".cpp";
    const fs::path file = work / "candidates" / path;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (std::optional<std::string> error = write_file(file, std::string(s.text))) fail(ExitStatus::finding, *error);
    const BuiltProgram built = build_program(work / "candidates", file);
    if (!built.checked()) fail(ExitStatus::fault_of_ours, "internal error: " + path + " " + built.error);
    // Each run goes on to the far edge of the band, so that a time-out is one with margin; the wall clock ends it
    // there too (a loaded machine only makes a run look slower, and the planted ones are far from the band).
    const double cap = seconds * TIME_MARGIN;
    const std::vector<TestRun> runs = run_all(built, tests, root, cap, slow ? cap : cap + 1, jobs);
    auto text = [](double x) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", x);
        return std::string(buf);
    };
    bool met = false;
    std::string other, close;
    for (size_t i = 0; i < runs.size(); ++i) {
        const TestRun& run = runs[i];
        if (run.outcome == meant) met = true;
        else if (run.outcome != Outcome::accepted && other.empty())
            other = std::string(outcome_name(run.outcome)) + " on " + tests[i].path;
        if (run.outcome != Outcome::time_limit_exceeded && run.seconds > seconds / TIME_MARGIN && close.empty())
            close = tests[i].path + " takes " + text(run.seconds) + " s of CPU, within a factor of 2 of " + text(seconds) +
                    " s: too close to tell on another machine";
    }
    // A slow one is kept by one clear time-out, whatever its other runs take; a wrong one that comes close to the
    // limit anywhere could be a time-out on a slower machine.
    const bool keep = met && other.empty() && (slow || close.empty());
    if (keep) {
        files[path] = std::string(s.text);
        return true;
    }
    const std::string why = !other.empty() ? "it gets " + other
                            : !close.empty() ? (slow ? "no clear TLE: " : "") + close
                                             : "it gets no " + std::string(outcome_name(meant));
    std::fprintf(stderr, "package: %s left out: %s\n", path.c_str(), why.c_str());
    return false;
}

}  // namespace

int make_package(const PackageRequest& r) {
    const Problem& problem = *r.problem;
    std::string foreign;
    const OutFolder target = inspect_out(r.out, foreign);
    if (target == OutFolder::foreign && !r.force)
        fail(ExitStatus::usage, r.shown_out + (foreign == r.out.filename().string() ? " exists and is not a folder"
                                                                      : " holds " + foreign + ", which package did not write") +
                    "; --force replaces it");
    if (target == OutFolder::foreign && !fs::is_directory(r.out)) fail(ExitStatus::usage, r.shown_out + " exists and is not a folder");
    std::error_code ec;
    if (!r.zip.empty() && fs::is_directory(r.zip, ec)) fail(ExitStatus::usage, "--zip " + r.zip + " is a folder");
    const ProblemSources* sources = nullptr;
    for (const ProblemSources& s : package_sources())
        if (s.problem == problem.name()) sources = &s;
    if (!sources || problem.statement().empty() || problem.uuid().empty())
        fail(ExitStatus::usage, "no package is made of " + problem.name() + ": it has no statement, uuid or package sources");
    const std::string ours = our_program_path(problem.name());
    if (ours.empty()) fail(ExitStatus::usage, "cannot find our " + problem.name() + " beside this tool");

    work = make_work("package-work");
    const fs::path root = work / "package";

    // The data: the example as the sample, the secret tests, and (2025-09) inputs our validator refuses.
    std::vector<Test> tests;
    tests.push_back({"data/sample/1", std::string(problem.example()), ""});
    tests[0].answer = answer_of(ours, tests[0].input, "the bundled example");
    for (Test& t : r.tests.empty() ? tests_from_testset(r) : tests_from_folder(r, ours)) tests.push_back(std::move(t));
    // No two tests hold one input (the judge would run it twice, and checkers warn of it): the first keeps it,
    // the sample before the secret ones. One of the given tests left out is said; testset's are its own business.
    {
        std::unordered_map<std::string_view, std::string> first;  // views into tests, which stay in place here
        std::vector<bool> kept;
        for (const Test& t : tests) {
            const auto [at, fresh] = first.emplace(t.input, t.path);
            kept.push_back(fresh);
            if (!fresh && !r.tests.empty())
                std::fprintf(stderr, "package: %s left out: the same input as %s\n",
                             terminal_text(r.tests + "/" + fs::path(t.path).filename().string() + ".in").c_str(), at->second.c_str());
        }
        std::vector<Test> unique;
        for (size_t i = 0; i < tests.size(); ++i)
            if (kept[i]) unique.push_back(std::move(tests[i]));
        tests = std::move(unique);
    }
    if (tests.size() == 1) fail(ExitStatus::usage, r.tests + " holds no input but the bundled example, which is the sample");
    PackageFiles files;
    for (const Test& t : tests) {
        files[t.path + ".in"] = t.input;
        files[t.path + ".ans"] = t.answer;
    }
    std::vector<Invalid> invalid;
    for (const auto& [kind, ways] : invalid_candidates(tests[0].input)) {
        for (const std::string& input : ways) {
            TokenReader in(input);
            const std::optional<Fault> fault = problem.validate_stream(in, "", true);
            if (!fault) continue;
            invalid.push_back({kind, input});
            if (!r.legacy) {
                files["data/invalid_input/" + kind + ".in"] = input;
                files["data/invalid_input/" + kind + ".yaml"] = "description: " + yaml_string(fault->text().substr(1)) + "\n";
            }
            break;
        }
    }
    if (invalid.size() < 5) fail(ExitStatus::fault_of_ours, "internal error: only " + std::to_string(invalid.size()) + " invalid inputs");
    const std::string name = problem.name();
    files["input_validators/validate.cpp"] = std::string(sources->validator);
    files["submissions/accepted/" + name + ".cpp"] = std::string(sources->solution);
    if (r.legacy) files["problem_statement/problem.en.tex"] = latex_statement(std::string(problem.statement()));
    else files["statement/problem.en.md"] = std::string(problem.statement());
    if (std::optional<std::string> error = write_tree(root, files)) fail(ExitStatus::finding, *error);

    check_our_validator(root, tests, invalid);

    // The time limit: our program as the judge builds it, its slowest test, times the format's multiplier.
    const BuiltProgram accepted = build_program(root, root / ("submissions/accepted/" + name + ".cpp"));
    if (!accepted.checked()) fail(ExitStatus::fault_of_ours, "internal error: our program " + accepted.error);
    double slowest = 0;
    for (const TestRun& run : run_all(accepted, tests, root, 60, 60, 1)) {
        if (run.outcome != Outcome::accepted) fail(ExitStatus::fault_of_ours, "internal error: our program gets " + std::string(outcome_name(run.outcome)) + ": " + run.detail);
        slowest = std::max(slowest, run.seconds);
    }
    // 2025-09: ac_to_time_limit 2.0, resolution 1 s; legacy packages state the same multiplier.
    const double limit = r.time_limit ? *r.time_limit : std::max(1.0, std::ceil(slowest * 2.0));
    const double tle_factor = r.legacy ? 2.0 : 1.5;  // time_safety_margin, time_limit_to_tle

    // The wrong and slow solutions that the data fails as they are meant to fail, and no other way.
    const int jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    size_t kept_wrong = 0, kept_slow = 0;
    for (const NamedSource& s : sources->wrong)
        kept_wrong += keep_submission(s, Outcome::wrong_answer, tests, root, limit, jobs, files);
    for (const NamedSource& s : sources->slow)
        kept_slow += keep_submission(s, Outcome::time_limit_exceeded, tests, root, limit * tle_factor, jobs, files);

    std::ostringstream limit_text;
    limit_text << limit;
    std::string yaml = PACKAGE_MARK + name + "\n";
    yaml += r.legacy ? "problem_format_version: legacy\n" : "problem_format_version: 2025-09\n";
    yaml += "name: " + yaml_string(title_of(problem.statement())) + "\n";
    yaml += "uuid: " + std::string(problem.uuid()) + "\n";
    if (r.legacy) {
        yaml += "limits:\n  time_multiplier: 2\n";
        files[".timelimit"] = limit_text.str() + "\n";
    } else {
        yaml += "limits:\n  time_limit: " + limit_text.str() + "\n";
    }
    files["problem.yaml"] = yaml;

    {
        // A signal from here on waits until the package is in place, and says so.
        std::lock_guard<std::mutex> guard(commit_lock());
        if (std::optional<std::string> error = write_tree(r.out, files)) fail(ExitStatus::finding, *error);
        set_done(r.shown_out + " holds the new package" + (r.zip.empty() ? "" : ", " + r.zip + " perhaps not"));
        if (!r.zip.empty())
            if (std::optional<std::string> error = write_zip(r.zip, files)) fail(ExitStatus::finding, *error);
        set_done(r.shown_out + " holds the new package" + (r.zip.empty() ? "" : " and " + r.zip + " its zip"));
    }
    remove_work();
    std::printf("%s package of %s written to %s%s: %zu tests, %zu invalid inputs, time limit %s s (slowest test "
                "%.2f s), %zu wrong and %zu slow submissions\n",
                r.legacy ? "legacy" : "2025-09", name.c_str(), r.shown_out.c_str(),
                r.zip.empty() ? "" : (" and " + r.zip).c_str(), tests.size(), r.legacy ? 0 : invalid.size(),
                limit_text.str().c_str(), slowest, kept_wrong, kept_slow);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
