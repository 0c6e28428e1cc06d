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

// A validator's exit status on input, under the validation limits of problem.yaml; -1 when it did not exit, with
// how it ended in `end`.
int validator_status(const BuiltProgram& v, const fs::path& input, const std::vector<std::string>& args,
                     const Rules& rules, RunEnd& end) {
    ProcessOptions options;
    options.args = std::vector<std::string>(v.command.begin() + 1, v.command.end());
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.stdin_path = input.string();
    options.timeout_seconds = rules.validation_seconds;
    options.address_limit = static_cast<unsigned long>(rules.validation_memory_mib) << 20;
    options.output_cap = static_cast<size_t>(rules.validation_output_mib) << 20;
    const ProcessResult r = run_process(v.command[0], "", options);
    SignalWatch::hold_if_stopping(r.end == RunEnd::stopped);
    end = r.end;
    return r.end == RunEnd::exited ? r.status : -1;
}

std::string seconds_text(double s) {
    std::ostringstream o;
    o << s;
    return o.str();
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
    // Each test under `seconds` of CPU time and `wall` of wall time.
    auto judge_all = [&](const Submission& s, double seconds, double wall, int jobs) {
        std::vector<TestRun> runs(tests.size());
        std::atomic<size_t> next{0};
        Comparison c = comparison;
        auto worker = [&] {
            for (size_t i; (i = next++) < tests.size();) {
                Comparison here = c;
                here.arguments = tests[i].settings.output_args;
                runs[i] = run_test(s.program.command, root / (tests[i].path + ".in"), root / (tests[i].path + ".ans"),
                                   seconds, wall, memory, here, work, bounds);
            }
        };
        std::vector<std::thread> threads;
        for (int j = 1; j < jobs; ++j) threads.emplace_back(worker);
        worker();
        for (std::thread& t : threads) t.join();
        return runs;
    };

    // The accepted ones first, one run at a time: their times make the limit when problem.yaml gives none.
    double slowest = 0;
    for (const Submission& s : submissions) {
        if (s.meant != Outcome::accepted) continue;
        const double seconds = rules.time_limit ? *rules.time_limit : 60;
        const std::vector<TestRun> runs = judge_all(s, seconds, 2 * seconds + 1, 1);
        for (size_t i = 0; i < runs.size(); ++i) {
            if (runs[i].outcome != Outcome::accepted) {
                f.fault(s.program.name, std::string(outcome_name(runs[i].outcome)) + " on " + terminal_text(tests[i].path) + ": " + runs[i].detail);
                break;
            }
            slowest = std::max(slowest, runs[i].seconds);
        }
    }
    double limit = rules.time_limit ? *rules.time_limit : 0;
    if (!rules.time_limit) {
        limit = std::max(rules.resolution, std::ceil(slowest * rules.ac_factor / rules.resolution) * rules.resolution);
        f.warn("problem.yaml", "no time limit: " + seconds_text(limit) + " s from the slowest accepted run (" +
                                   seconds_text(slowest) + " s)");
    } else if (slowest * rules.ac_factor > limit) {
        f.fault("problem.yaml", "the slowest accepted run, " + seconds_text(slowest) + " s, times " +
                                    seconds_text(rules.ac_factor) + " is above the time limit " + seconds_text(limit) + " s");
    }

    const int jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    for (const Submission& s : submissions) {
        if (s.meant == Outcome::accepted) continue;
        const bool slow = s.meant == Outcome::time_limit_exceeded;
        // A time-out submission runs up to the margin the format wants it to exceed.
        const double seconds = slow ? limit * rules.tle_factor : limit;
        const std::vector<TestRun> runs = judge_all(s, seconds, slow ? seconds : 2 * seconds + 1, jobs);
        bool met = false;
        std::string other;
        for (size_t i = 0; i < runs.size(); ++i) {
            Outcome o = runs[i].outcome;
            if (slow && o != Outcome::time_limit_exceeded && runs[i].seconds > limit) continue;  // over the limit, not the margin
            if (o == s.meant) met = true;
            else if (o != Outcome::accepted && other.empty())
                other = std::string(outcome_name(o)) + " on " + terminal_text(tests[i].path) + (runs[i].detail.empty() ? "" : ": " + runs[i].detail);
        }
        if (!other.empty()) f.fault(s.program.name, "gets " + other);
        else if (!met)
            f.fault(s.program.name, slow ? "no test runs past the time limit times " + seconds_text(rules.tle_factor) +
                                               " (" + seconds_text(limit * rules.tle_factor) + " s)"
                                         : "gets no " + std::string(outcome_name(s.meant)) + " (it passes every test)");
    }
}
