// One problem as the kit's tools see it: its name, its generator, its validator, and what a valid input of it
// can give (brute-force answers, size, shrinking, traces and pictures). Tools choose a problem by name here
// and only here: find_problem and all_problems.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fault.h"
#include "profile_plan.h"
#include "size_class.h"

namespace kit {
struct Explanation;
struct ShrinkGoal;
struct ShrinkReport;
}  // namespace kit
class TokenReader;

struct InputSize {
    size_t cases = 0;
    size_t items = 0;  // what the problem counts as the size of a case (its descriptor's items())
};

// A valid input, parsed: only Problem::parse makes one, so nothing below runs on an input that was refused.
class ParsedInput {
public:
    virtual ~ParsedInput() = default;
    virtual InputSize size() const = 0;
    // Answer lines of each case, in order.
    virtual std::vector<size_t> answer_lines() const = 0;
    // The brute force's answers, one per line: meant for small cases (each problem's brute force states its cost
    // and the sizes it takes).
    virtual std::string brute_answers() const = 0;
    // Case case_no (1-based) explained by a trace and, when asked, a picture; refused (status 1, error set) when
    // there is no such case or the case is above what traces and pictures take. answers: what a solution wrote
    // for this case, noted beside ours.
    virtual kit::Explanation explain(size_t case_no, bool picture, const std::vector<std::string>* answers) const = 0;
    // An input of case case_no (0-based, below size().cases) alone.
    virtual std::string case_alone(size_t case_no) const = 0;
    // A smaller valid input on which goal.still_fails holds, from this one, within goal.seconds (see shrink.h).
    virtual kit::ShrinkReport shrink(const kit::ShrinkGoal& goal) const = 0;
};

class Problem {
public:
    virtual ~Problem() = default;
    virtual const std::string& name() const = 0;
    // Generator kinds; the first is the default.
    virtual const std::vector<std::string>& kinds() const = 0;
    // The kind made against slow solutions that profile runs by default: where a natural quadratic solution
    // does the most work.
    virtual const std::string& slow_kind() const = 0;
    // The bundled example, examples/NAME.in.
    virtual std::string_view example() const = 0;
    // The statement a judge's package carries, problems/NAME_statement.md: Markdown, its first line "# TITLE";
    // empty for a problem of which no package is made.
    virtual std::string_view statement() const = 0;
    // The problem's UUID in a judge's package: the same on every run and across renames; empty as above.
    virtual std::string_view uuid() const = 0;
    // None when text is a well-formed input within the program's limits and the problem's preconditions, else
    // the first fault, named as in `file`. Linear in the text's length; keeps no cases.
    [[nodiscard]] virtual std::optional<Fault> validate(std::string_view text, const std::string& file) const = 0;
    // The parsed input, or (input null) the first fault.
    struct Parsed {
        std::unique_ptr<ParsedInput> input;
        std::optional<Fault> fault;
    };
    [[nodiscard]] virtual Parsed parse(std::string_view text, const std::string& file) const = 0;
    // As validate, reading `in` (a file read in blocks, or a text) as it goes: it stops at the first fault, and
    // holds a token and what one case's checks need, never the input. strict: also the canonical layout of a
    // judge's files (validate_field.h). When in.read_errno() is set afterwards, the fault is not to be believed.
    [[nodiscard]] virtual std::optional<Fault> validate_stream(TokenReader& in, const std::string& file,
                                                               bool strict) const = 0;
    // As parse, reading `in` as it goes and keeping case keep_case (1-based) alone, so that memory is bounded
    // by that case. The parsed input's size, answers and shrinking see that case alone; explain takes it by its
    // number and refuses any other as parse's would (naming the input's real count of cases).
    [[nodiscard]] virtual Parsed parse_case(TokenReader& in, const std::string& file, size_t keep_case) const = 0;
    // Test `test` of a run with `seed`: the same input for the same arguments with any compiler. kind must be
    // one of kinds().
    // Throws std::invalid_argument for a kind that is not one of kinds().
    virtual std::string generate(const std::string& kind, SizeClass size, uint64_t seed, uint64_t test) const = 0;
    // Inputs a careful setter includes that the draws rarely make (the same for the same seed), for testset's
    // candidates; none for most problems. Small: each costs a run per mutant.
    virtual std::vector<std::string> edge_candidates(uint64_t seed) const = 0;

    // What profile times the program on (profile_plan.h): the plan's steps, an input of exactly a step's size of
    // that kind (the same text for the same arguments on every machine; an unknown kind throws as generate
    // does), and the smallest input (one case of one item) to time the program's start-up on.
    virtual ProfilePlan profile_plan() const = 0;
    virtual std::string profile_input(const std::string& kind, const ProfileStep& step, uint64_t seed) const = 0;
    virtual std::string startup_input() const = 0;

    // The command-line generator (gen PROGRAM ARGS, or gen_PROGRAM ARGS): the usage of ARGS ("SEED CASES N
    // [LENGTH]"), how many ARGS it needs at least, and the input they give; for ARGS it refuses, none and why.
    virtual const char* gen_usage() const = 0;
    virtual size_t gen_least_args() const = 0;
    virtual std::optional<std::string> gen_input(const std::vector<std::string>& args, std::string& why) const = 0;
};

// The problem of that name, or null.
const Problem* find_problem(std::string_view name);
const std::vector<const Problem*>& all_problems();
// Every problem's name: "a, b or c"
std::string problem_names();
// The one line every tool gives for a name that is no problem's.
std::string unknown_problem(std::string_view name);
