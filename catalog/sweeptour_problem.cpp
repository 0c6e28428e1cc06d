// The sweeptour descriptor: its record, generator, validator, brute force, shrinking moves and trace.
#include "sweeptour_problem.h"

#include "sweeptour_brute.h"
#include "sweeptour_gen.h"
#include "sweeptour_shrink.h"
#include "sweeptour_validate.h"
#include "examples_data.h"
#include "sweeptour_explain.h"
#include "problem_of.h"

using sweeptour::SweeptourCase;
using sweeptour::sweeptour_brute;
using sweeptour::sweeptour_format_case;
using sweeptour::sweeptour_generate_input;
using sweeptour::sweeptour_item_count;
using sweeptour::sweeptour_rewrite;
using sweeptour::sweeptour_scale;
using sweeptour::sweeptour_set_value;
using sweeptour::sweeptour_slot;
using sweeptour::sweeptour_slots;
using sweeptour::sweeptour_validate;
using sweeptour::sweeptour_without;

namespace {

struct SweeptourTraits {
    using Case = SweeptourCase;
    static constexpr const char* name = "sweeptour";
    static constexpr const char* example = sweeptour_example;
    static constexpr const char* slow_kind = "middle";
    // Random kinds, then kinds against slow solutions; every kind reaches the edges of its fields.
    static const std::vector<std::string>& kinds() {
        static const std::vector<std::string> all{"zeros", "short", "cap", "wide", "middle"};
        return all;
    }
    static std::optional<Fault> validate(std::string_view text, const std::string& file, std::vector<Case>* cases) {
        return sweeptour_validate(text, file, cases);
    }
    static std::string generate(const std::string& kind, SizeClass size, uint64_t seed, uint64_t test) {
        return sweeptour_generate_input(kind, size, seed, test);
    }
    static size_t items(const Case& c) { return sweeptour_item_count(c); }
    static size_t answer_lines(const Case&) { return 1; }
    static std::string brute(const Case& c) { return std::to_string(sweeptour_brute(c.start, c.gaps)) + "\n"; }
    static Explanation explain(const Case& c, size_t case_no, bool picture, const std::vector<std::string>* answers) {
        return sweeptour_explain(c, case_no, picture, answers);
    }
    static CaseMoves<Case> moves() {
        return {sweeptour_item_count, sweeptour_without, 2, sweeptour_rewrite, sweeptour_scale, sweeptour_slots,
                sweeptour_slot, sweeptour_set_value, sweeptour_format_case, sweeptour_validate};
    }
};

}  // namespace

const Problem& sweeptour_problem() {
    static const ProblemOf<SweeptourTraits> problem;
    return problem;
}
