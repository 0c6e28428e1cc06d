// strength --merge: the results files of a run's shards read back into the mutants of the whole run, as an
// unsharded run would have left them; results of another source, test folder or compiler, and missing or
// overlapping shards, refused.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "mutants.h"
#include "results.h"
#include "search.h"

namespace kit {

// What the merged run must be: the program, the source and tests digests (mark's original and shard are not
// looked at), the source's name, its sites, the tests' names in order and the folder's name for messages.
struct MergeWant {
    RunMark mark;
    std::string file;
    std::string dir;
    const std::vector<Site>& sites;
    const std::vector<std::string>& tests;
    bool matrix = false;  // every mutant that ran must have its kills row
};

// The mutants of the whole run in order, each with its status, killer and kills (equivalents found again across
// the shards, by their binaries' digests; a schema mutant has none of its own), original set to the unmutated
// binary's digest and schema to the schema's (0: none; shards with another, or none, refused); or nothing and why
// (one line: "FILE:LINE: ..." where a line is at fault). searches: by mutant, what its search came to (with
// the found input), and budget what each search had (none when none ran; draws 0 from an older run's files,
// budgeted in seconds alone). Cost: one read of each file.
std::optional<std::vector<Mutant>> merge_results(const std::vector<std::string>& files, const MergeWant& want,
                                                 uint64_t& original, uint64_t& schema, std::vector<Search>& searches,
                                                 std::optional<SearchBudget>& budget, std::string& why);

}  // namespace kit
