// The sweeptour descriptor: its record, generator, validator, brute force, shrinking moves and trace.
#include "problem.h"

#include <algorithm>
#include <cstdlib>

#include "sweeptour_brute.h"
#include "sweeptour_gen.h"
#include "sweeptour_shrink.h"
#include "sweeptour_validate.h"
#include "examples_data.h"
#include "sweeptour_explain.h"
#include "problem_of.h"

using kit::CaseMoves;
using kit::Explanation;
using kit::sweeptour_explain;
using sweeptour::MAX_CASES;
using sweeptour::MAX_POINTS;
using sweeptour::SweeptourCase;
using sweeptour::sweeptour_brute;
using sweeptour::sweeptour_format;
using sweeptour::sweeptour_format_case;
using sweeptour::sweeptour_generate_input;
using sweeptour::sweeptour_item_count;
using sweeptour::sweeptour_kind_case;
using sweeptour::sweeptour_random_case;
using sweeptour::sweeptour_rewrite;
using sweeptour::sweeptour_scale;
using sweeptour::sweeptour_set_value;
using sweeptour::sweeptour_slot;
using sweeptour::sweeptour_slots;
using sweeptour::sweeptour_validate;
using sweeptour::sweeptour_without;

namespace {

// ProblemOf builds the whole descriptor from these static members, so no object of this type is
// made here. Most members only forward to the sweeptour functions; the profile plan and the
// argument parsing in gen_input are worked out in place.
struct SweeptourTraits {
    using Case = SweeptourCase;
    static constexpr const char* name = "sweeptour";
    static constexpr const char* example = sweeptour_example;
    // Also an entry of kinds(), so renaming that kind means changing both places.
    static constexpr const char* slow_kind = "middle";
    static constexpr const char* statement = sweeptour_statement;
    static constexpr const char* uuid = "39bfdb77-1e0a-48a9-95d1-075ad0b855b0";
    // Random kinds, then kinds against slow solutions; every kind reaches the edges of its fields.
    static const std::vector<std::string>& kinds() {
        static const std::vector<std::string> all{"zeros", "short", "cap", "wide", "middle"};
        return all;
    }
    // An empty result means the text was accepted; otherwise the Fault says what was wrong.
    static std::optional<Fault> validate(std::string_view text, const std::string& file, std::vector<Case>* cases) {
        return sweeptour_validate(text, file, cases);
    }
    static std::string generate(const std::string& kind, SizeClass size, uint64_t seed, uint64_t test) {
        return sweeptour_generate_input(kind, size, seed, test);
    }
    static size_t items(const Case& c) { return sweeptour_item_count(c); }
    // Must agree with brute, which ends its single number with one newline.
    static size_t answer_lines(const Case&) { return 1; }
    static std::string brute(const Case& c) { return std::to_string(sweeptour_brute(c.start, c.gaps)) + "\n"; }
    static Explanation explain(const Case& c, size_t case_no, bool picture, const std::vector<std::string>* answers) {
        return sweeptour_explain(c, case_no, picture, answers);
    }
    static CaseMoves<Case> moves() {
        // Designated initialisers have to follow the order in which CaseMoves declares its fields,
        // so a new move goes in at its declared place.
        return {.items = sweeptour_item_count,
                .without = sweeptour_without,
                .rewrites = 2,
                .rewrite = sweeptour_rewrite,
                .scale = sweeptour_scale,
                .slots = sweeptour_slots,
                .slot = sweeptour_slot,
                .set_value = sweeptour_set_value,
                .format_case = sweeptour_format_case,
                .validate = sweeptour_validate};
    }
    static std::string format(const std::vector<Case>& cases) { return sweeptour_format(cases); }

    // profile: a case holds at most MAX_POINTS points, so a run of one case is over before it can be timed: a
    // run holds CASES cases while n grows (as many as stress's largest inputs), then the count of cases grows.
    static constexpr size_t CASES = 1000;
    // 16,000 cases. A power of two times CASES, so the doubling in the second phase lands exactly
    // on it.
    static constexpr size_t MOST_CASES = 16 * CASES;
    static ProfilePlan profile_plan() {
        ProfilePlan plan;
        // The second number in each step below is an index into this list: 0 while n grows, 1
        // while the count of cases grows.
        plan.phases = {"n, " + with_commas(CASES) + " cases a run", "the count of cases, n = " + std::to_string(MAX_POINTS)};
        plan.size_unit = "points";
        // Doubles n but clamps it, so the last step is exactly MAX_POINTS even when that is no
        // power of two: a limit of 50 would give 2, 4, 8, 16, 32, 50. The clamp keeps n from ever
        // passing the limit, so the loop has to end by the break in its body.
        for (size_t n = 2;; n = std::min<size_t>(2 * n, MAX_POINTS)) {
            // The first number is the run's total of points: n = 2 gives 2,000 points over 1,000
            // cases.
            plan.steps.push_back({n * CASES, 0, CASES, n, "n = " + std::to_string(n) + ", " + with_commas(CASES) + " cases"});
            if (n == MAX_POINTS) break;
        }
        // Starts at twice CASES because the first phase already ended with CASES cases of
        // MAX_POINTS points. The steps are 2,000, 4,000, 8,000 and 16,000 cases.
        for (size_t c = 2 * CASES; c <= MOST_CASES; c *= 2)
            plan.steps.push_back({c * MAX_POINTS, 1, c, MAX_POINTS,
                                  "n = " + std::to_string(MAX_POINTS) + ", " + with_commas(c) + " cases"});
        // Then as many cases as a judge's input may hold, each of 20 points, as stress's and testset's max input of
        // kind short holds.
        static_assert(MOST_CASES * MAX_POINTS <= sweeptour::MAX_TOTAL_POINTS, "the cases' points within their bound");
        // The 20 appears in the phase title, the argument and the step label; all three must
        // change together.
        add_many_cases_phase(plan, "the count of cases, n = 20", 20, MAX_CASES,
                             [](size_t c) { return "n = 20, " + with_commas(c) + " cases"; });
        return plan;
    }
    static Case profile_case(Rng& rng, const std::string& kind, const ProfileStep& step) {
        return sweeptour_kind_case(rng, kind, static_cast<int32_t>(step.items_per_case));
    }
    static Case startup_case() { return {}; }

    static constexpr const char* gen_usage = "SEED CASES N [MAX_GAP]";
    static constexpr size_t gen_least_args = 3;
    // Reads args[0] to args[2] unchecked, so the caller must have made sure of gen_least_args
    // arguments. On refusal it returns nullopt with the reason in why; on success why is left
    // empty.
    static std::optional<std::string> gen_input(const std::vector<std::string>& args, std::string& why) {
        Rng rng(std::strtoull(args[0].c_str(), nullptr, 10));
        // Text without a leading number parses as 0 and an oversized number saturates, so for
        // CASES and N both fall to the range checks below.
        const long cases = std::strtol(args[1].c_str(), nullptr, 10);
        const long n_arg = std::strtol(args[2].c_str(), nullptr, 10);
        const int64_t max_gap = args.size() > 3 ? std::strtoll(args[3].c_str(), nullptr, 10) : 1000000000;
        // The first failing check wins, in argument order: CASES of 0 with a negative MAX_GAP
        // reports only CASES.
        why = cases < 1 || cases > MAX_CASES     ? "CASES takes 1 to " + std::to_string(MAX_CASES)
              : n_arg < 1 || n_arg > MAX_POINTS  ? "N takes 1 to " + std::to_string(MAX_POINTS)
              : max_gap < 0                      ? "MAX_GAP takes 0 or more"
                                                 : "";
        if (!why.empty()) return std::nullopt;
        // Narrowed only after the range check, so the value is known to fit.
        const auto n = static_cast<int32_t>(n_arg);
        std::string out = std::to_string(cases) + "\n";
        for (long t = 0; t < cases; ++t) out += sweeptour_format_case(sweeptour_random_case(rng, n, max_gap, false));
        return out;
    }
};

}  // namespace

const Problem& sweeptour_problem() {
    // Built on the first call, so it does not depend on the order in which other files' globals
    // are initialised. Later calls return the same object, and its address stays valid for the
    // registry's pointers.
    static const ProblemOf<SweeptourTraits> problem;
    return problem;
}
