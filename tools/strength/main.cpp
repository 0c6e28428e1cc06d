// strength PROGRAM DIR [--source FILE] [-j N] [--search-draws N] [--search S] [--add] [--matrix] [--minimal] [--results FILE]
// [--report FILE.html] [--schemata] [--shard K/N | --merge FILE...]: how strong a test set is, on first-order mutants of a
// solution (our program's own source by default). Each mutant is built and run over DIR's tests, as judge runs a
// solution, until a test kills it (or over every test, for the kill matrix and the page); each survivor is
// searched for an input that kills it; one line per mutant, then the score. A shard runs a part of the mutants; a merge prints
// what the whole run would have from the parts' results.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "add.h"
#include "command_line.h"
#include "escape.h"
#include "fnv1a.h"
#include "judge_files.h"
#include "merge.h"
#include "mutants.h"
#include "page.h"
#include "reach.h"
#include "results.h"
#include "schema_build.h"
#include "search.h"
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
    double search = 30;  // the clock's cap on each survivor's search; 0: no search
    SearchBudget budget{DEFAULT_SEARCH_DRAWS, "30"};
    std::string found = "strength-found";
    bool add = false;
    bool force = false;
    bool schemata = false;  // the mutants a schema holds run from its one build
    // The page draws the kill matrix too: it wants every test's verdict on every mutant, not only the first kill.
    bool every_test() const { return matrix || minimal || !report_path.empty(); }
};

Settings parse_settings(int argc, char** argv) {
    Settings s;
    std::string jobs_text, shard_text;
    CLI::App app{"Measures a test set on one-token mutants of a solution: which tests kill which mutants.", "strength"};
    app.footer("Usage: strength PROGRAM DIR [--source FILE] [-j N] [--search-draws N] [--search S] [--found DIR] [--add [--force]]\n"
               "       [--matrix] [--minimal] [--results FILE] [--report FILE.html] [--schemata] [--shard K/N | --merge FILE...]\n"
               "Exit status: 0 no gap found (every killable mutant killed, or no killing input found for a survivor), "
               "1 a survivor killed by a found input (with --search 0, a survivor), 2 bad usage.");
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
    std::string draws_text = std::to_string(DEFAULT_SEARCH_DRAWS);
    app.add_option("--search-draws", draws_text, "inputs drawn for each survivor in search of one that kills it, "
                   "what the result depends on; 0: no search")->capture_default_str()->type_name("INT");
    app.add_option("--search", s.budget.seconds, "the clock's cap in seconds on each survivor's search, and again on "
                   "the shrinking of what it found (a line says when it was hit); 0: no search")->capture_default_str();
    app.add_option("--found", s.found, "folder the found inputs go to (the first free of DIR, DIR-2, ...)")
        ->capture_default_str();
    app.add_flag("--add", s.add, "add each found input to DIR as a new test, with our answer");
    app.add_flag("--force", s.force, "--add even to a folder that testset did not write");
    app.add_flag("--schemata", s.schemata, "run the operator, literal and deletion mutants from one build that holds "
                 "them behind a switch (a cold cache builds far less; none killed from it is found equivalent by its bytes)");
    parse_command_line(app, argc, argv, "strength");
    problem_or_stop("strength", s.program);
    s.search = decimal_option("strength", "--search", s.budget.seconds, false, 86400, decimal_range("seconds", false, 86400));
    s.budget.draws = whole_option("strength", "--search-draws", draws_text, 0, 1000000, whole_range("draws", 0, 1000000));
    if (s.budget.draws == 0) s.search = 0;
    if (s.force && !s.add) die(ExitStatus::usage, "--force goes with --add");
    if (s.add && s.search == 0) die(ExitStatus::usage, "--add takes the inputs a search finds: not with --search 0");
    if (s.found.empty()) die(ExitStatus::usage, "--found takes a folder");
    if (s.add && !s.merge.empty()) die(ExitStatus::usage, "--add takes the inputs a search finds: not with --merge");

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

// "m017 FILE:51:22 '1' -> '0'": the mutant, without what became of it.
std::string name_of(const std::string& file, size_t i, const Mutant& m) {
    return mutant_name(i) + " " + terminal_text(file) + ":" + std::to_string(m.site.line) + ":" + std::to_string(m.site.column) + " '" +
           m.site.from + "' -> '" + m.site.to + "'";
}

std::string survivor_text(const Search& found, const SearchBudget& budget) {
    const std::string line = "survived; " + search_outcome(found, budget);
    if (found.end != SearchEnd::found) return line;
    return line + ", " + (found.saved.empty() ? "not saved (" + found.not_saved + ")" : "saved to " + found.saved);
}

std::string line_of(const std::string& file, size_t i, const Mutant& m, const Search& found, const SearchBudget& budget) {
    const std::string line = name_of(file, i, m) + ": ";
    switch (m.status) {
    case Status::killed: return line + "killed by " + terminal_text(m.killer);
    case Status::survived: return line + survivor_text(found, budget);
    case Status::equivalent: return line + "equivalent (same binary" + (m.killer.empty() ? "" : " as " + m.killer) + ")";
    case Status::unbuilt: return line + "did not build";
    case Status::pending: break;
    }
    return line + "not run";
}

bool unreached(const std::vector<Search>& searches, size_t i) {
    return i < searches.size() && searches[i].end == SearchEnd::unreached;
}

// A survivor with no found input counts as "no killing input found", searched or not; one on a line no valid
// input reaches is counted apart, outside the killable ones.
std::string score_of(const std::vector<Mutant>& mutants, const std::vector<Search>& searches) {
    size_t count[5] = {};
    size_t gaps = 0, apart = 0;
    for (size_t i = 0; i < mutants.size(); ++i) {
        ++count[static_cast<int>(mutants[i].status)];
        gaps += mutants[i].status == Status::survived && i < searches.size() && searches[i].end == SearchEnd::found;
        apart += mutants[i].status == Status::survived && unreached(searches, i);
    }
    const size_t killed = count[int(Status::killed)];
    const size_t killable = killed + count[int(Status::survived)] - apart;
    char text[300];
    std::snprintf(text, sizeof text, "score: %zu of %zu killable mutants killed (%.0f%%); %zu with no killing input found; %s%zu equivalent; %zu did not build",
                  killed, killable, killable ? 100.0 * static_cast<double>(killed) / static_cast<double>(killable) : 100.0,
                  count[int(Status::survived)] - gaps - apart,
                  apart ? (std::to_string(apart) + " on lines no valid input reaches; ").c_str() : "",
                  count[int(Status::equivalent)], count[int(Status::unbuilt)]);
    return text;
}

// The survivors grouped by their lines, those no valid input reaches apart: "survivors on reached lines: 4: m001;
// 6: m004 m008", one line for each group that has any.
std::string survivors_by_line(const Ran& ran, const std::vector<Search>& searches) {
    std::map<size_t, std::string> groups[2];
    for (size_t i = 0; i < ran.mutants.size(); ++i) {
        if (ran.mutants[i].status != Status::survived) continue;
        std::string& names = groups[unreached(searches, i)][ran.mutants[i].site.line];
        names += " " + mutant_name(ran.places[i]);
    }
    std::string text;
    const char* heads[2] = {"survivors on reached lines:", "survivors on lines no valid input reaches (not in the score):"};
    for (int g = 0; g < 2; ++g) {
        if (groups[g].empty()) continue;
        text += heads[g];
        const char* between = " ";
        for (const auto& [line, names] : groups[g]) text += between + std::to_string(line) + ":" + names, between = "; ";
        text += "\n";
    }
    return text;
}

// Every test's input is held open for the whole run: as many descriptors as the system lets this process have.
void hold_many_files() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

// Test t's input held in input and its answer read into answer (none: left empty); why not, or "".
std::string held_test(const Test& t, HeldFile& input, std::string& answer) {
    if (std::optional<std::string> error = input.open(t.input)) return *error;
    if (t.answer.empty()) return "";
    HeldFile held;
    if (std::optional<std::string> error = held.open(t.answer)) return *error;
    if (std::optional<std::string> error = held.read(answer)) return *error;
    return "";
}

// DIR as --add changes it (through a link, the folder itself), checked before any work; empty without --add.
fs::path add_target(const Settings& s) {
    if (!s.add) return {};
    std::error_code ec;
    fs::path dir = fs::weakly_canonical(fs::absolute(s.dir), ec);
    if (ec) die(ExitStatus::usage, "cannot use " + s.dir + ": " + ec.message());
    if (dir.filename().empty()) dir = dir.parent_path();
    if (std::optional<std::string> why = cannot_add_to(dir, s.dir, s.force)) die(ExitStatus::usage, *why);
    return dir;
}

// Every found input into DIR; says what was added (and on standard error what was not).
AddResult add_found(const Settings& s, const std::string& file, const fs::path& dir, const std::string& ours,
                    const std::vector<Mutant>& mutants, const std::vector<size_t>& places,
                    const std::vector<Search>& searches) {
    std::vector<NewTest> tests;
    for (const Kept& k : kept_inputs(mutants, searches)) {
        const Search& found = searches[k.mutant];
        std::string kills;
        for (size_t i : k.kills) kills += (kills.empty() ? "" : ", ") + name_of(file, places[i], mutants[i]);
        tests.push_back({found.input, found.expected, kills, found.origin});
    }
    AddResult r = add_tests(*find_problem(s.program), ours, dir, tests);
    for (const std::string& line : r.skipped) std::fprintf(stderr, "strength: %s\n", line.c_str());
    if (r.failure != ExitStatus::ok) return r;
    std::string names;
    for (const std::string& n : r.added) names += " " + n;
    if (r.added.empty()) std::printf("no test added to %s\n", s.dir.c_str());
    else std::printf("%zu %s added to %s:%s (index.txt says which mutant each kills)\n", r.added.size(),
                     r.added.size() == 1 ? "test" : "tests", s.dir.c_str(), names.c_str());
    return r;
}

// The page of the run, from the lines as printed. every_test: each mutant that ran has its whole kills row.
void write_page(const Settings& s, const std::string& text, const Ran& ran, const std::string& score, bool every_test,
                const std::vector<Search>& searches) {
    StrengthPage page;
    page.title = "strength " + s.program + " " + s.dir + (s.source_path.empty() ? "" : " --source " + s.source_path);
    page.file = ran.file;
    page.text = text;
    page.mutants = ran.mutants;
    page.places = ran.places;
    for (size_t i = 0; i < ran.mutants.size(); ++i)
        page.lines.push_back(line_of(ran.file, ran.places[i], ran.mutants[i], searches[i], s.budget));
    page.tests = ran.tests;
    // The survivors' found inputs, once any was searched for.
    if (std::any_of(searches.begin(), searches.end(), [](const Search& f) { return f.end != SearchEnd::not_searched; }))
        for (const Search& f : searches) page.found.push_back(f.end == SearchEnd::found ? f.input : "");
    for (size_t i = 0; i < searches.size(); ++i) page.unreached.push_back(unreached(searches, i));
    page.every_test = every_test;
    page.score = score;
    if (std::optional<std::string> error = write_output(s.report_path, strength_page_html(page))) die(ExitStatus::usage, *error);
}

// What follows the mutants' lines: the survivors by line, the matrix, the smallest set, the score (a shard's says so), the results, the
// page; then the exit status: a finding when a gap was found, or a survivor was not searched.
[[noreturn]] void finish(const Settings& s, const std::string& text, const Ran& ran, const RunMark& mark, size_t whole,
                         bool every_test, const std::vector<Search>& searches, const AddResult& added) {
    std::printf("%s", survivors_by_line(ran, searches).c_str());
    if (s.matrix) std::printf("%s", matrix_text(ran).c_str());
    if (s.minimal) std::printf("%s", minimal_text(ran).c_str());
    std::string score = score_of(ran.mutants, searches);
    if (mark.shard.n > 1)
        score += "; shard " + std::to_string(mark.shard.k) + "/" + std::to_string(mark.shard.n) + " (" +
                 std::to_string(ran.mutants.size()) + " of " + std::to_string(whole) + " mutants)";
    std::printf("%s\n", score.c_str());
    std::fflush(stdout);
    if (!s.results_path.empty())
        if (std::optional<std::string> error = write_output(s.results_path, results_lines(ran, Searched{searches, s.budget}, mark, every_test)))
            die(ExitStatus::usage, *error);
    if (!s.report_path.empty()) write_page(s, text, ran, score, every_test, searches);
    if (added.failure != ExitStatus::ok) die(added.failure, added.error);
    bool finding = false;
    for (size_t i = 0; i < ran.mutants.size(); ++i)
        finding = finding || (ran.mutants[i].status == Status::survived &&
                              (searches[i].end == SearchEnd::found || searches[i].end == SearchEnd::not_searched));
    std::_Exit(exit_code(finding ? ExitStatus::finding : ExitStatus::ok));
}

// --merge: the shards' results in place of builds and runs; their searches' seconds in place of --search's.
[[noreturn]] void merged(const Settings& given, const std::string& text, const MergeWant& want) {
    uint64_t original = 0, schema = 0;
    std::vector<Search> searches;
    std::optional<SearchBudget> budget;
    std::string why;
    const std::optional<std::vector<Mutant>> mutants = merge_results(given.merge, want, original, schema, searches, budget, why);
    if (!mutants) die(ExitStatus::usage, why);
    Settings s = given;
    if (budget) s.budget = *budget;
    std::vector<size_t> places(mutants->size());
    for (size_t i = 0; i < places.size(); ++i) {
        places[i] = i;
        std::printf("%s\n", line_of(want.file, i, (*mutants)[i], searches[i], s.budget).c_str());
    }
    RunMark mark = want.mark;
    mark.original = original;
    mark.schema = schema;
    // Shards run without the matrix left only their first kills: the page says so.
    const bool whole_rows = std::all_of(mutants->begin(), mutants->end(), [](const Mutant& m) {
        return (m.status != Status::killed && m.status != Status::survived) || !m.kills.empty();
    });
    finish(s, text, Ran{want.file, *mutants, places, want.tests}, mark, places.size(), whole_rows, searches, AddResult{});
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
    // Each input held from its check to the last run (the runs reopen it), each answer read from what was checked:
    // a name replaced meanwhile (by a FIFO, say) is refused and cannot hang the tool.
    hold_many_files();
    std::vector<HeldFile> inputs(tests.size());
    std::vector<std::string> answers(tests.size());
    for (size_t i = 0; i < tests.size(); ++i) {
        const Test& t = tests[i];
        const std::string refused = t.refused.empty() ? held_test(t, inputs[i], answers[i]) : t.refused;
        if (!refused.empty()) die(ExitStatus::usage, "test " + terminal_text(t.name) + " of " + s.dir + ": " + refused);
    }
    if (s.merge.empty() && kit_cache_folder().empty()) die(ExitStatus::usage, "no cache folder: set XDG_CACHE_HOME or HOME");
    std::vector<std::string> names;
    for (const Test& t : tests) names.push_back(t.name);
    // The results carry a digest of the tests, which reads each once more: only when results are written or merged.
    RunMark mark{s.program, fnv1a(text), 0, 0, 0, s.shard};
    if (!s.results_path.empty() || !s.merge.empty()) {
        std::string why;
        const std::optional<uint64_t> digest = tests_digest(tests, inputs, answers, why);
        if (!digest) die(ExitStatus::usage, why);
        mark.tests = *digest;
    }

    const fs::path dir = add_target(s);
    const std::string ours = s.add ? our_program_path(s.program) : "";
    if (s.add && ours.empty()) die(ExitStatus::usage, "cannot find our " + s.program + " beside this tool, for --add");
    const fs::path found_parent = fs::absolute(s.found).parent_path();
    if (std::error_code ec; s.merge.empty() && s.search > 0 && (!fs::is_directory(found_parent, ec) || access(found_parent.c_str(), W_OK) != 0))
        die(ExitStatus::usage, "--found " + s.found + ": cannot write in " + found_parent.string());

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
    std::vector<Search> searches;
    std::mutex lock;  // the printing, the statuses, the searches
    size_t printed = 0;
    bool searching = false;
    signals.watch([&](int sig) {
        abandon_addition();
        std::lock_guard<std::mutex> guard(lock);
        // The lines held back behind a search: a found input saved has its line.
        for (size_t i = printed; i < mutants.size(); ++i) {
            const Mutant& m = mutants[i];
            if (m.status == Status::pending) continue;
            const bool cut = searching && m.status == Status::survived && searches[i].end == SearchEnd::not_searched;
            std::printf("%s\n", cut ? (name_of(file, places[i], m) + ": survived; search interrupted").c_str()
                                    : line_of(file, places[i], m, searches[i], s.budget).c_str());
        }
        std::printf("%s (interrupted)\n", score_of(mutants, searches).c_str());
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
        probes[i].input_file = inputs[i].again();
        probes[i].expected = std::move(answers[i]);
    }
    if (std::optional<ProbeFailure> f = fill_expected(subject, probes, s.jobs))
        die(ExitStatus::usage, file + " fails test " + terminal_text(f->probe) + " of " + s.dir + " unmutated: " + f->verdict);

    // Which lines valid inputs reach, for the survivors on the others: counted apart and not searched.
    std::vector<std::string> input_files;
    for (const Probe& p : probes) input_files.push_back(p.input_file);
    const Reach reach = reached_lines(subject, *find_problem(s.program), input_files, s.jobs);
    if (!reach.measured) std::fprintf(stderr, "strength: every line counts as reached: %s\n", reach.why.c_str());
    {
        SchemaBuild schema;
        std::vector<Mutant> built = s.schemata ? build_with_schema(subject, sites, places, s.jobs, schema)
                                               : build_mutants(subject, chosen, s.jobs);
        mark.schema = schema.built.ok ? schema.built.digest : 0;
        mark_equivalents(built, subject.original.digest, places);
        std::lock_guard<std::mutex> guard(lock);
        mutants = std::move(built);
        searches.resize(mutants.size());
    }
    // Under lock: a survivor on a line no valid input reaches is not searched.
    auto settle_reach = [&](size_t i) {
        if (mutants[i].status == Status::survived && searches[i].end == SearchEnd::not_searched && !reach.reached(mutants[i].site.line))
            searches[i].end = SearchEnd::unreached;
    };
    // In order; a survivor's line waits for its search.
    auto print_ready = [&] {
        for (; printed < mutants.size(); ++printed) {
            const Mutant& m = mutants[printed];
            if (m.status == Status::pending) break;
            settle_reach(printed);
            if (m.status == Status::survived && s.search > 0 && searches[printed].end == SearchEnd::not_searched) break;
            std::printf("%s\n", line_of(file, places[printed], m, searches[printed], s.budget).c_str());
        }
        std::fflush(stdout);
    };
    print_ready();
    run_mutants(mutants, probes, s.jobs, s.every_test(), lock, [&](size_t) { print_ready(); });
    if (mark.schema) {
        settle_schema_mutants(subject, mutants, places, s.jobs, s.search > 0, lock);
        run_mutants(mutants, probes, s.jobs, s.every_test(), lock, [&](size_t) { print_ready(); });
        std::lock_guard<std::mutex> guard(lock);
        print_ready();
    }
    FoundFolder folder(s.found);
    {
        std::lock_guard<std::mutex> guard(lock);
        for (size_t i = 0; i < mutants.size(); ++i) settle_reach(i);
        searching = s.search > 0;
    }
    if (searching)
        search_survivors(subject, mutants, places, SearchPlan{find_problem(s.program), s.budget.draws, s.search, s.jobs}, searches, lock, [&](size_t i) {
            Search& f = searches[i];
            const std::string name = mutant_name(places[i]);
            if (f.end == SearchEnd::found)
                if (std::optional<std::string> e = folder.save(name, name_of(file, places[i], mutants[i]), f, f.saved)) f.not_saved = *e;
            print_ready();
        });
    const AddResult added = s.add ? add_found(s, file, dir, ours, mutants, places, searches) : AddResult{};
    std::lock_guard<std::mutex> guard(lock);
    finish(s, text, Ran{file, mutants, places, names}, mark, sites.size(), s.every_test(), searches, added);
}
