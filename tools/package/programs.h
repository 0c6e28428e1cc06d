// The programs of a package, built and run as a judge does: one source file, or a folder whose files are built
// together, the language from the extension. C and C++ are compiled (cc, c++), Python is run by python3; any
// other language, and a folder with build and run scripts, is named as not built.
#pragma once
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "verdict.h"

// A fresh folder for builds and runs (mkdtemp under $TMPDIR, STEM-XXXXXX), removed by remove_work or by a signal;
// one at a time. It is locked (flock) while this process lives and marked as package's: any later make_work
// removes the marked folders of $TMPDIR whose lock is free, so that one left by a tool that died (killed, out of
// memory, a crash) goes with the next run. The lock ends with the process, whatever ends it, and a folder of a
// process that lives is never taken, in whichever pid namespace it runs.
std::filesystem::path make_work(const std::string& stem);
void remove_work();
// The farewell of the tool's SignalWatch, once every run has ended: it waits for a package going into place,
// removes the work folder and ends the tool with 128 + sig, saying what was written.
[[noreturn]] void end_by_signal(int sig);
// Held while the results go into place, which a signal then waits for: they are in place whole or not at all.
// done: what the signal's message says was written, set while held.
std::mutex& commit_lock();
void set_done(const std::string& done);

struct BuiltProgram {
    std::string name;                  // as the package names it, e.g. submissions/accepted/ours.cpp
    std::vector<std::string> command;  // empty when not built
    std::string language;              // "C", "C++", "Python", or what it is when not checked
    std::string error;                 // why it was not built: a compiler's last line, or "not checked: ..."
    std::vector<std::filesystem::path> own_files;  // its source file, or its folder's files: what each run of it has beside it
    bool checked() const { return !command.empty(); }
};

// A fresh folder under `work` holding a copy of `own_files`, where one run of a program happens: what a run writes
// stays there, and neither the caller's folder nor the next run sees it. "" when it cannot be made. Costs a copy
// of the files; the caller removes it.
std::filesystem::path run_folder(const std::vector<std::filesystem::path>& own_files, const std::filesystem::path& work);
// `command` run inside `folder` (through env -C, which executes it in its own place: the same process); `command`
// itself when `folder` is "".
std::vector<std::string> in_folder(const std::vector<std::string>& command, const std::filesystem::path& folder);

// Builds `path` (inside the package at `root`) through the tools' one builder (build_cache.h), cached by the
// files' names and bytes. The compiler runs with a time limit of two minutes; nothing from outside the program's
// file or folder is included.
BuiltProgram build_program(const std::filesystem::path& root, const std::filesystem::path& path);

// How far a run must stand from the limit it is judged by for its verdict to hold on any machine: a factor of 2
// either way, in CPU time. Inside that band a faster, slower or busier machine could move the run across the limit:
// package keeps no planted submission there, and --check calls a verdict there a warning, not a fault.
inline constexpr double TIME_MARGIN = 2.0;

// A submission's result on one test, as the format names results.
enum class Outcome { accepted, wrong_answer, time_limit_exceeded, run_time_error, judge_error };
const char* outcome_name(Outcome outcome);  // "AC", "WA", "TLE", "RTE", "JE"

// How answers are compared: the default output validator with its flags, or a custom one.
struct Comparison {
    bool case_sensitive = false;
    bool space_change_sensitive = false;
    double float_absolute = -1;  // < 0: no tolerance (tokens compared as text)
    double float_relative = -1;
    std::vector<std::string> custom;  // a built custom output validator's command; empty: the default one
    std::vector<std::filesystem::path> custom_files;  // its own files, beside it in a folder of its own each run
    std::vector<std::string> arguments;  // the custom validator's arguments
};

struct TestRun {
    Outcome outcome = Outcome::accepted;
    double seconds = 0;  // the run's CPU time, its own, whatever else the machine runs
    std::string detail;  // what differed, or how it ended
};

// What a run may write, and what a custom output validator gets (its time, memory and output): the format's
// validation limits.
struct RunBounds {
    size_t output_bytes = 64ul << 20;
    double validator_seconds = 60;
    unsigned long validator_memory_mib = 2048;
    size_t validator_output_bytes = 8ul << 20;
};

// One run of `command` on `in` (answer `ans`) under the time limit `seconds` of CPU time, ended at `wall_seconds`
// of wall time (a time-out too), and `memory_mib` (0: none); its output judged by `comparison` (a custom validator
// gets a feedback folder under `work`). CPU time decides, as judges time: a loaded machine slows the wall clock.
// With `own_files`, the run happens in a run_folder of them under `work`.
TestRun run_test(const std::vector<std::string>& command, const std::filesystem::path& in,
                 const std::filesystem::path& ans, double seconds, double wall_seconds, unsigned long memory_mib,
                 const Comparison& comparison, const std::filesystem::path& work, const RunBounds& bounds = {},
                 const std::vector<std::filesystem::path>& own_files = {});

// Whether `got` matches `expected` under the default output validator's rules; "" when it does, else the first
// difference.
std::string default_compare(const std::string& expected, const std::string& got, const Comparison& comparison);
