#include "sweeptour_validate.h"

#include "sweeptour_limits.h"

namespace sweeptour {

namespace {

// One case, kept in *keep when keep is not null.
std::optional<Fault> read_case(FieldReader& r, SweeptourCase* keep) {
    int32_t n = 0;
    int32_t s = 0;
    if (auto fault = read_int_in(r, n, 1, MAX_POINTS, Sep::space, "the point count n", "n")) return fault;
    if (auto fault = add_to_sum(r, 0, n, MAX_TOTAL_POINTS, "n")) return fault;
    if (auto fault = read_int_in(r, s, 1, {n, "n"}, Sep::line, "the start point s", "s")) return fault;
    if (keep) keep->start = s;
    // Every memo entry is at most 2 * P * k and every candidate below 3 * P * (n - 1), P being the last
    // position: with 3 * P * (n - 1) <= INT64_MAX nothing wraps. Checked on the running position, as
    // P <= INT64_MAX / (3 * (n - 1)), so the check itself cannot overflow.
    const int64_t position_bound = n > 1 ? INT64_MAX / (3 * int64_t{n - 1}) : 0;
    int64_t position = 0;
    for (int32_t g = 1; g <= n - 1; ++g) {
        const Part part{"gap", g, n - 1};
        int64_t gap = 0;
        if (auto fault = read_int_in(r, gap, 0, INT64_MAX, g < n - 1 ? Sep::space : Sep::line, part, part.field()))
            return fault;
        if (gap > position_bound - position) {
            // Both at most INT64_MAX and the position at most a third of it: the sum fits 64 unsigned bits.
            const uint64_t reached = static_cast<uint64_t>(position) + static_cast<uint64_t>(gap);
            return fault_at_field(r, "gap " + std::to_string(g) + " = " + std::to_string(gap) + " puts point " +
                                         std::to_string(g + 1) + " at " + std::to_string(reached) + ": with n = " +
                                         std::to_string(n) + " a position above " + std::to_string(position_bound) +
                                         " (INT64_MAX / (3 * (n - 1))) can make the costs wrap 64 bits");
        }
        position += gap;
        if (keep) keep->gaps.push_back(gap);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Fault> validate_cases(TokenReader& in, const std::string& file, bool strict, KeptCases<SweeptourCase>* kept) {
    return read_cases(in, file, strict, kept, MAX_CASES, read_case);
}

std::optional<Fault> sweeptour_validate(std::string_view text, const std::string& file, std::vector<SweeptourCase>* cases) {
    return read_text_cases(text, file, cases, read_case);
}

}  // namespace sweeptour
