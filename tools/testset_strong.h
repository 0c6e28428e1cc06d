// testset's default set, chosen by our program's mutants: the example, the max test of every kind, and a
// smallest subset of many small and medium candidates that kills every mutant the candidates kill.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exit_status.h"
#include "problem.h"

struct StrongTest {
    std::string input;
    std::string origin;  // index.txt's words: where the input comes from and which mutants it kills
};

struct StrongFailure {
    ExitStatus status;
    std::string message;
};

// The most tests strong_set keeps for problem: the width of the set's names follows from it.
size_t strong_set_bound(const Problem& problem);

struct StrongSet {
    std::vector<StrongTest> tests;  // in the order they are written
    std::string summary;            // a line for index.txt: the mutants and what became of them
};

// The set for seed. The same tests for the same arguments on every machine: a
// kill is a wrong answer or a crash; a mutant that runs out of time (or memory, or output) on some candidate
// is left out of the choice, since whether it does is timing. Cost: a build of each mutant of our source
// (cached, jobs at a time) and a run of each over every candidate; the max tests are not run over mutants.
StrongSet strong_set(const Problem& problem, uint64_t seed, size_t jobs, std::optional<StrongFailure>& failure);
