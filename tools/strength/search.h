// The survivors of a test set searched for an input that kills them: the problem's generators drawn as a default
// stress run draws them (every kind in turn, the size classes in rounds), seeded by the mutant's number, then
// what kills it shrunk and saved. A survivor killed so is a gap of the set; one with nothing found may be
// equivalent.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mutants.h"
#include "problem.h"

namespace kit {

// unreached: not searched, since no valid input we ran reaches the mutant's line (reach.h); counted apart.
enum class SearchEnd { not_searched, found, none_found, unreached };

// What the search of one mutant came to; for a mutant that is no survivor, not_searched.
struct Search {
    SearchEnd end = SearchEnd::not_searched;
    std::string input;     // found: the killing input, shrunk
    std::string expected;  // the original's answers to it
    InputSize size;
    std::string verdict;   // the mutant's on it, "wrong answer: ..." as a verdict reads
    std::string origin;    // "test T (KIND, SIZE) of seed S", as it was drawn before shrinking
    std::string saved;     // the file it was saved to; empty when it was not
    std::string not_saved; // why not
    uint64_t drawn = 0;    // inputs drawn (the last one the killer, when found)
    bool capped = false;   // the clock's cap ended the draws (none_found) or the shrinking (found)
};

// The folder a run's found inputs go to, made at the first one: name, or the first free of name-2, name-3, ...,
// so that no earlier run's files are mixed with these. Each input is NAME.in beside NAME.ans (the original's
// answers) and NAME.txt (the mutant and its verdict), each written whole under a temporary name. Thread-safe.
class FoundFolder {
public:
    explicit FoundFolder(std::filesystem::path name) : name_(std::move(name)) {}
    // mutant's input saved as stem.*; the .in file's path, or nothing and why.
    std::optional<std::string> save(const std::string& stem, const std::string& line, const Search& s,
                                    std::string& path);

private:
    std::mutex lock_;
    std::filesystem::path name_;
    std::filesystem::path made_;
};

// Draw `test` (from 1) of a search: every kind in turn, the size classes in rounds as a default stress run has
// them. testset's strong set draws its survivors' first rounds in this order too, so that what a search of
// strength finds there the set kills.
struct SearchDraw {
    const std::string& kind;
    SizeClass size;
};
inline SearchDraw search_draw(const Problem& problem, uint64_t test) {
    const std::vector<std::string>& kinds = problem.kinds();
    return {kinds[(test - 1) % kinds.size()], default_size_of_round(static_cast<int64_t>((test - 1) / kinds.size()))};
}

// The draws each survivor is given unless the command line says otherwise: 64 runs (a draw runs the original and
// the mutant), which keeps a whole run of a default set near two minutes at -j 6 on a loaded machine
// (docs/strength.md has the figures).
inline constexpr uint64_t DEFAULT_SEARCH_DRAWS = 32;

// A search's budget as the command line gave it: draws for each survivor (0: a results file of an older run,
// whose search was budgeted by the clock alone) and the clock's cap as written.
struct SearchBudget {
    uint64_t draws = DEFAULT_SEARCH_DRAWS;
    std::string seconds = "5";
};

// What a survivor's line says of its search: "no killing input found in 32 draws", or that the cap ended it.
std::string search_outcome(const Search& s, const SearchBudget& budget);

struct SearchPlan {
    const Problem* problem = nullptr;
    uint64_t draws = DEFAULT_SEARCH_DRAWS;  // the budget: inputs drawn for each survivor
    double seconds = 5;  // the clock's cap on each survivor's draws, and again on the shrinking of what it found
    size_t jobs = 1;
};

// Every survivor of mutants searched, plan.jobs at a time, mutants[i] seeded by its place in the whole run,
// places[i], but those whose searches[i] is already unreached; searches[i] is set under lock, then done(i) is
// called under it. Deterministic whenever no cap is hit: the inputs are drawn in one order for each mutant, up
// to plan.draws of them, and what decides is the verdicts (a time-out is a kill, as over the tests).
void search_survivors(const Subject& subject, const std::vector<Mutant>& mutants, const std::vector<size_t>& places,
                      const SearchPlan& plan,
                      std::vector<Search>& searches, std::mutex& lock, const std::function<void(size_t)>& done);

// The found inputs a test set needs, in mutant order, each with the mutants it kills: a found input is left out
// when an input kept before it kills its mutant too (each such mutant is run on the inputs kept so far).
struct Kept {
    size_t mutant;              // whose found input it is
    std::vector<size_t> kills;  // it first, then the mutants whose inputs it made needless
};
std::vector<Kept> kept_inputs(const std::vector<Mutant>& mutants, const std::vector<Search>& searches);

// "3 items", or "2 cases, 5 items"
std::string size_text(const InputSize& size);

}  // namespace kit
