// The addup descriptor, all in one file: the least a problem needs (docs/design.md, "Adding a problem").
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "addup_limits.h"
#include "examples_data.h"
#include "explanation.h"
#include "problem_of.h"
#include "rng.h"

using kit::CaseMoves;
using kit::Explanation;
using kit::solution_note;

namespace {

// The defaulted comparison looks at the numbers in order, so two cases with the same numbers in a
// different order are unequal.
struct AddupCase {
    std::vector<int64_t> values;
    bool operator==(const AddupCase&) const = default;
};

// Spaces go between the numbers and the newline after the last, so {3, -1} becomes `2`, then `3
// -1`. This is the layout read_case accepts, so the two must change together.
std::string format_case(const AddupCase& c) {
    std::string s = std::to_string(c.values.size()) + "\n";
    for (size_t i = 0; i < c.values.size(); ++i) s += std::to_string(c.values[i]) + (i + 1 < c.values.size() ? " " : "\n");
    return s;
}

std::string format(const std::vector<AddupCase>& cases) {
    std::string s = std::to_string(cases.size()) + "\n";
    for (const AddupCase& c : cases) s += format_case(c);
    return s;
}

// One case: `N` on a line, then N numbers on one line; kept in *keep when keep is not null.
std::optional<Fault> read_case(FieldReader& r, AddupCase* keep) {
    int32_t n = 0;
    // N is at least 1, so a case read here always has a number.
    if (auto fault = read_int_in(r, n, 1, ADDUP_MAX_ITEMS, Sep::line, "the case header N", "N")) return fault;
    for (int32_t i = 1; i <= n; ++i) {
        const Part part{"number", i, n};
        int32_t v = 0;
        // The separator is part of the check: a space after each number but the last, which must
        // end its line.
        if (auto fault = read_int_in(r, v, -ADDUP_MAX_VALUE, ADDUP_MAX_VALUE, i < n ? Sep::space : Sep::line, part,
                                     part.field()))
            return fault;
        if (keep) keep->values.push_back(v);
    }
    return std::nullopt;
}

}  // namespace

// Found by the descriptor template through its Case.
std::optional<Fault> validate_cases(TokenReader& in, const std::string& file, bool strict, KeptCases<AddupCase>* kept) {
    return read_cases(in, file, strict, kept, ADDUP_MAX_CASES, read_case);
}

namespace {

std::optional<Fault> validate(std::string_view text, const std::string& file, std::vector<AddupCase>* cases) {
    return read_text_cases(text, file, cases, read_case);
}

AddupCase kind_case(Rng& rng, const std::string& kind, int32_t n) {
    AddupCase c;
    // The lower bound of "positive" is 0, so zeros can turn up in that kind too.
    const int32_t least = kind == "positive" ? 0 : -ADDUP_MAX_VALUE;
    for (int32_t i = 0; i < n; ++i) c.values.push_back(draw_int(rng, least, ADDUP_MAX_VALUE));
    return c;
}

// A full case can reach 4000 * 1000000 = 4000000000 in size, more than 32 bits hold with a sign,
// hence the 64-bit total.
int64_t sum(const AddupCase& c) {
    int64_t s = 0;
    for (int64_t v : c.values) s += v;
    return s;
}

// Shrinking: numbers go (one stays), each toward 0; the one rewrite sets every number to its sign.
bool without(const AddupCase& c, size_t from, size_t count, AddupCase& out) {
    // Refusing to remove everything keeps N at 1 or more. From {5, 6, 7, 8}, from = 1 and count =
    // 2 leave {5, 8}. The caller keeps from + count within the case.
    if (count >= c.values.size()) return false;
    // assign drops whatever out held before; out must be another object than c, since the ranges
    // point into c.
    out.values.assign(c.values.begin(), c.values.begin() + static_cast<std::ptrdiff_t>(from));
    out.values.insert(out.values.end(), c.values.begin() + static_cast<std::ptrdiff_t>(from + count), c.values.end());
    return true;
}
// {7, 0, -3} becomes {1, 0, -1}.
bool rewrite(AddupCase& c, size_t) {
    for (int64_t& v : c.values) v = v > 0 ? 1 : v < 0 ? -1 : 0;
    return true;
}
// Multiplies every number by 2^shift, or refuses. All numbers are checked before the first is
// changed, so a refusal leaves the case as it was. With shift 3 the bound is 1000000 >> 3 =
// 125000: 125000 becomes 1000000, 125001 is refused. At shift 20 the bound is 0 and only zeros
// pass; testing for larger shifts first keeps the shift within the width of int.
bool scale(AddupCase& c, unsigned shift) {
    for (int64_t v : c.values)
        if (shift > 20 || std::abs(v) > (ADDUP_MAX_VALUE >> shift)) return false;
    for (int64_t& v : c.values) v *= int64_t{1} << shift;
    return true;
}
size_t items(const AddupCase& c) { return c.values.size(); }
ValueSlot slot(const AddupCase& c, size_t i) { return {c.values[i], 0}; }
// A value out of range is refused with the case unchanged; i must be a valid index.
bool set_value(AddupCase& c, size_t i, int64_t v) {
    if (v < -ADDUP_MAX_VALUE || v > ADDUP_MAX_VALUE) return false;
    c.values[i] = v;
    return true;
}

struct AddupTraits {
    using Case = AddupCase;
    static constexpr const char* name = "addup";
    static constexpr const char* example = addup_example;
    static const std::vector<std::string>& kinds() {
        static const std::vector<std::string> all{"mixed", "positive"};
        return all;
    }
    static std::optional<Fault> validate(std::string_view text, const std::string& file, std::vector<Case>* cases) {
        // The `::` is needed: a plain validate would find this member and call itself without end.
        return ::validate(text, file, cases);
    }
    static std::string generate(const std::string& kind, SizeClass size, uint64_t seed, uint64_t test) {
        Rng rng = test_rng(seed, test);
        std::vector<Case> cases;
        // The largest size is a single case of ADDUP_MAX_ITEMS numbers; the others draw up to four
        // cases, of up to 6 numbers when small and up to 500 otherwise.
        const int32_t count = size == SizeClass::max ? 1 : draw_int(rng, 1, 4);
        for (int32_t t = 0; t < count; ++t) {
            const int32_t n = size == SizeClass::max ? ADDUP_MAX_ITEMS : draw_int(rng, 1, size == SizeClass::small ? 6 : 500);
            cases.push_back(kind_case(rng, kind, n));
        }
        return ::format(cases);
    }
    static size_t items(const Case& c) { return c.values.size(); }
    static size_t answer_lines(const Case&) { return 1; }
    static std::string brute(const Case& c) { return std::to_string(sum(c)) + "\n"; }
    // The trace shows the total after each number: 3 and -1 give `+ 3 = 3`, then `+ -1 = 2`.
    static Explanation explain(const Case& c, size_t case_no, bool picture, const std::vector<std::string>* answers) {
        Explanation e;
        e.trace = "case " + std::to_string(case_no) + ": " + std::to_string(c.values.size()) + " numbers\n";
        int64_t running = 0;
        for (size_t i = 0; i < c.values.size(); ++i) {
            running += c.values[i];
            e.trace += "  + " + std::to_string(c.values[i]) + " = " + std::to_string(running) + "\n";
        }
        e.trace += "answer: " + std::to_string(running) + solution_note(answers, 0) + "\n";
        if (picture)
            e.svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"40\" viewBox=\"0 0 200 40\">"
                    "<text x=\"10\" y=\"25\">sum " + std::to_string(running) + "</text></svg>\n";
        return e;
    }
    static CaseMoves<Case> moves() {
        // The entries are matched by position, so their order matters. `::items` and `::validate`
        // name the free functions, not the members of this struct.
        return {::items, without, 1, rewrite, scale, ::items, slot, set_value, format_case, ::validate};
    }
    static std::string format(const std::vector<Case>& cases) { return ::format(cases); }

    static ProfilePlan profile_plan() {
        ProfilePlan plan;
        plan.phases = {"N"};
        plan.size_unit = "numbers";
        // Each step is one case, so its total size and its numbers per case are both n.
        for (size_t n : doubling_to(ADDUP_MAX_ITEMS)) plan.steps.push_back({n, 0, 1, n, "N = " + with_commas(n)});
        return plan;
    }
    static Case profile_case(Rng& rng, const std::string& kind, const ProfileStep& step) {
        return kind_case(rng, kind, static_cast<int32_t>(step.items_per_case));
    }
    // The inner braces list one number, 0; they are not a length.
    static Case startup_case() { return {{0}}; }

    static constexpr const char* gen_usage = "SEED CASES N";
    // gen_input reads args[0] to args[2] without counting them, so it relies on this minimum.
    static constexpr size_t gen_least_args = 3;
    static std::optional<std::string> gen_input(const std::vector<std::string>& args, std::string&) {
        // One generator runs through all the cases, so they differ from each other while the same
        // seed repeats the whole input.
        Rng rng(std::strtoull(args[0].c_str(), nullptr, 10));
        std::vector<Case> cases(std::strtoul(args[1].c_str(), nullptr, 10));
        for (Case& c : cases) c = kind_case(rng, "mixed", static_cast<int32_t>(std::strtol(args[2].c_str(), nullptr, 10)));
        return ::format(cases);
    }
};

}  // namespace

const Problem& addup_problem() {
    // Built on the first call and kept until the program ends, so the reference stays valid and
    // every caller gets the same object.
    static const ProblemOf<AddupTraits> problem;
    return problem;
}
