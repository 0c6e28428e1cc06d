// The exitorder descriptor: its record, generator, validator, brute force, shrinking moves and trace.
#include "problem.h"

#include <cstdint>
#include <cstdlib>

#include "exitorder_brute.h"
#include "exitorder_gen.h"
#include "exitorder_shrink.h"
#include "exitorder_validate.h"
#include "examples_data.h"
#include "exitorder_explain.h"
#include "problem_of.h"

using exitorder::ExitorderCase;
using exitorder::MAX_CASES;
using exitorder::MAX_ITEMS;
using exitorder::exitorder_brute;
using exitorder::exitorder_format;
using exitorder::exitorder_format_case;
using exitorder::exitorder_generate_input;
using exitorder::exitorder_item_count;
using exitorder::exitorder_kind_case;
using exitorder::exitorder_random_case;
using exitorder::exitorder_rewrite;
using exitorder::exitorder_scale;
using exitorder::exitorder_set_value;
using exitorder::exitorder_slot;
using exitorder::exitorder_slots;
using exitorder::exitorder_validate;
using exitorder::exitorder_without;
using kit::CaseMoves;
using kit::Explanation;
using kit::exitorder_explain;

namespace {

// Supplies the static hooks from which ProblemOf builds the exitorder Problem; the struct holds no
// state of its own. Text goes through validate into ExitorderCase records, and CaseInput then
// hands those records one by one to items, answer_lines, brute and explain, or all together with
// moves() to the shrinker. Generation runs the other way, from a seed to input text. ProblemOf
// finds the hooks by name at compile time, so their names and signatures are part of the contract.
struct ExitorderTraits {
    using Case = ExitorderCase;
    static constexpr const char* name = "exitorder";
    static constexpr const char* example = exitorder_example;
    // Has to be one of kinds(), since profile_input throws on any other. ProblemOf treats this
    // member as optional: if it is renamed, the code still compiles and the first kind, "ties",
    // takes its place.
    static constexpr const char* slow_kind = "crossing";
    // Also optional to ProblemOf, like uuid: without the member the problem reports an empty
    // statement, which means that no package is made of it.
    static constexpr const char* statement = exitorder_statement;
    static constexpr const char* uuid = "b29b67f2-fa49-44d0-beaf-33b2ad4cc6ac";
    // Random kinds, then kinds against slow solutions; every kind reaches the edges of its fields.
    static const std::vector<std::string>& kinds() {
        // The order matters, because the first entry is the default kind. The vector is static
        // because callers get a reference to it.
        static const std::vector<std::string> all{"ties", "spread", "oneway", "ends", "crossing", "drain"};
        return all;
    }
    // cases is null when ProblemOf::validate only wants the verdict; parse passes a vector to be
    // filled.
    static std::optional<Fault> validate(std::string_view text, const std::string& file, std::vector<Case>* cases) {
        return exitorder_validate(text, file, cases);
    }
    static std::string generate(const std::string& kind, SizeClass size, uint64_t seed, uint64_t test) {
        return exitorder_generate_input(kind, size, seed, test);
    }
    static size_t items(const Case& c) { return exitorder_item_count(c); }
    // Must agree with brute below, which writes one number and one line end for each case.
    static size_t answer_lines(const Case&) { return 1; }
    static std::string brute(const Case& c) {
        return std::to_string(exitorder_brute(c.length, c.k, c.positions, c.labels)) + "\n";
    }
    static Explanation explain(const Case& c, size_t case_no, bool picture, const std::vector<std::string>* answers) {
        return exitorder_explain(c, case_no, picture, answers);
    }
    // Designated initializers have to follow the order in which CaseMoves declares its members, so
    // a new entry goes in at its declared place.
    static CaseMoves<Case> moves() {
        return {.items = exitorder_item_count,
                .without = exitorder_without,
                .rewrites = 2,
                .rewrite = exitorder_rewrite,
                .scale = exitorder_scale,
                .slots = exitorder_slots,
                .slot = exitorder_slot,
                .set_value = exitorder_set_value,
                .format_case = exitorder_format_case,
                .validate = exitorder_validate};
    }
    static std::string format(const std::vector<Case>& cases) { return exitorder_format(cases); }

    // profile: N doubling to the limit, one case a run.
    static ProfilePlan profile_plan() {
        ProfilePlan plan;
        plan.phases = {"N"};
        plan.size_unit = "items";
        for (size_t n : doubling_to(MAX_ITEMS)) plan.steps.push_back({n, 0, 1, n, "N = " + with_commas(n)});
        // Then as many cases as a judge's input may hold, as stress's and testset's max input of kind oneway.
        add_many_cases_phase(plan, "the count of cases, N = 2", 2, MAX_CASES,
                             [](size_t c) { return "N = 2, " + with_commas(c) + " cases"; });
        return plan;
    }
    // ProblemOf::profile_input has already checked kind, and calls this step.cases times with the
    // same rng, so each case continues the draws of the one before.
    static Case profile_case(Rng& rng, const std::string& kind, const ProfileStep& step) {
        return exitorder_kind_case(rng, kind, static_cast<int32_t>(step.items_per_case));
    }
    // One item at position 0 with label 1, in a case whose length and k are both 1.
    static Case startup_case() { return {1, 1, {0}, {1}}; }

    static constexpr const char* gen_usage = "SEED CASES N [LENGTH] [LABEL_RANGE]";
    // Counts SEED, CASES and N. gen_input reads args[0] to args[2] without looking at the size, so
    // the caller must have checked this minimum first.
    static constexpr size_t gen_least_args = 3;
    static std::optional<std::string> gen_input(const std::vector<std::string>& args, std::string& why) {
        Rng rng(std::strtoull(args[0].c_str(), nullptr, 10));
        // strtol gives 0 for text that is no number, which the lower bound of 1 on CASES and N
        // then refuses.
        const long cases = std::strtol(args[1].c_str(), nullptr, 10);
        const long n_arg = std::strtol(args[2].c_str(), nullptr, 10);
        const long length_arg = args.size() > 3 ? std::strtol(args[3].c_str(), nullptr, 10) : 1000000000L;
        const long labels_arg = args.size() > 4 ? std::strtol(args[4].c_str(), nullptr, 10) : 1000000000L;
        // The draw needs room for N distinct positions and a label other than 0: it would loop forever without.
        why = cases < 1 || cases > MAX_CASES           ? "CASES takes 1 to " + std::to_string(MAX_CASES)
              : n_arg < 1 || n_arg > MAX_ITEMS         ? "N takes 1 to " + std::to_string(MAX_ITEMS)
              : length_arg < n_arg - 1 || length_arg > INT32_MAX ? "LENGTH takes N - 1 to " + std::to_string(INT32_MAX)
              : labels_arg < 1 || labels_arg > INT32_MAX ? "LABEL_RANGE takes 1 to " + std::to_string(INT32_MAX)
                                                         : "";
        // The first failing check sets the message, and passing them all clears whatever why held
        // before. With N = 5, LENGTH 3 is refused (3 < 4), while LENGTH 4 just fits, as positions
        // 0 to 4 are five places.
        if (!why.empty()) return std::nullopt;
        // The narrowing comes after the checks because LENGTH and LABEL_RANGE are only then known
        // to be within INT32_MAX.
        const auto n = static_cast<int32_t>(n_arg);
        const auto length = static_cast<int32_t>(length_arg);
        const auto labels = static_cast<int32_t>(labels_arg);
        std::string out = std::to_string(cases) + "\n";
        // One rng runs through all the cases, so each differs from the last, yet the same
        // arguments give the same input again.
        for (long t = 0; t < cases; ++t) out += exitorder_format_case(exitorder_random_case(rng, n, length, labels, false));
        return out;
    }
};

}  // namespace

// Built on the first call and kept until the program ends, so every caller gets the same object
// and may keep its address.
const Problem& exitorder_problem() {
    static const ProblemOf<ExitorderTraits> problem;
    return problem;
}
