// strength --add: the inputs found against survivors put into the test set as new tests, the way testset writes a
// set: each validated in a judge's canonical form, our program's answer beside it, index.txt saying which mutant
// each kills, and the folder changed in one step (a copy beside it, renamed over it), so that DIR holds its
// earlier tests or every new one, whenever the run ends.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "exit_status.h"
#include "problem.h"

namespace kit {

// Why dir may not take tests: it is no folder, or (without force) its index.txt was not written by testset.
// Nothing when it may. Checked before any work.
std::optional<std::string> cannot_add_to(const std::filesystem::path& dir, const std::string& shown, bool force);

struct NewTest {
    std::string input;
    std::string expected;  // the mutated solution's original answers: ours must agree for the test to be added
    std::string kills;     // the mutants it kills, "m017 file:51:22 '1' -> '0', m018 ..."
    std::string origin;    // how it was drawn
};

struct AddResult {
    std::vector<std::string> added;    // the new tests' names, in order
    std::vector<std::string> skipped;  // one line each: an input our program answers otherwise than the solution
    ExitStatus failure = ExitStatus::ok;
    std::string error;  // when failure is not ok: our program failing or refused input (3), a file not written (1)
};

// tests into dir (a folder that cannot_add_to passed), numbered after its highest numbered test, answered by
// ours (our program's path). Ends every run and removes its copy when a signal comes (see abandon_addition).
AddResult add_tests(const Problem& problem, const std::string& ours, const std::filesystem::path& dir,
                    const std::vector<NewTest>& tests);

// For a signal's farewell: the copy being made, if any, removed; true when dir had already been replaced.
bool abandon_addition();

}  // namespace kit
