// strength PROGRAM DIR [--source FILE] [-j N] [--matrix] [--minimal] [--results FILE] [--report FILE.html]
// [--shard K/N | --merge FILE...]:
// how strong a test set is, on first-order mutants of a solution (our program's own source by default). Each
// mutant is built and run over DIR's tests, as judge runs a solution, until a test kills it (or over every test,
// for the kill matrix and the page); one line per mutant, then the score. A shard runs a part of the mutants; a merge prints
// what the whole run would have from the parts' results.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "command_line.h"
#include "fnv1a.h"
#include "judge_files.h"
#include "merge.h"
#include "mutants.h"
#include "page.h"
#include "results.h"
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
    size_t jobs = 0;
    bool matrix = false;   // print the kill matrix
    bool minimal = false;  // print a smallest set of tests that kills as much
    std::string results_path;
    std::string report_path;
    Shard shard;
    std::vector<std::string> merge;  // the shards' results files
    // The page draws the kill matrix too: it wants every test's verdict on every mutant, not only the first kill.
    bool every_test() const { return matrix || minimal || !report_path.empty(); }
};

Settings parse_settings(int argc, char** argv) {
    Settings s;
    std::string jobs_text, shard_text;
    CLI::App app{"Measures a test set on one-token mutants of a solution: which tests kill which mutants.", "strength"};
    app.footer("Usage: strength PROGRAM DIR [--source FILE] [-j N] [--matrix] [--minimal] [--results FILE]\n"
               "       [--report FILE.html] [--shard K/N | --merge FILE...]\nExit status: 0 every killable mutant killed, 1 one survived, 2 bad "
               "usage.");
    add_program(app, s.program);
    app.add_option("dir", s.dir, "folder of NAME.in and NAME.ans files")->required();
    app.add_option("--source", s.source_path, "a single C++ file to mutate (default: our program's own source)");
    app.add_option("-j,--jobs", jobs_text, "builds and runs at once (default: the number of cores)")->type_name("INT");
    app.add_flag("--matrix", s.matrix, "run every test on each mutant and print the kill matrix");
    app.add_flag("--minimal", s.minimal, "print a smallest set of the tests that kills every mutant the set kills");
    app.add_option("--results", s.results_path, "one JSON object per mutant into FILE ('-': standard output)")->type_name("FILE");
    app.add_option("--report", s.report_path, "write a page of the run to FILE.html (each mutant runs every test)")
        ->type_name("FILE");
    app.add_option("--shard", shard_text, "run the K-th of N parts of the mutants (needs --results)")->type_name("K/N");
    app.add_option("--merge", s.merge, "the shards' --results files: print what the whole run would")->type_name("FILE")->expected(1, -1);
    parse_command_line(app, argc, argv, "strength");
    problem_or_stop("strength", s.program);
    s.jobs = app.count("--jobs") ? whole_option("strength", "-j", jobs_text, 1, 4096, whole_range("jobs", 1, 4096))
                                 : std::max(1u, std::thread::hardware_concurrency());
    if (app.count("--shard")) {
        const std::optional<Shard> shard = shard_of(shard_text);
        if (!shard) refuse_option("strength", "--shard", shard_text, {"K/N, whole numbers with 1 <= K <= N <= 1000000"});
        s.shard = *shard;
        if (s.results_path.empty()) die(ExitStatus::usage, "--shard needs --results FILE: its part of the run, for --merge");
        if (!s.merge.empty()) die(ExitStatus::usage, "--merge takes the shards' results: no --shard with it");
    }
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

// The page of the run, from the lines as printed. every_test: each mutant that ran has its whole kills row.
void write_page(const Settings& s, const std::string& text, const Ran& ran, const std::string& score, bool every_test) {
    StrengthPage page;
    page.title = "strength " + s.program + " " + s.dir + (s.source_path.empty() ? "" : " --source " + s.source_path);
    page.file = ran.file;
    page.text = text;
    page.mutants = ran.mutants;
    page.places = ran.places;
    for (size_t i = 0; i < ran.mutants.size(); ++i) page.lines.push_back(line_of(ran.file, ran.places[i], ran.mutants[i]));
    page.tests = ran.tests;
    page.every_test = every_test;
    page.score = score;
    if (std::optional<std::string> error = write_output(s.report_path, strength_page_html(page))) die(ExitStatus::usage, *error);
}

// What follows the mutants' lines: the matrix, the smallest set, the score (a shard's says so), the results, the
// page; then the exit status.
[[noreturn]] void finish(const Settings& s, const std::string& text, const Ran& ran, const RunMark& mark, size_t whole,
                         bool every_test) {
    if (s.matrix) std::printf("%s", matrix_text(ran).c_str());
    if (s.minimal) std::printf("%s", minimal_text(ran).c_str());
    std::string score = score_of(ran.mutants);
    if (mark.shard.n > 1)
        score += "; shard " + std::to_string(mark.shard.k) + "/" + std::to_string(mark.shard.n) + " (" +
                 std::to_string(ran.mutants.size()) + " of " + std::to_string(whole) + " mutants)";
    std::printf("%s\n", score.c_str());
    std::fflush(stdout);
    if (!s.results_path.empty())
        if (std::optional<std::string> error = write_output(s.results_path, results_lines(ran, mark, s.every_test())))
            die(ExitStatus::usage, *error);
    if (!s.report_path.empty()) write_page(s, text, ran, score, every_test);
    const auto& m = ran.mutants;
    const bool survivor = std::any_of(m.begin(), m.end(), [](const Mutant& x) { return x.status == Status::survived; });
    std::_Exit(exit_code(survivor ? ExitStatus::finding : ExitStatus::ok));
}

// --merge: the shards' results in place of builds and runs.
[[noreturn]] void merged(const Settings& s, const std::string& text, const MergeWant& want) {
    uint64_t original = 0;
    std::string why;
    const std::optional<std::vector<Mutant>> mutants = merge_results(s.merge, want, original, why);
    if (!mutants) die(ExitStatus::usage, why);
    std::vector<size_t> places(mutants->size());
    for (size_t i = 0; i < places.size(); ++i) {
        places[i] = i;
        std::printf("%s\n", line_of(want.file, i, (*mutants)[i]).c_str());
    }
    RunMark mark = want.mark;
    mark.original = original;
    // Shards run without the matrix left only their first kills: the page says so.
    const bool whole_rows = std::all_of(mutants->begin(), mutants->end(), [](const Mutant& m) {
        return (m.status != Status::killed && m.status != Status::survived) || !m.kills.empty();
    });
    finish(s, text, Ran{want.file, *mutants, places, want.tests}, mark, places.size(), whole_rows);
}

}  // namespace

int main(int argc, char** argv) {
    SignalWatch signals;  // before any thread: the signals wait for the watcher alone
    const Settings s = parse_settings(argc, argv);
    if (!s.results_path.empty())
        if (std::optional<std::string> error = check_output(s.results_path)) die(ExitStatus::usage, *error);
    if (!s.report_path.empty())
        if (std::optional<std::string> error = check_output(s.report_path)) die(ExitStatus::usage, *error);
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
    if (s.merge.empty() && kit_cache_folder().empty()) die(ExitStatus::usage, "no cache folder: set XDG_CACHE_HOME or HOME");
    std::vector<std::string> names;
    for (const Test& t : tests) names.push_back(t.name);
    // The results carry a digest of the tests, which reads each once more: only when results are written or merged.
    RunMark mark{s.program, fnv1a(text), 0, 0, s.shard};
    if (!s.results_path.empty() || !s.merge.empty()) {
        std::string why;
        const std::optional<uint64_t> digest = tests_digest(tests, why);
        if (!digest) die(ExitStatus::usage, why);
        mark.tests = *digest;
    }

    std::string error;
    const std::vector<Site> sites = find_sites(file, text, error);
    if (!error.empty()) die(ExitStatus::usage, error);
    if (!s.merge.empty()) merged(s, text, MergeWant{mark, file, s.dir, sites, names, s.matrix || s.minimal});
    std::vector<size_t> places;  // the shard's mutants by their places in the whole run
    std::vector<Site> chosen;
    for (size_t i = 0; i < sites.size(); ++i)
        if (s.shard.holds(i)) places.push_back(i), chosen.push_back(sites[i]);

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
    mark.original = subject.original.digest;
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
        std::vector<Mutant> built = build_mutants(subject, chosen, s.jobs);
        mark_equivalents(built, subject.original.digest, places);
        std::lock_guard<std::mutex> guard(lock);
        mutants = std::move(built);
    }
    auto print_ready = [&] {
        for (; printed < mutants.size() && mutants[printed].status != Status::pending; ++printed)
            std::printf("%s\n", line_of(file, places[printed], mutants[printed]).c_str());
        std::fflush(stdout);
    };
    print_ready();
    run_mutants(mutants, probes, s.jobs, s.every_test(), lock, [&](size_t) { print_ready(); });
    std::lock_guard<std::mutex> guard(lock);
    finish(s, text, Ran{file, mutants, places, names}, mark, sites.size(), s.every_test());
}
