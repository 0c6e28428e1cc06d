// package PROGRAM --out DIR [--format 2025-09|legacy] [--tests TESTDIR] [--zip FILE] [--time-limit S] [--force]:
// a problem package of one of our problems in the format judges import (make_package.h); package --check DIR:
// whether a package, ours or anyone's, holds what the format asks (check_package.h).
#include <filesystem>

#include "check_package.h"
#include "command_line.h"
#include "make_package.h"
#include "process.h"
#include "programs.h"
#include "signal_watch.h"
#include "tool_support.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    // As judge does: signals wait for the watcher alone, and whatever a validator or submission starts ends with
    // its run, a process that leaves its group or session too.
    SignalWatch signals;
    kit::become_subreaper();
    end_runs_when_memory_runs_out("package", kit::kill_all_runs, nullptr);
    std::string program, out, format = "2025-09", tests, zip, time_limit, check;
    bool force = false;
    CLI::App app{"Writes a problem package of PROGRAM in the format judges import (2025-09 or legacy): problem.yaml, "
                 "the statement, the sample, the test set, inputs the validator refuses, the strict validator, our "
                 "program and wrong and slow ones, the measured time limit. With --check DIR: checks a package "
                 "against the format, one line per fault, exit 0 when it has none, 1 when it has.",
                 "package"};
    app.add_option("program", program, problem_names());
    app.add_option("--out", out, "folder to write the package into (replaced whole when package wrote it)");
    app.add_option("--format", format, "2025-09 or legacy")->capture_default_str();
    app.add_option("--tests", tests, "a folder of NAME.in to package instead of testset's set (answers from our program)");
    app.add_option("--zip", zip, "also write the package as this zip");
    app.add_option("--time-limit", time_limit, "seconds, instead of the slowest test of our program times 2, rounded up");
    app.add_flag("--force", force, "replace a non-empty folder that package did not write");
    app.add_option("--check", check, "check this package (a folder or a zip) instead of writing one");
    parse_command_line(app, argc, argv, "package");
    signals.watch(end_by_signal);
    if (!check.empty()) {
        if (!program.empty() || !out.empty()) stop("package", ExitStatus::usage, "--check takes no PROGRAM and no --out");
        return check_package(check);
    }
    if (program.empty()) stop("package", ExitStatus::usage, "PROGRAM is required (or --check DIR)");
    if (out.empty()) stop("package", ExitStatus::usage, "--out is required");
    PackageRequest request;
    request.problem = &problem_or_stop("package", program);
    if (format != "2025-09" && format != "legacy") stop("package", ExitStatus::usage, "unknown --format '" + format + "' (2025-09 or legacy)");
    request.legacy = format == "legacy";
    if (!time_limit.empty())
        request.time_limit = decimal_option("package", "--time-limit", time_limit, true, 3600,
                                            decimal_range("seconds", true, 3600));
    std::error_code ec;
    if (!tests.empty() && !fs::is_directory(tests, ec)) stop("package", ExitStatus::usage, "--tests " + tests + " is not a folder");
    request.tests = tests;
    request.out = fs::weakly_canonical(fs::absolute(out), ec);
    if (ec) stop("package", ExitStatus::usage, "cannot use " + out + ": " + ec.message());
    if (request.out.filename().empty()) request.out = request.out.parent_path();
    request.shown_out = out;
    request.force = force;
    request.zip = zip;
    return make_package(request);
}
