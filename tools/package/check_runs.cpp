#include "check_runs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <sstream>
#include <thread>

#include "escape.h"
#include "process.h"
#include "signal_watch.h"
#include "programs.h"
#include "tool_support.h"
#include "verdict.h"

using namespace kit;

namespace fs = std::filesystem;

namespace {

// The programs of a folder: each file or subfolder is one.
std::vector<fs::path> programs_in(const PackageFiles& files, const fs::path& root, const std::string& dir) {
    // A set, because a program that is a folder of several sources appears once per file in the
    // map: dir/v/a.cpp and dir/v/b.cpp both give v. The slash added to dir keeps a sibling such as
    // dir_old/x from matching.
    std::set<std::string> names;
    for (const auto& [path, bytes] : files)
        if (path.rfind(dir + "/", 0) == 0) names.insert(fs::path(path.substr(dir.size() + 1)).begin()->string());
    std::vector<fs::path> programs;
    for (const std::string& n : names) programs.push_back(root / dir / n);
    return programs;
}

// Builds a program, naming what cannot be checked (a warning) or built (a fault).
BuiltProgram built(const fs::path& root, const fs::path& program, Findings& f) {
    BuiltProgram b = build_program(root, program);
    if (!b.checked()) {
        // A compiler's line quotes the package's names and bytes.
        if (b.error.rfind("not checked", 0) == 0) f.warn(b.name, terminal_text(b.error));
        else f.fault(b.name, terminal_text(b.error));
    }
    return b;
}

// Where each run's own folder is made: the check's work folder.
fs::path work_of_runs;

// A validator's exit status on input, under the validation limits of problem.yaml; -1 when it did not exit, with
// how it ended in `end`.
int validator_status(const BuiltProgram& v, const fs::path& input, const std::vector<std::string>& args,
                     const Rules& rules, RunEnd& end) {
    // In a folder of its own, with its own files beside it.
    const fs::path folder = run_folder(v.own_files, work_of_runs);
    const std::vector<std::string> command = in_folder(v.command, folder);
    ProcessOptions options;
    options.args = std::vector<std::string>(command.begin() + 1, command.end());
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.stdin_path = input.string();
    options.timeout_seconds = rules.validation_seconds;
    options.address_limit = static_cast<unsigned long>(rules.validation_memory_mib) << 20;
    options.output_cap = static_cast<size_t>(rules.validation_output_mib) << 20;
    const ProcessResult r = run_process(command[0], "", options);
    SignalWatch::hold_if_stopping(r.end == RunEnd::stopped);
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
    end = r.end;
    return r.end == RunEnd::exited ? r.status : -1;
}

// Stream formatting drops trailing zeros: 2.0 reads "2" and 1.5 reads "1.5", where std::to_string
// would give "2.000000".
std::string seconds_text(double s) {
    std::ostringstream o;
    o << s;
    return o.str();
}

// A measured time, to the hundredth as a setter reads it.
std::string cpu_text(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", s);
    return text;
}

void check_input_validators(const fs::path& root, const PackageFiles& files, const Rules& rules,
                            const std::vector<TestCase>& cases, const fs::path& work, Findings& f) {
    std::vector<fs::path> validators = programs_in(files, root, "input_validators");
    for (const fs::path& old : programs_in(files, root, "input_format_validators")) {
        f.warn("input_format_validators", "the deprecated name of input_validators");
        validators.push_back(old);
    }
    if (validators.empty()) f.fault("input_validators", "no input validator");
    // Junk a validator should refuse: an empty file, when no test is one, and bytes that are no text.
    const bool empty_test = std::any_of(cases.begin(), cases.end(), [&](const TestCase& c) {
        return !c.invalid && files.at(c.path + ".in").empty();
    });
    std::vector<std::pair<std::string, std::string>> junk{{"random bytes", std::string("\x01\xfe\x80 x\x00\x7f\n", 8)}};
    if (!empty_test) junk.push_back({"an empty file", ""});
    // And the first sample with a fault a judge's file must not have: a stray token, a leading space or zero.
    const auto sample = std::find_if(cases.begin(), cases.end(), [](const TestCase& c) { return c.path.rfind("data/sample/", 0) == 0; });
    if (sample != cases.end()) {
        const std::string& text = files.at(sample->path + ".in");
        junk.push_back({"its first sample with a token after it", text + "0\n"});
        if (!text.empty()) junk.push_back({"its first sample after a space", " " + text});
        if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) junk.push_back({"its first sample after a 0", "0" + text});
    }
    for (const fs::path& program : validators) {
        const BuiltProgram v = built(root, program, f);
        if (!v.checked()) continue;
        const std::string name = terminal_text(v.name);
        // A validator that runs past its time once is run no more: its time in all stays bounded.
        bool timed_out = false;
        auto ran_out = [&](RunEnd end, const std::string& on) {
            if (end != RunEnd::timed_out && end != RunEnd::output_capped) return false;
            f.fault(v.name, (end == RunEnd::timed_out ? "runs past limits.validation_time (" + seconds_text(rules.validation_seconds) + " s)"
                                                      : "writes more than limits.validation_output (" + seconds_text(rules.validation_output_mib) + " MiB)") +
                                " on " + on + "; not run on the rest");
            return timed_out = true;
        };
        for (const TestCase& c : cases) {
            RunEnd end = RunEnd::exited;
            const int status = validator_status(v, root / (c.path + ".in"), c.settings.input_args, rules, end);
            if (ran_out(end, terminal_text(c.path + ".in"))) break;
            if (!c.invalid && status != 42)
                f.fault(c.path + ".in", name + " refuses it (exit " + std::to_string(status) + ", 42 is valid)");
            else if (c.invalid && status == 42)
                f.fault(c.path + ".in", name + " accepts it, which it must refuse");
            else if (c.invalid && status != 43)
                f.warn(c.path + ".in", name + " exits " + std::to_string(status) + " on it, not 43");
        }
        for (size_t k = 0; k < junk.size() && !timed_out; ++k) {
            const fs::path p = work / "junk.in";
            if (write_file(p, junk[k].second)) continue;
            RunEnd end = RunEnd::exited;
            const int status = validator_status(v, p, {}, rules, end);
            if (ran_out(end, junk[k].first)) break;
            if (status == 42) f.warn(v.name, "accepts " + junk[k].first);
        }
    }
}

// How often an accepted submission's slowest tests are run, and how many of them: the median of the runs is its
// time. An accepted run where problem.yaml gives no limit is stopped at NO_LIMIT_SECONDS of CPU.
constexpr size_t TIMED_RUNS = 3;
constexpr size_t TIMED_TESTS = 3;
constexpr double NO_LIMIT_SECONDS = 10;
constexpr double WALL_PATIENCE = 10;

// A built program with the verdict its folder promises; check_runs keeps just those whose build
// succeeded.
struct Submission {
    BuiltProgram program;
    Outcome meant;
};

// Outcome::accepted for a submission that gets what its folder names; the folder of each verdict.
const std::map<std::string, Outcome> FOLDERS{{"accepted", Outcome::accepted},
                                             {"wrong_answer", Outcome::wrong_answer},
                                             {"time_limit_exceeded", Outcome::time_limit_exceeded},
                                             {"run_time_error", Outcome::run_time_error}};

}  // namespace

void check_runs(const fs::path& root, const PackageFiles& files, const Rules& rules, const std::vector<TestCase>& cases,
                const fs::path& work, Findings& f) {
    work_of_runs = work;
    check_input_validators(root, files, rules, cases, work, f);

    // How answers are judged: a custom output validator, or the default one with its flags.
    Comparison comparison;
    const std::string custom_dir = rules.legacy ? "output_validators" : "output_validator";
    std::vector<fs::path> custom = programs_in(files, root, custom_dir);
    if (!rules.legacy && !custom.empty()) custom = {root / custom_dir};
    if (rules.legacy && !rules.custom_output && !custom.empty()) f.warn(custom_dir, "not used: validation is not custom");
    if (rules.legacy && rules.custom_output && custom.empty()) f.fault(custom_dir, "validation is custom, and there is no output validator");
    if (!custom.empty() && (!rules.legacy || rules.custom_output)) {
        if (custom.size() > 1) f.warn(custom_dir, "more than one output validator: only the first is run");
        const BuiltProgram v = built(root, custom[0], f);
        if (!v.checked()) {
            f.warn("submissions", "not judged: the output validator is not run");
            return;
        }
        comparison.custom = v.command;
        comparison.custom_files = v.own_files;
    }
    const std::vector<std::string>& flags = rules.output_flags;
    for (size_t i = 0; i < flags.size(); ++i) {
        double value = -1;
        if (flags[i].starts_with("float_") && i + 1 < flags.size()) {
            try {
                value = std::stod(flags[i + 1]);
            } catch (const std::exception&) {
                f.fault("problem.yaml", terminal_text(flags[i]) + " takes a number");
            }
        }
        if (flags[i] == "case_sensitive") comparison.case_sensitive = true;
        else if (flags[i] == "space_change_sensitive") comparison.space_change_sensitive = true;
        else if (flags[i] == "float_tolerance") comparison.float_absolute = comparison.float_relative = value;
        else if (flags[i] == "float_absolute_tolerance") comparison.float_absolute = value;
        else if (flags[i] == "float_relative_tolerance") comparison.float_relative = value;
        else f.warn("problem.yaml", "validator flag " + terminal_text(flags[i]) + " is not checked");
        if (flags[i].starts_with("float_")) ++i;
    }

    std::vector<TestCase> tests;
    for (const TestCase& c : cases)
        if (!c.invalid) tests.push_back(c);
    std::vector<Submission> submissions;
    std::set<std::string> folders;
    for (const fs::path& p : programs_in(files, root, "submissions")) {
        const std::string folder = p.filename().string();
        const auto meant = FOLDERS.find(folder);
        if (meant == FOLDERS.end()) {
            f.warn("submissions/" + folder, "not checked: a folder the checks do not judge");
            continue;
        }
        for (const fs::path& program : programs_in(files, root, "submissions/" + folder)) {
            BuiltProgram b = built(root, program, f);
            if (b.checked()) submissions.push_back({b, meant->second});
        }
        folders.insert(folder);
    }
    if (!rules.legacy && !folders.count("accepted")) f.fault("submissions/accepted", "no accepted submission");

    const unsigned long memory = static_cast<unsigned long>(rules.memory_mib);
    RunBounds bounds;
    bounds.output_bytes = static_cast<size_t>(rules.output_mib * (1 << 20));
    bounds.validator_seconds = rules.validation_seconds;
    bounds.validator_memory_mib = static_cast<unsigned long>(rules.validation_memory_mib);
    bounds.validator_output_bytes = static_cast<size_t>(rules.validation_output_mib * (1 << 20));
    // Test i under `seconds` of CPU time and `wall` of wall time.
    // A run the wall clock ended before it had its CPU time (a busy machine starves a run as a wait does) is run
    // once more under WALL_PATIENCE times that clock: only what it does then is its verdict. A time-out
    // submission is not, since the clock ending it is what it is there for.
    auto judge_one = [&](const Submission& s, size_t i, double seconds, double wall) {
        Comparison here = comparison;
        here.arguments = tests[i].settings.output_args;
        auto run = [&](double clock) {
            return run_test(s.program.command, root / (tests[i].path + ".in"), root / (tests[i].path + ".ans"), seconds, clock,
                            memory, here, work, bounds, s.program.own_files);
        };
        const TestRun first = run(wall);
        if (s.meant == Outcome::time_limit_exceeded || first.outcome != Outcome::time_limit_exceeded || first.seconds > seconds) return first;
        return run(wall * WALL_PATIENCE);
    };
    auto judge_all = [&](const Submission& s, double seconds, double wall, int jobs) {
        std::vector<TestRun> runs(tests.size());
        std::atomic<size_t> next{0};
        auto worker = [&] {
            for (size_t i; (i = next++) < tests.size();) runs[i] = judge_one(s, i, seconds, wall);
        };
        std::vector<std::thread> threads;
        for (int j = 1; j < jobs; ++j) threads.emplace_back(worker);
        worker();
        for (std::thread& t : threads) t.join();
        return runs;
    };
    auto on = [&](size_t i) { return terminal_text(tests[i].path); };

    // The accepted ones first, one run at a time: their times make the limit when problem.yaml gives none. A run
    // is judged at the limit times TIME_MARGIN, and the slowest tests (and a time-out) are run again: the median
    // of TIMED_RUNS is the time, so that a run slowed by a busy machine decides nothing.
    double slowest = 0;
    std::string slowest_run;
    const double limit_given = rules.time_limit ? *rules.time_limit : INFINITY;
    for (const Submission& s : submissions) {
        if (s.meant != Outcome::accepted) continue;
        const double cap = rules.time_limit ? *rules.time_limit * TIME_MARGIN : NO_LIMIT_SECONDS;
        const std::vector<TestRun> runs = judge_all(s, cap, 2 * cap + 1, 1);
        std::vector<size_t> order(runs.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return runs[a].seconds > runs[b].seconds; });
        const auto failed = std::find_if(runs.begin(), runs.end(), [](const TestRun& r) { return r.outcome != Outcome::accepted; });
        std::vector<size_t> timed(order.begin(), order.begin() + static_cast<long>(std::min(TIMED_TESTS, order.size())));
        if (failed != runs.end()) {
            const size_t i = static_cast<size_t>(failed - runs.begin());
            if (failed->outcome != Outcome::time_limit_exceeded || !rules.time_limit) {
                f.fault(s.program.name, failed->outcome == Outcome::time_limit_exceeded
                                            ? "runs past " + seconds_text(NO_LIMIT_SECONDS) + " s on " + on(i) +
                                                  ", with no time limit: stopped at that bound"
                                            : std::string(outcome_name(failed->outcome)) + " on " + on(i) + ": " + failed->detail);
                continue;
            }
            timed = {i};  // a time-out past the margin: its own runs decide
        }
        bool warned = false;
        for (const size_t i : timed) {
            std::vector<double> times{runs[i].outcome == Outcome::accepted ? runs[i].seconds : INFINITY};
            std::string other;
            while (times.size() < TIMED_RUNS && other.empty()) {
                const TestRun again = judge_one(s, i, cap, 2 * cap + 1);
                times.push_back(again.outcome == Outcome::accepted ? again.seconds : INFINITY);
                if (again.outcome != Outcome::accepted && again.outcome != Outcome::time_limit_exceeded)
                    other = std::string(outcome_name(again.outcome)) + " on " + on(i) + " when run again: " + again.detail;
            }
            std::sort(times.begin(), times.end());
            const double median = times[times.size() / 2];
            if (!other.empty() || !std::isfinite(median)) {
                f.fault(s.program.name, !other.empty() ? other
                                                       : "TLE on " + on(i) + ": past " + seconds_text(cap) + " s of CPU (the time limit times " +
                                                             seconds_text(TIME_MARGIN) + ") in most of " + std::to_string(TIMED_RUNS) + " runs");
                break;
            }
            if (median > limit_given && !warned) {
                f.warn(s.program.name, "sensitive to the time limit: " + on(i) + " takes " + cpu_text(median) + " s of CPU (the median of " +
                                           std::to_string(TIMED_RUNS) + " runs), within a factor of " + seconds_text(TIME_MARGIN) +
                                           " above the time limit " + seconds_text(limit_given) + " s");
                warned = true;
            }
            if (median > slowest) {
                slowest = median;
                slowest_run = terminal_text(s.program.name) + " on " + on(i);
            }
        }
    }
    double limit = rules.time_limit ? *rules.time_limit : 0;
    const std::string measured = cpu_text(slowest) + " s of CPU, the median of " + std::to_string(TIMED_RUNS) + " runs";
    if (!rules.time_limit) {
        limit = std::max(rules.resolution, std::ceil(slowest * rules.ac_factor / rules.resolution) * rules.resolution);
        f.warn("problem.yaml", "no time limit: " + seconds_text(limit) + " s from the slowest accepted run (" + measured + ")");
    } else if (slowest * rules.ac_factor > limit && slowest <= limit) {
        f.warn("problem.yaml", "sensitive to the time limit: the slowest accepted run, " + slowest_run + ", " + measured +
                                   ", times " + seconds_text(rules.ac_factor) + " is above the time limit " + seconds_text(limit) + " s");
    }

    const int jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    for (const Submission& s : submissions) {
        if (s.meant == Outcome::accepted) continue;
        const bool slow = s.meant == Outcome::time_limit_exceeded;
        // A time-out submission runs up to the margin the format wants it to exceed; any other up to the limit
        // times TIME_MARGIN, so that a run just past the limit is told from one far past it. The wall clock ends a
        // run well after that, so that a busy machine does not make a time-out of it.
        const double seconds = slow ? limit * rules.tle_factor : limit * TIME_MARGIN;
        const std::vector<TestRun> runs = judge_all(s, seconds, 2 * seconds + 1, jobs);
        bool met = false;
        std::string other, sensitive;
        double longest = 0;
        size_t longest_at = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            const Outcome o = runs[i].outcome;
            if (!slow && o != Outcome::time_limit_exceeded && runs[i].seconds > limit) {
                // Over the limit within the margin: a time-out on a slower machine, not on a faster one.
                if (sensitive.empty())
                    sensitive = on(i) + " takes " + cpu_text(runs[i].seconds) + " s of CPU, within a factor of " +
                                seconds_text(TIME_MARGIN) + " above the time limit " + seconds_text(limit) + " s";
                met |= o == s.meant;
                continue;
            }
            if (o != Outcome::time_limit_exceeded && runs[i].seconds > longest) longest = runs[i].seconds, longest_at = i;
            if (slow && o != Outcome::time_limit_exceeded && runs[i].seconds > limit) continue;
            if (o == s.meant) met = true;
            else if (o != Outcome::accepted && other.empty())
                other = std::string(outcome_name(o)) + " on " + on(i) + (runs[i].detail.empty() ? "" : ": " + runs[i].detail);
        }
        const std::string past = "the time limit times " + seconds_text(rules.tle_factor) + " (" + seconds_text(limit * rules.tle_factor) + " s)";
        if (slow && !met && other.empty() && longest * TIME_MARGIN > limit * rules.tle_factor)
            sensitive = on(longest_at) + " takes " + cpu_text(longest) + " s of CPU, within a factor of " +
                        seconds_text(TIME_MARGIN) + " below " + past;
        if (!other.empty()) f.fault(s.program.name, "gets " + other);
        else if (!sensitive.empty() && (met || slow)) f.warn(s.program.name, "sensitive to the time limit: " + sensitive);
        else if (!met)
            f.fault(s.program.name, slow ? "no test runs past " + past
                                         : "gets no " + std::string(outcome_name(s.meant)) + " (it passes every test" +
                                               (sensitive.empty() ? "" : "; " + sensitive) + ")");
    }
}
