// strength PROGRAM DIR [--source FILE] [-j N] [--report FILE.html]: how strong a test set is, on first-order mutants
// of a solution (our program's own source by default). Each mutant is built and run over DIR's tests, as judge runs
// a solution, until a test kills it (every test for the page); one line per mutant, then the score.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "command_line.h"
#include "judge_files.h"
#include "mutants.h"
#include "page.h"
#include "signal_watch.h"
#include "sites.h"
#include "sources_table.h"
#include "tool_support.h"
#include "verdict.h"

using namespace kit;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void die(ExitStatus status, const std::string& message) {
    stop("strength", status, message);
}

struct Settings {
    std::string program;
    std::string dir;
    std::string source_path;
    std::string report_path;
    size_t jobs = 0;
};

Settings parse_settings(int argc, char** argv) {
    Settings s;
    std::string jobs_text;
    CLI::App app{"Measures a test set on one-token mutants of a solution: which tests kill which mutants.", "strength"};
    app.footer("Usage: strength PROGRAM DIR [--source FILE] [-j N] [--report FILE.html]\nExit status: 0 every killable mutant killed, 1 one "
               "survived, 2 bad usage.");
    add_program(app, s.program);
    app.add_option("dir", s.dir, "folder of NAME.in and NAME.ans files")->required();
    app.add_option("--source", s.source_path, "a single C++ file to mutate (default: our program's own source)");
    app.add_option("--report", s.report_path, "write a page of the run to FILE.html (each mutant runs every test)")
        ->type_name("FILE");
    app.add_option("-j,--jobs", jobs_text, "builds and runs at once (default: the number of cores)")->type_name("INT");
    parse_command_line(app, argc, argv, "strength");
    problem_or_stop("strength", s.program);
    if (!s.report_path.empty())
        if (std::optional<std::string> error = check_output(s.report_path)) die(ExitStatus::usage, *error);
    s.jobs = app.count("--jobs") ? whole_option("strength", "-j", jobs_text, 1, 4096, whole_range("jobs", 1, 4096))
                                 : std::max(1u, std::thread::hardware_concurrency());
    return s;
}

std::string line_of(const std::string& file, size_t i, const Mutant& m) {
    std::string line = mutant_name(i) + " " + file + ":" + std::to_string(m.site.line) + ":" +
                       std::to_string(m.site.column) + " '" + m.site.from + "' -> '" + m.site.to + "': ";
    switch (m.status) {
    case Status::killed: return line + "killed by " + m.killer;
    case Status::survived: return line + "survived";
    case Status::equivalent: return line + "equivalent (same binary" + (m.killer.empty() ? "" : " as " + m.killer) + ")";
    case Status::unbuilt: return line + "did not build";
    case Status::pending: break;
    }
    return line + "not run";
}

std::string score_of(const std::vector<Mutant>& mutants) {
    size_t count[5] = {};
    for (const Mutant& m : mutants) ++count[static_cast<int>(m.status)];
    const size_t killed = count[int(Status::killed)];
    const size_t killable = killed + count[int(Status::survived)];
    char text[200];
    std::snprintf(text, sizeof text, "score: %zu of %zu killable mutants killed (%.0f%%); %zu survived; %zu equivalent; %zu did not build",
                  killed, killable, killable ? 100.0 * static_cast<double>(killed) / static_cast<double>(killable) : 100.0,
                  count[int(Status::survived)], count[int(Status::equivalent)], count[int(Status::unbuilt)]);
    return text;
}

void write_page(const Settings& s, const std::string& file, const std::string& text, const std::vector<Mutant>& mutants,
                const std::vector<Probe>& probes, bool every_probe) {
    StrengthPage page;
    page.title = "strength " + s.program + " " + s.dir + (s.source_path.empty() ? "" : " --source " + s.source_path);
    page.file = file;
    page.text = text;
    page.mutants = mutants;
    for (size_t i = 0; i < mutants.size(); ++i) page.lines.push_back(line_of(file, i, mutants[i]));
    for (const Probe& p : probes) page.tests.push_back(p.name);
    page.every_test = every_probe;
    page.score = score_of(mutants);
    if (std::optional<std::string> error = write_output(s.report_path, strength_page_html(page))) die(ExitStatus::usage, *error);
}

}  // namespace

int main(int argc, char** argv) {
    SignalWatch signals;  // before any thread: the signals wait for the watcher alone
    const Settings s = parse_settings(argc, argv);
    std::string file = s.program + ".cpp";
    std::string text;
    if (!s.source_path.empty()) {
        if (std::optional<std::string> error = read_input(s.source_path, text)) die(ExitStatus::usage, *error);
        file = fs::path(s.source_path).filename().string();
    } else {
        const auto& all = package_sources();
        const auto ours = std::find_if(all.begin(), all.end(), [&](const ProblemSources& p) { return p.problem == s.program; });
        if (ours == all.end()) die(ExitStatus::usage, "no source of ours for " + s.program + " here: give --source FILE");
        text = std::string(ours->solution);
    }
    const std::vector<Test> tests = tests_in(s.dir, "strength");
    for (const Test& t : tests)
        if (!t.refused.empty()) die(ExitStatus::usage, "test " + t.name + " of " + s.dir + ": " + t.refused);
    if (kit_cache_folder().empty()) die(ExitStatus::usage, "no cache folder: set XDG_CACHE_HOME or HOME");

    std::string error;
    const std::vector<Site> sites = find_sites(file, text, error);
    if (!error.empty()) die(ExitStatus::usage, error);

    become_subreaper();
    std::vector<Mutant> mutants;
    std::mutex lock;  // the printing, the statuses
    size_t printed = 0;
    signals.watch([&](int sig) {
        std::lock_guard<std::mutex> guard(lock);
        std::printf("%s (interrupted)\n", score_of(mutants).c_str());
        std::fflush(stdout);
        die(ended_by_signal(sig), "interrupted; every build and run ended");
    });

    Subject subject{file, text, build_mutant(file, text)};
    if (!subject.original.ok) die(ExitStatus::usage, file + " does not build unmutated: " + subject.original.error);
    // What a mutant's answers are judged against: NAME.ans, or where there is none the original's answer.
    std::vector<Probe> probes(tests.size());
    for (size_t i = 0; i < tests.size(); ++i) {
        probes[i].name = tests[i].name;
        probes[i].input_file = tests[i].input.string();
        if (!tests[i].answer.empty())
            if (std::optional<std::string> e = read_input(tests[i].answer.string(), probes[i].expected))
                die(ExitStatus::usage, *e);
    }
    if (std::optional<ProbeFailure> f = fill_expected(subject, probes, s.jobs))
        die(ExitStatus::usage, file + " fails test " + f->probe + " of " + s.dir + " unmutated: " + f->verdict);

    {
        std::vector<Mutant> built = build_mutants(subject, sites, s.jobs);
        std::lock_guard<std::mutex> guard(lock);
        mutants = std::move(built);
    }
    auto print_ready = [&] {
        for (; printed < mutants.size() && mutants[printed].status != Status::pending; ++printed)
            std::printf("%s\n", line_of(file, printed, mutants[printed]).c_str());
        std::fflush(stdout);
    };
    print_ready();
    // The page draws the kill matrix: it wants every test's verdict on every mutant, not only the first kill.
    const bool every_probe = !s.report_path.empty();
    run_mutants(mutants, probes, s.jobs, every_probe, lock, [&](size_t) { print_ready(); });
    std::lock_guard<std::mutex> guard(lock);
    std::printf("%s\n", score_of(mutants).c_str());
    std::fflush(stdout);
    if (!s.report_path.empty()) write_page(s, file, text, mutants, probes, every_probe);
    const bool survivor = std::any_of(mutants.begin(), mutants.end(), [](const Mutant& m) { return m.status == Status::survived; });
    std::_Exit(exit_code(survivor ? ExitStatus::finding : ExitStatus::ok));
}
