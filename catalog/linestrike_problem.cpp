// The linestrike descriptor: its record, generator, validator, brute force, shrinking moves and trace.
#include "linestrike_problem.h"

#include "linestrike_brute.h"
#include "linestrike_gen.h"
#include "linestrike_shrink.h"
#include "linestrike_validate.h"
#include "examples_data.h"
#include "linestrike_explain.h"
#include "problem_of.h"

using linestrike::LinestrikeCase;
using linestrike::linestrike_brute;
using linestrike::linestrike_format_case;
using linestrike::linestrike_generate_input;
using linestrike::linestrike_item_count;
using linestrike::linestrike_rewrite;
using linestrike::linestrike_scale;
using linestrike::linestrike_set_value;
using linestrike::linestrike_slot;
using linestrike::linestrike_slots;
using linestrike::linestrike_validate;
using linestrike::linestrike_without;

namespace {

struct LinestrikeTraits {
    using Case = LinestrikeCase;
    static constexpr const char* name = "linestrike";
    static constexpr const char* example = linestrike_example;
    static constexpr const char* slow_kind = "miss";
    // Random kinds, then kinds against slow solutions; every kind reaches the edges of its fields.
    static const std::vector<std::string>& kinds() {
        static const std::vector<std::string> all{"dense", "wide", "thin", "miss", "cover", "crowd"};
        return all;
    }
    static std::optional<Fault> validate(std::string_view text, const std::string& file, std::vector<Case>* cases) {
        return linestrike_validate(text, file, cases);
    }
    static std::string generate(const std::string& kind, SizeClass size, uint64_t seed, uint64_t test) {
        return linestrike_generate_input(kind, size, seed, test);
    }
    static size_t items(const Case& c) { return linestrike_item_count(c); }
    static size_t answer_lines(const Case& c) { return c.lines.size(); }
    static std::string brute(const Case& c) { return linestrike_brute(c); }
    static Explanation explain(const Case& c, size_t case_no, bool picture, const std::vector<std::string>* answers) {
        return linestrike_explain(c, case_no, picture, answers);
    }
    static CaseMoves<Case> moves() {
        return {linestrike_item_count, linestrike_without, 3, linestrike_rewrite, linestrike_scale, linestrike_slots,
                linestrike_slot, linestrike_set_value, linestrike_format_case, linestrike_validate};
    }
};

}  // namespace

const Problem& linestrike_problem() {
    static const ProblemOf<LinestrikeTraits> problem;
    return problem;
}
