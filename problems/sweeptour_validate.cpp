#include "sweeptour_validate.h"

#include "sweeptour_limits.h"

namespace sweeptour {

std::optional<Fault> validate_cases(TokenReader& in, const std::string& file, bool strict, KeptCases<SweeptourCase>* kept) {
    FieldReader r{in, file, strict, 0, std::nullopt, 0};
    Token token;
    int64_t case_count = 0;
    if (auto fault = read_case_count(r, case_count)) return fault;

    for (int64_t t = 1; t <= case_count; ++t) {
        r.case_no = static_cast<int32_t>(t);
        int64_t n = 0;
        int64_t s = 0;
        if (auto fault = read_field(r, 32, Sep::space, token, n, "the point count n", "n")) return fault;
        if (n < 1 || n > MAX_POINTS)
            return fault_line(r, token, "n = " + std::to_string(n) + " is outside 1.." + std::to_string(MAX_POINTS));
        if (auto fault = read_field(r, 32, Sep::line, token, s, "the start point s", "s")) return fault;
        if (s < 1 || s > n)
            return fault_line(r, token,
                              "s = " + std::to_string(s) + " is outside 1..n (n = " + std::to_string(n) + ")");

        // Every memo entry is at most 2 * P * k and every candidate below 3 * P * (n - 1), P being the last
        // position: with 3 * P * (n - 1) <= INT64_MAX nothing wraps. Checked on the running position, as
        // P <= INT64_MAX / (3 * (n - 1)), so the check itself cannot overflow.
        const int64_t position_bound = n > 1 ? INT64_MAX / (3 * (n - 1)) : 0;
        int64_t position = 0;
        const bool keep = kept && kept->keeps(t);
        SweeptourCase c;
        c.start = static_cast<int32_t>(s);
        for (int64_t g = 1; g <= n - 1; ++g) {
            int64_t gap = 0;
            if (auto fault = read_field(
                    r, 64, g < n - 1 ? Sep::space : Sep::line, token, gap,
                    [&] { return "gap " + std::to_string(g) + " of " + std::to_string(n - 1); },
                    [&] { return "gap " + std::to_string(g); }))
                return fault;
            if (gap < 0) return fault_line(r, token, "gap " + std::to_string(g) + " = " + std::to_string(gap) + " is negative");
            if (gap > position_bound - position) {
                // Both at most INT64_MAX and the position at most a third of it: the sum fits 64 unsigned bits.
                const uint64_t reached = static_cast<uint64_t>(position) + static_cast<uint64_t>(gap);
                return fault_line(r, token,
                                  "gap " + std::to_string(g) + " = " + std::to_string(gap) + " puts point " +
                                      std::to_string(g + 1) + " at " + std::to_string(reached) + ": with n = " +
                                      std::to_string(n) + " a position above " + std::to_string(position_bound) +
                                      " (INT64_MAX / (3 * (n - 1))) can make the costs wrap 64 bits");
            }
            position += gap;
            if (keep) c.gaps.push_back(gap);
        }
        if (keep) kept->cases.push_back(std::move(c));
    }
    r.case_no = 0;
    if (auto fault = trailing_fault(r)) return fault;
    if (kept) kept->read = case_count > 0 ? case_count : 0;
    return std::nullopt;
}

std::optional<Fault> sweeptour_validate(std::string_view text, const std::string& file, std::vector<SweeptourCase>* cases) {
    TokenReader in(text);
    KeptCases<SweeptourCase> kept;
    std::optional<Fault> fault = validate_cases(in, file, false, cases ? &kept : nullptr);
    if (!fault && cases) *cases = std::move(kept.cases);
    return fault;
}

}  // namespace sweeptour
