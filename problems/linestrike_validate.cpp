#include "linestrike_validate.h"

#include "linestrike_limits.h"

namespace linestrike {

namespace {

const char* const RECT_FIELDS[5] = {"x1", "y1", "x2", "y2", "weight"};
const char* const LINE_FIELDS[2] = {"coordinate", "axis"};

}  // namespace

std::optional<Fault> validate_cases(TokenReader& in, const std::string& file, bool strict, KeptCases<LinestrikeCase>* kept) {
    FieldReader r{in, file, strict, 0, std::nullopt, 0};
    Token token;
    int64_t case_count = 0;
    if (auto fault = read_case_count(r, case_count)) return fault;

    for (int64_t t = 1; t <= case_count; ++t) {
        r.case_no = static_cast<int32_t>(t);
        const std::string header = "the case header";
        int64_t skipped = 0;
        int64_t n = 0;
        int64_t m = 0;
        if (auto fault = read_field(r, 32, Sep::space, token, skipped, header, "the skipped integer")) return fault;
        if (auto fault = read_field(r, 32, Sep::space, token, n, header, "n")) return fault;
        if (n < 0 || n > MAX_RECTS)
            return fault_line(r, token, "n = " + std::to_string(n) + " is outside 0.." + std::to_string(MAX_RECTS));
        if (auto fault = read_field(r, 32, Sep::line, token, m, header, "m")) return fault;
        if (m < 0 || m > MAX_SHOTS)
            return fault_line(r, token, "m = " + std::to_string(m) + " is outside 0.." + std::to_string(MAX_SHOTS));

        const bool keep = kept && kept->keeps(t);
        LinestrikeCase c;
        c.skipped = static_cast<int32_t>(skipped);
        for (int64_t k = 1; k <= n; ++k) {
            int32_t rect[5] = {};
            for (int f = 0; f < 5; ++f) {
                int64_t value = 0;
                if (auto fault = read_field(
                        r, 32, f < 4 ? Sep::space : Sep::line, token, value,
                        [&] { return "rectangle " + std::to_string(k) + " of " + std::to_string(n); },
                        [&] { return std::string(RECT_FIELDS[f]) + " of rectangle " + std::to_string(k); }))
                    return fault;
                rect[f] = static_cast<int32_t>(value);
            }
            if (keep) c.rects.push_back({rect[0], rect[1], rect[2], rect[3], rect[4]});
        }
        for (int64_t j = 1; j <= m; ++j) {
            int32_t line[2] = {};
            for (int f = 0; f < 2; ++f) {
                int64_t value = 0;
                if (auto fault = read_field(
                        r, 32, f < 1 ? Sep::space : Sep::line, token, value,
                        [&] { return "line " + std::to_string(j) + " of " + std::to_string(m); },
                        [&] { return std::string(LINE_FIELDS[f]) + " of line " + std::to_string(j); }))
                    return fault;
                line[f] = static_cast<int32_t>(value);
            }
            if (keep) c.lines.push_back({line[0], line[1]});
        }
        if (keep) kept->cases.push_back(std::move(c));
    }
    r.case_no = 0;
    if (auto fault = trailing_fault(r)) return fault;
    if (kept) kept->read = case_count > 0 ? case_count : 0;
    return std::nullopt;
}

std::optional<Fault> linestrike_validate(std::string_view text, const std::string& file, std::vector<LinestrikeCase>* cases) {
    TokenReader in(text);
    KeptCases<LinestrikeCase> kept;
    std::optional<Fault> fault = validate_cases(in, file, false, cases ? &kept : nullptr);
    if (!fault && cases) *cases = std::move(kept.cases);
    return fault;
}

}  // namespace linestrike
