// The linestrike descriptor: its record, generator, validator, brute force, shrinking moves and trace.
#include "problem.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "linestrike_brute.h"
#include "linestrike_gen.h"
#include "linestrike_shrink.h"
#include "linestrike_validate.h"
#include "examples_data.h"
#include "linestrike_explain.h"
#include "problem_of.h"

using kit::CaseMoves;
using kit::Explanation;
using kit::linestrike_explain;
using linestrike::LinestrikeCase;
using linestrike::MAX_CASES;
using linestrike::MAX_RECTS;
using linestrike::MAX_SHOTS;
using linestrike::LinestrikeRect;
using linestrike::LinestrikeShape;
using linestrike::MAX_RECTS;
using linestrike::MAX_SHOTS;
using linestrike::linestrike_brute;
using linestrike::linestrike_format;
using linestrike::linestrike_format_case;
using linestrike::linestrike_generate_input;
using linestrike::linestrike_item_count;
using linestrike::linestrike_kind_case;
using linestrike::linestrike_random_case;
using linestrike::linestrike_rewrite;
using linestrike::linestrike_scale;
using linestrike::linestrike_set_value;
using linestrike::linestrike_slot;
using linestrike::linestrike_slots;
using linestrike::linestrike_validate;
using linestrike::linestrike_without;

namespace {

// Supplies the static hooks from which ProblemOf builds the linestrike Problem, and keeps no state
// between calls. Parsed LinestrikeCase records come out of validate and are then measured, solved
// by brute force, explained or shrunk through the other hooks. The generating hooks turn a seed
// into text, either by kind for the tools or by shape and explicit sizes for the command line.
// Optional hooks that ProblemOf cannot find under the expected name are replaced by defaults
// without a compile error.
struct LinestrikeTraits {
    using Case = LinestrikeCase;
    static constexpr const char* name = "linestrike";
    static constexpr const char* example = linestrike_example;
    // Must also appear in kinds(): profile_input checks the kind against that list before it draws
    // anything.
    static constexpr const char* slow_kind = "miss";
    static constexpr const char* statement = linestrike_statement;
    static constexpr const char* uuid = "78a416cc-fc83-4784-8110-6f8d829c7520";
    // Random kinds, then kinds against slow solutions; every kind reaches the edges of its fields.
    static const std::vector<std::string>& kinds() {
        // "dense" is the default by being first. These are not the names gen_input takes: "miss",
        // "cover" and "crowd" exist only here, and "wide_x" only there.
        static const std::vector<std::string> all{"dense", "wide", "thin", "miss", "cover", "crowd"};
        return all;
    }
    // With cases null nothing is handed back but the first fault, if there is one; parse passes a
    // vector and builds its CaseInput from it.
    static std::optional<Fault> validate(std::string_view text, const std::string& file, std::vector<Case>* cases) {
        return linestrike_validate(text, file, cases);
    }
    static std::string generate(const std::string& kind, SizeClass size, uint64_t seed, uint64_t test) {
        return linestrike_generate_input(kind, size, seed, test);
    }
    // Lines at each axis's least and greatest coordinate and next to them, and rectangles ending there.
    static std::vector<std::string> edge_candidates(uint64_t seed) { return linestrike::linestrike_axis_end_inputs(seed, 3); }
    static size_t items(const Case& c) { return linestrike_item_count(c); }
    // One answer for each line, so a case without lines is valid here and gives 0, as startup_case
    // does.
    static size_t answer_lines(const Case& c) { return c.lines.size(); }
    // CaseInput::brute_answers joins the strings of successive cases with nothing between them, so
    // each has to carry its own line ends.
    static std::string brute(const Case& c) { return linestrike_brute(c); }
    // CaseInput::explain has already refused numbers it holds no case for; case_no is the 1-based
    // number in the whole input, not an index into the cases kept.
    static Explanation explain(const Case& c, size_t case_no, bool picture, const std::vector<std::string>* answers) {
        return linestrike_explain(c, case_no, picture, answers);
    }
    // The validate entry names the same validator as the hook above, so shrinking and parsing
    // share one set of rules. The entries must stay in the order CaseMoves declares them.
    static CaseMoves<Case> moves() {
        return {.items = linestrike_item_count,
                .without = linestrike_without,
                .rewrites = 3,
                .rewrite = linestrike_rewrite,
                .scale = linestrike_scale,
                .slots = linestrike_slots,
                .slot = linestrike_slot,
                .set_value = linestrike_set_value,
                .format_case = linestrike_format_case,
                .validate = linestrike_validate};
    }
    static std::string format(const std::vector<Case>& cases) { return linestrike_format(cases); }

    // profile: n + m doubling to the limits, half rectangles and half lines, one case a run.
    static ProfilePlan profile_plan() {
        ProfilePlan plan;
        plan.phases = {"n + m"};
        plan.size_unit = "rectangles + lines";
        // The cast makes the sum a size_t before adding. The label's split has to match the one in
        // profile_case, or the profile would name sizes it did not run.
        for (size_t s : doubling_to(static_cast<size_t>(MAX_RECTS) + MAX_SHOTS))
            plan.steps.push_back({s, 0, 1, s, "n = " + with_commas(s / 2) + ", m = " + with_commas(s - s / 2)});
        // Then as many cases as a judge's input may hold, as stress's and testset's max input of kind cover.
        add_many_cases_phase(plan, "the count of cases, n = m = 1", 2, MAX_CASES,
                             [](size_t c) { return "n = m = 1, " + with_commas(c) + " cases"; });
        return plan;
    }
    static Case profile_case(Rng& rng, const std::string& kind, const ProfileStep& step) {
        const auto n = static_cast<int32_t>(step.items_per_case);
        // An odd size gives the extra item to the lines: 7 becomes 3 rectangles and 4 lines. The
        // many-cases phase passes 2, which becomes the one of each that its label states.
        return linestrike_kind_case(rng, kind, n / 2, n - n / 2);
    }
    // A single rectangle and no lines, so the program has no answer to print for it.
    static Case startup_case() { return {0, {LinestrikeRect{0, 0, 1, 1, 1}}, {}}; }

    static constexpr const char* gen_usage = "SEED CASES N M dense|wide|wide_x|thin [SPREAD]";
    // SEED, CASES, N, M and the shape. args[4] is read below without a size check, so the caller
    // has to enforce this count.
    static constexpr size_t gen_least_args = 5;
    static std::optional<std::string> gen_input(const std::vector<std::string>& args, std::string& why) {
        Rng rng(std::strtoull(args[0].c_str(), nullptr, 10));
        const long cases = std::strtol(args[1].c_str(), nullptr, 10);
        const long n_arg = std::strtol(args[2].c_str(), nullptr, 10);
        const long m_arg = std::strtol(args[3].c_str(), nullptr, 10);
        // SPREAD is the sixth argument, index 5, and is 4 when left out.
        const long spread_arg = args.size() > 5 ? std::strtol(args[5].c_str(), nullptr, 10) : 4;
        // The checks run in order and the first failure gives the message. N and M may be 0, while
        // CASES may not.
        why = cases < 1 || cases > MAX_CASES         ? "CASES takes 1 to " + std::to_string(MAX_CASES)
              : n_arg < 0 || n_arg > MAX_RECTS       ? "N takes 0 to " + std::to_string(MAX_RECTS)
              : m_arg < 0 || m_arg > MAX_SHOTS       ? "M takes 0 to " + std::to_string(MAX_SHOTS)
              : spread_arg < 0 || spread_arg > INT32_MAX ? "SPREAD takes 0 to " + std::to_string(INT32_MAX)
                                                         : "";
        if (!why.empty()) return std::nullopt;
        const auto n = static_cast<int32_t>(n_arg);
        const auto m = static_cast<int32_t>(m_arg);
        // The shapes the command line accepts; a new one has to be added both here and in
        // gen_usage.
        static const std::pair<const char*, LinestrikeShape> shapes[] = {
            {"dense", LinestrikeShape::dense}, {"wide", LinestrikeShape::wide},
            {"wide_x", LinestrikeShape::wide_x}, {"thin", LinestrikeShape::thin}};
        // args[4] is a std::string, so == compares the characters and not the pointers.
        const auto shape = std::find_if(std::begin(shapes), std::end(shapes),
                                        [&](const auto& s) { return args[4] == s.first; });
        // why is empty at this point, so it must be set before returning none, or the caller would
        // have no reason to show.
        if (shape == std::end(shapes)) {
            why = "unknown shape " + args[4];
            return std::nullopt;
        }
        const auto spread = static_cast<int32_t>(spread_arg);
        // The count of cases comes first, and the loop below must append exactly that many.
        std::string out = std::to_string(cases) + "\n";
        for (long t = 0; t < cases; ++t)
            out += linestrike_format_case(linestrike_random_case(rng, n, m, shape->second, spread));
        return out;
    }
};

}  // namespace

// The local static is constructed once, at the first call, and the reference stays valid for the
// rest of the run.
const Problem& linestrike_problem() {
    static const ProblemOf<LinestrikeTraits> problem;
    return problem;
}
