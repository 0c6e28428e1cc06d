// What strength makes of its mutants beyond their lines: the kill matrix as text, the smallest set of tests that
// kills what the whole set kills, the JSON Lines of --results, and the parts (shards) a run is split into.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "judge_files.h"
#include "mutants.h"
#include "search.h"

namespace kit {

// The k-th of n parts of a run: the mutants whose place in the whole run (from 0) is k - 1 modulo n.
struct Shard {
    size_t k = 1;
    size_t n = 1;
    bool holds(size_t place) const { return place % n == k - 1; }
};

// "K/N" with whole numbers 1 <= K <= N <= 1000000, else nothing.
std::optional<Shard> shard_of(const std::string& text);

// What every results line of a run says of it, so that a merge takes only lines of the same source and tests.
struct RunMark {
    std::string program;
    uint64_t source = 0;    // the mutated source's text
    uint64_t tests = 0;     // the tests: their names, inputs and answers, in order
    uint64_t original = 0;  // the unmutated binary (another compiler, another binary)
    uint64_t schema = 0;    // the schema binary some mutants ran from (--schemata), 0: none
    Shard shard;
};

// A digest's text: 16 lowercase hex digits.
std::string digest_text(uint64_t digest);

// The digest of tests (names, then each input and answer), their inputs read from the files held for them and
// their answers given (answers[i] stands for nothing where tests[i] has no answer), or nothing and why (an input
// that cannot be read). Cost: one read of every input, one at a time.
std::optional<uint64_t> tests_digest(const std::vector<Test>& tests, const std::vector<HeldFile>& inputs,
                                     const std::vector<std::string>& answers, std::string& why);

// The mutants of a run in the order they ran, each with its place in the whole run.
struct Ran {
    const std::string& file;                 // the source's name in the lines
    const std::vector<Mutant>& mutants;
    const std::vector<size_t>& places;       // mutants[i] is mutant places[i] of the whole run
    const std::vector<std::string>& tests;   // the tests' names, in order: the matrix's columns
};

// What became of the survivors' searches: by mutant (empty: none ran), and the budget each was given.
struct Searched {
    const std::vector<Search>& searches;
    const SearchBudget& budget;
};

// One JSON object a line per mutant: its name, site, change, status, killing test or the mutant it is the same
// binary as, for a survivor its search's outcome and budget (draws, the clock's cap in seconds, how many were
// drawn and whether the cap ended it; with a found input: the input, its size, the mutant's verdict
// on it and where it was saved), with matrix its kills row (0 or 1 per test, when it ran), its binary's digest
// (a schema mutant's: the schema's, and its switch) and the run's mark (its schema's only when it has one).
std::string results_lines(const Ran& ran, const Searched& searched, const RunMark& mark, bool matrix);

// "matrix (columns: NAME ...):" and a row per mutant that ran, one character per test: 'x' where it kills the
// mutant, '.' where not.
std::string matrix_text(const Ran& ran);

// "minimal: N of T tests kill all K killed mutants: NAME ..." over the kill matrix (minimal_cover).
std::string minimal_text(const Ran& ran);

}  // namespace kit
