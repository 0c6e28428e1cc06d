#include "sweeptour_validate.h"

#include "sweeptour_limits.h"
#include "validate_field.h"

std::optional<Fault> sweeptour_validate(std::string_view text, const std::string& file, std::vector<SweeptourCase>* cases) {
    FieldReader r{TokenReader{text}, file, 0};
    Token token;
    int64_t case_count = 0;
    std::vector<SweeptourCase> parsed;
    if (auto fault = read_case_count(r, case_count)) return fault;

    for (int64_t t = 1; t <= case_count; ++t) {
        r.case_no = static_cast<int32_t>(t);
        int64_t n = 0;
        int64_t s = 0;
        if (auto fault = read_value(r, 32, token, n, "the point count n", "n")) return fault;
        if (n < 1 || n > MAX_POINTS)
            return fault_line(r, token, "n = " + std::to_string(n) + " is outside 1.." + std::to_string(MAX_POINTS));
        if (auto fault = read_value(r, 32, token, s, "the start point s", "s")) return fault;
        if (s < 1 || s > n)
            return fault_line(r, token,
                              "s = " + std::to_string(s) + " is outside 1..n (n = " + std::to_string(n) + ")");

        // Every memo entry is at most 2 * P * k and every candidate below 3 * P * (n - 1), P being the last
        // position: with 3 * P * (n - 1) <= INT64_MAX nothing wraps. Checked on the running position, as
        // P <= INT64_MAX / (3 * (n - 1)), so the check itself cannot overflow.
        const int64_t position_bound = n > 1 ? INT64_MAX / (3 * (n - 1)) : 0;
        int64_t position = 0;
        SweeptourCase c;
        c.start = static_cast<int32_t>(s);
        for (int64_t g = 1; g <= n - 1; ++g) {
            int64_t gap = 0;
            if (FieldStatus st = read_field(r, 64, token, gap); st != FieldStatus::ok)
                return fault_line(r, token,
                                  field_fault(st, token, 64,
                                              "gap " + std::to_string(g) + " of " + std::to_string(n - 1),
                                              "gap " + std::to_string(g)));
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
            if (cases) c.gaps.push_back(gap);
        }
        if (cases) parsed.push_back(std::move(c));
    }
    r.case_no = 0;
    if (auto fault = trailing_fault(r)) return fault;
    if (cases) *cases = std::move(parsed);
    return std::nullopt;
}
