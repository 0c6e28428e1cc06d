// The mutants of one solution and what became of each: built, run over a set of probes (tests or candidate
// inputs), killed by which. The one engine behind strength and testset's strong set; it prints nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "build.h"
#include "sites.h"

namespace kit {

enum class Status { pending, killed, survived, equivalent, unbuilt };

struct Mutant {
    Site site;
    Built built;
    Status status = Status::pending;
    std::string killer;         // the first killing probe's name, or the mutant of the same binary
    std::vector<uint8_t> kills;  // by probe: 1 when it killed this mutant; only the probes that were run are 1
    // Not 0: the mutant has no binary of its own but runs as the schema's (built) with this number set.
    unsigned schema_switch = 0;
};

// The name of the variable a schema binary reads its mutant's number from (none or 0: the original).
inline constexpr const char* schema_variable = "STRENGTH_MUTANT";

// The command that runs m: its binary, or the schema's with the mutant's number in the environment (through env,
// which execs it: the process the runner contains is the one that runs).
std::vector<std::string> mutant_command(const Mutant& m);

// One input a mutant runs on: a file, or text in memory; expected is what a right answer is.
struct Probe {
    std::string name;
    std::string input_file;  // when not empty, the input is this file
    std::string input;
    std::string expected;
};

// The solution being mutated: its file name as the compiler sees it, its text, its plain build.
struct Subject {
    std::string file;
    std::string text;
    Built original;
};

// "m001" for index 0.
std::string mutant_name(size_t index);

// Runs work(i) for i in [0, n) on jobs threads; stops taking work once a signal asks the tool to stop, and then
// waits for the signal watcher to end the tool.
void in_parallel(size_t n, size_t jobs, const std::function<void(size_t)>& work);

// A probe the original fails, and its verdict: a subject that fails its own set cannot measure it.
struct ProbeFailure {
    std::string probe;
    std::string verdict;  // "wrong answer, ..." as a verdict reads
};

// The original's answers to input; nothing where it did not answer (and then why, in *why when given). Such an
// input cannot judge a mutant. Cost: one run of the original.
std::optional<std::string> original_answers(const Subject& subject, const std::string& input, std::string* why = nullptr);

// Each probe's expected answer where it has none (expected empty): the original's answer. Nothing on success,
// else the first failing probe found. Cost: one run of the original per probe, jobs at a time.
std::optional<ProbeFailure> fill_expected(const Subject& subject, std::vector<Probe>& probes, size_t jobs);

// One mutant per site, each built (jobs at a time, through the build cache); a mutant that does not build is
// unbuilt, one whose binary is the original's or an earlier mutant's is equivalent (killer names that mutant).
std::vector<Mutant> build_mutants(const Subject& subject, const std::vector<Site>& sites, size_t jobs);

// Marks each built mutant whose binary is the original's, or an earlier mutant's, equivalent (killer: the
// earlier one's name; no kills) and each unbuilt one unbuilt; the others keep their status (a schema mutant has
// no bytes of its own: it is left as it is). places[i] is
// mutant i's place in the whole run, for its name (empty: i). Cost: O(mutants log mutants).
void mark_equivalents(std::vector<Mutant>& mutants, uint64_t original, const std::vector<size_t>& places);

// Runs each pending mutant over probes (jobs mutants at a time) and marks it killed (a wrong answer, a crash or a
// time-out: any verdict but ok) or survived. every_probe: run every probe, for the kill matrix; else stop at the
// first kill. A mutant's status, killer and kills are set under lock, and done(i) is called under it then.
// A schema mutant that survives, or that a time-out kills (the schema binary is slower than its own would be),
// keeps its killer and kills but stays pending, and done is not called: settle_schema_mutants settles it.
void run_mutants(std::vector<Mutant>& mutants, const std::vector<Probe>& probes, size_t jobs, bool every_probe,
                 std::mutex& lock, const std::function<void(size_t)>& done);

// A smallest set of probes (greedy set cover, ties to the earlier probe) that kills every mutant any probe kills
// in the matrix (each mutant's kills); indexes in probe order. Cost: O(probes * mutants * chosen).
std::vector<size_t> minimal_cover(const std::vector<Mutant>& mutants, size_t probes);

}  // namespace kit
