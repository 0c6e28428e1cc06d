#include "testset_strong.h"

#include <algorithm>

#ifdef TESTSET_WITHOUT_MUTANTS
// Built without libclang: the quick set alone.
size_t strong_set_bound(const Problem&) {
    return 1;
}

StrongSet strong_set(const Problem&, uint64_t, size_t, std::optional<StrongFailure>& failure) {
    failure = StrongFailure{ExitStatus::usage, "built without libclang (libclang-dev), so without mutants to choose tests by: give --count N"};
    return {};
}
#else

#include "mutants.h"
#include "process.h"
#include "search.h"
#include "signal_watch.h"
#include "sites.h"
#include "sources_table.h"
#include "tool_support.h"
#include "verdict.h"

using namespace kit;

namespace {

// Candidates of each kind: small ones tell most mutants apart, medium ones reach what only longer cases do.
// Few enough that a set's names stay two digits and a run of every mutant over them takes seconds.
constexpr uint64_t SMALL_CANDIDATES = 10;
constexpr uint64_t MEDIUM_CANDIDATES = 3;
// Rounds of strength's search drawn for each survivor of the candidates (three small rounds to a medium one), and
// the most inputs found so that the set keeps: its names stay two digits.
constexpr uint64_t SEARCH_ROUNDS = 16;
constexpr size_t FOUND_MOST = 11;

std::string origin_of(const std::string& kind, SizeClass size, uint64_t seed, uint64_t test) {
    return "kind " + kind + ", size " + size_class_name(size) + ", seed " + std::to_string(seed) + ", test " +
           std::to_string(test);
}

// What one run of a mutant says for the choice: a kill (a wrong answer or a crash), a pass, or timing (time,
// memory or output ran out, which a busier machine may change).
enum class Outcome { kill, pass, timing };

Outcome outcome(const Mutant& m, const Probe& p) {
    ProcessResult run;
    const Verdict v = run_and_judge({m.built.binary}, p.input, p.expected, Limits{}, run);
    SignalWatch::hold_if_stopping(run.end == RunEnd::stopped);
    if (v.kind == VerdictKind::wrong_answer || v.kind == VerdictKind::crash) return Outcome::kill;
    return v.ok() ? Outcome::pass : Outcome::timing;
}

// Each pending mutant's kills (a row by probe), with fewer runs than every mutant over every probe: first each
// runs in `order` until its first kill, then each killed one over every probe that was some mutant's first
// killer (and probe 0), which between them kill every killed mutant, so the cover is taken among them. A
// mutant whose run is timing gets no kills and is marked in timed, so that no timing decides.
void run_matrix(std::vector<Mutant>& mutants, const std::vector<Probe>& probes, const std::vector<size_t>& order,
                size_t jobs, std::vector<uint8_t>& timed) {
    timed.assign(mutants.size(), 0);
    in_parallel(mutants.size(), jobs, [&](size_t i) {
        Mutant& m = mutants[i];
        if (m.status != Status::pending) return;
        m.kills.assign(probes.size(), 0);
        for (size_t t : order) {
            const Outcome o = outcome(m, probes[t]);
            if (o == Outcome::pass) continue;
            if (o == Outcome::kill) m.kills[t] = 1;
            else timed[i] = 1;
            break;
        }
        m.status = std::find(m.kills.begin(), m.kills.end(), 1) != m.kills.end() ? Status::killed : Status::survived;
    });
    std::vector<uint8_t> first_killer(probes.size(), 0);
    first_killer[0] = 1;
    for (const Mutant& m : mutants)
        for (size_t t = 0; t < m.kills.size(); ++t) first_killer[t] |= m.kills[t];
    in_parallel(mutants.size(), jobs, [&](size_t i) {
        Mutant& m = mutants[i];
        if (m.status != Status::killed) return;
        for (size_t t = 0; t < probes.size() && !timed[i]; ++t) {
            if (!first_killer[t] || m.kills[t]) continue;
            const Outcome o = outcome(m, probes[t]);
            if (o == Outcome::kill) m.kills[t] = 1;
            if (o == Outcome::timing) timed[i] = 1;
        }
        if (!timed[i]) return;
        m.kills.assign(probes.size(), 0);
        m.status = Status::survived;
    });
}

// Each survivor that no timing left out (timed) searched as strength searches it, by count instead of time: the
// first SEARCH_ROUNDS rounds of draws seeded by its number, but for max ones. The first that kills it (a wrong
// answer or a crash) is a new candidate, named as strength's search names it; a draw it runs out of time on
// leaves it out. At most FOUND_MOST, in mutant order. Cost: two runs a draw, SEARCH_ROUNDS x kinds draws a survivor.
std::vector<Probe> draw_for_survivors(const Problem& problem, const Subject& subject, const std::vector<Mutant>& mutants,
                                    size_t jobs, std::vector<uint8_t>& timed, std::string& error) {
    std::vector<std::optional<Probe>> found(mutants.size());
    std::mutex lock;
    in_parallel(mutants.size(), jobs, [&](size_t i) {
        if (mutants[i].status != Status::survived || timed[i]) return;
        const uint64_t seed = i + 1;
        for (uint64_t test = 1; test <= SEARCH_ROUNDS * problem.kinds().size(); ++test) {
            const SearchDraw draw = search_draw(problem, test);
            if (draw.size == SizeClass::max) continue;
            Probe p{"", "", problem.generate(draw.kind, draw.size, seed, test), ""};
            std::string why;
            std::optional<std::string> expected = original_answers(subject, p.input, &why);
            if (!expected) {
                std::lock_guard<std::mutex> guard(lock);
                if (error.empty()) error = "our program fails a drawn input (" + draw.kind + ", " + size_class_name(draw.size) + "): " + why;
                return;
            }
            p.expected = std::move(*expected);
            const Outcome o = outcome(mutants[i], p);
            if (o == Outcome::pass) continue;
            std::lock_guard<std::mutex> guard(lock);
            if (o == Outcome::timing) {
                timed[i] = 1;
            } else {
                p.name = "drawn for " + mutant_name(i) + " as test " + std::to_string(test) + " (" + draw.kind + ", " +
                         size_class_name(draw.size) + ") of seed " + std::to_string(seed);
                found[i] = std::move(p);
            }
            return;
        }
    });
    std::vector<Probe> probes;
    for (std::optional<Probe>& p : found)
        if (p && probes.size() < FOUND_MOST) probes.push_back(std::move(*p));
    return probes;
}

// Each killed or surviving mutant that no timing left out, run over probes [from, end) too, its row and status
// kept up to date; one that runs out of time on one is left out, as run_matrix leaves it.
void extend_matrix(std::vector<Mutant>& mutants, const std::vector<Probe>& probes, size_t from, size_t jobs,
                   std::vector<uint8_t>& timed) {
    in_parallel(mutants.size(), jobs, [&](size_t i) {
        Mutant& m = mutants[i];
        if ((m.status != Status::killed && m.status != Status::survived) || timed[i]) return;
        m.kills.resize(probes.size(), 0);
        for (size_t t = from; t < probes.size(); ++t) {
            const Outcome o = outcome(m, probes[t]);
            if (o == Outcome::kill) {
                m.kills[t] = 1;
                m.status = Status::killed;
            } else if (o == Outcome::timing) {
                timed[i] = 1;
                m.kills.assign(probes.size(), 0);
                m.status = Status::survived;
                return;
            }
        }
    });
}

// "; kills m003 m017", the mutants probe t kills.
std::string kills_of(const std::vector<Mutant>& mutants, size_t t) {
    std::string names;
    for (size_t i = 0; i < mutants.size(); ++i)
        if (t < mutants[i].kills.size() && mutants[i].kills[t]) names += " " + mutant_name(i);
    return names.empty() ? "; kills no mutant" : "; kills" + names;
}

}  // namespace

size_t strong_set_bound(const Problem& problem) {
    return 1 + problem.kinds().size() * (SMALL_CANDIDATES + MEDIUM_CANDIDATES + 1) + problem.edge_candidates(1).size() + FOUND_MOST;
}

StrongSet strong_set(const Problem& problem, uint64_t seed, size_t jobs, std::optional<StrongFailure>& failure) {
    const std::string& program = problem.name();
    const auto& all = package_sources();
    const auto ours = std::find_if(all.begin(), all.end(), [&](const ProblemSources& p) { return p.problem == program; });
    if (ours == all.end()) {
        failure = StrongFailure{ExitStatus::usage, "no source of ours for " + program + " here to choose tests by: give --count N"};
        return {};
    }
    if (kit_cache_folder().empty()) {
        failure = StrongFailure{ExitStatus::usage, "no cache folder for the mutants' builds: set XDG_CACHE_HOME or HOME, or give --count N"};
        return {};
    }
    const std::string file = program + ".cpp";
    const std::string text(ours->solution);
    std::string error;
    const std::vector<Site> sites = find_sites(file, text, error);
    if (!error.empty()) {
        failure = StrongFailure{ExitStatus::fault_of_ours, "internal error: " + error};
        return {};
    }
    Subject subject{file, text, build_mutant(file, text)};
    if (!subject.original.ok) {
        failure = StrongFailure{ExitStatus::usage, file + " does not build with the compiler of CXX: " + subject.original.error};
        return {};
    }

    // Probe 0 is the example, kept whatever it kills; the max tests are kept for slow solutions and not probed.
    std::vector<Probe> probes{{"the bundled example examples/" + program + ".in", "", std::string(problem.example()), ""}};
    std::vector<StrongTest> max_tests;
    uint64_t test = 1;
    for (SizeClass size : {SizeClass::small, SizeClass::medium, SizeClass::max})
        for (const std::string& kind : problem.kinds()) {
            const uint64_t tests = size == SizeClass::small ? SMALL_CANDIDATES : size == SizeClass::medium ? MEDIUM_CANDIDATES : 1;
            for (uint64_t i = 0; i < tests; ++i, ++test) {
                std::string input = problem.generate(kind, size, seed, test);
                if (size == SizeClass::max) max_tests.push_back({std::move(input), origin_of(kind, size, seed, test)});
                else probes.push_back({origin_of(kind, size, seed, test), "", std::move(input), ""});
            }
        }
    // Then what a careful setter adds: after the draws, so that a tie in the cover goes to a drawn input.
    const std::vector<std::string> edges = problem.edge_candidates(seed);
    for (size_t k = 0; k < edges.size(); ++k)
        probes.push_back({"edge candidate " + std::to_string(k + 1) + " of seed " + std::to_string(seed), "", edges[k], ""});
    if (std::optional<ProbeFailure> f = fill_expected(subject, probes, jobs)) {
        failure = StrongFailure{ExitStatus::fault_of_ours, "internal error: " + program + " fails " + f->probe + ": " + f->verdict};
        return {};
    }

    become_subreaper();
    std::vector<Mutant> mutants = build_mutants(subject, sites, jobs);
    // The medium candidates first: they kill most mutants, so most stop after a run or two.
    std::vector<size_t> order;
    for (size_t t = 0; t < probes.size(); ++t)
        if (probes[t].name.find("size medium") != std::string::npos) order.push_back(t);
    for (size_t t = 0; t < probes.size(); ++t)
        if (probes[t].name.find("size medium") == std::string::npos) order.push_back(t);
    std::vector<uint8_t> timed;
    run_matrix(mutants, probes, order, jobs, timed);
    // What the candidates leave, searched; every mutant is run over what the search found.
    std::string search_error;
    std::vector<Probe> found = draw_for_survivors(problem, subject, mutants, jobs, timed, search_error);
    if (!search_error.empty()) {
        failure = StrongFailure{ExitStatus::fault_of_ours, "internal error: " + search_error};
        return {};
    }
    const size_t first_found = probes.size();
    for (Probe& p : found) probes.push_back(std::move(p));
    extend_matrix(mutants, probes, first_found, jobs, timed);

    // The example is kept: the cover is of what it leaves.
    std::vector<Mutant> left = mutants;
    for (Mutant& m : left)
        if (!m.kills.empty() && m.kills[0]) m.kills.assign(m.kills.size(), 0);
    std::vector<size_t> chosen = minimal_cover(left, probes.size());
    std::erase(chosen, size_t{0});

    StrongSet set;
    set.tests.push_back({probes[0].input, probes[0].name + kills_of(mutants, 0)});
    for (size_t t : chosen) set.tests.push_back({probes[t].input, probes[t].name + kills_of(mutants, t)});
    for (StrongTest& t : max_tests) set.tests.push_back(std::move(t));
    size_t count[5] = {};
    for (const Mutant& m : mutants) ++count[static_cast<int>(m.status)];
    const size_t left_out = static_cast<size_t>(std::count(timed.begin(), timed.end(), 1));
    set.summary = "# chosen by " + std::to_string(mutants.size()) + " mutants of " + file + " over " +
                  std::to_string(probes.size()) + " candidates (" + std::to_string(found.size()) +
                  " of them drawn for survivors of the rest): " + std::to_string(count[int(Status::killed)]) +
                  " killed by a wrong answer or a crash, each by a test here; " + std::to_string(count[int(Status::survived)] - left_out) +
                  " not; " + std::to_string(left_out) + " left out (time, memory or output); " +
                  std::to_string(count[int(Status::equivalent)]) + " equivalent; " + std::to_string(count[int(Status::unbuilt)]) +
                  " did not build\n";
    return set;
}
#endif
