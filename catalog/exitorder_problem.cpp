// The exitorder descriptor: its record, generator, validator, brute force, shrinking moves and trace.
#include "exitorder_problem.h"

#include "exitorder_brute.h"
#include "exitorder_gen.h"
#include "exitorder_shrink.h"
#include "exitorder_validate.h"
#include "examples_data.h"
#include "exitorder_explain.h"
#include "problem_of.h"

using exitorder::ExitorderCase;
using exitorder::exitorder_brute;
using exitorder::exitorder_format_case;
using exitorder::exitorder_generate_input;
using exitorder::exitorder_item_count;
using exitorder::exitorder_rewrite;
using exitorder::exitorder_scale;
using exitorder::exitorder_set_value;
using exitorder::exitorder_slot;
using exitorder::exitorder_slots;
using exitorder::exitorder_validate;
using exitorder::exitorder_without;

namespace {

struct ExitorderTraits {
    using Case = ExitorderCase;
    static constexpr const char* name = "exitorder";
    static constexpr const char* example = exitorder_example;
    static constexpr const char* slow_kind = "crossing";
    // Random kinds, then kinds against slow solutions; every kind reaches the edges of its fields.
    static const std::vector<std::string>& kinds() {
        static const std::vector<std::string> all{"ties", "spread", "oneway", "ends", "crossing", "drain"};
        return all;
    }
    static std::optional<Fault> validate(std::string_view text, const std::string& file, std::vector<Case>* cases) {
        return exitorder_validate(text, file, cases);
    }
    static std::string generate(const std::string& kind, SizeClass size, uint64_t seed, uint64_t test) {
        return exitorder_generate_input(kind, size, seed, test);
    }
    static size_t items(const Case& c) { return exitorder_item_count(c); }
    static size_t answer_lines(const Case&) { return 1; }
    static std::string brute(const Case& c) {
        return std::to_string(exitorder_brute(c.length, c.k, c.positions, c.labels)) + "\n";
    }
    static Explanation explain(const Case& c, size_t case_no, bool picture, const std::vector<std::string>* answers) {
        return exitorder_explain(c, case_no, picture, answers);
    }
    static CaseMoves<Case> moves() {
        return {exitorder_item_count, exitorder_without, 2, exitorder_rewrite, exitorder_scale, exitorder_slots,
                exitorder_slot, exitorder_set_value, exitorder_format_case, exitorder_validate};
    }
};

}  // namespace

const Problem& exitorder_problem() {
    static const ProblemOf<ExitorderTraits> problem;
    return problem;
}
