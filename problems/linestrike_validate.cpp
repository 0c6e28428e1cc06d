#include "linestrike_validate.h"

#include "linestrike_limits.h"
#include "validate_field.h"

namespace {


const char* const RECT_FIELDS[5] = {"x1", "y1", "x2", "y2", "weight"};
const char* const LINE_FIELDS[2] = {"coordinate", "axis"};

}  // namespace

std::optional<Fault> linestrike_validate(std::string_view text, const std::string& file, std::vector<LinestrikeCase>* cases) {
    FieldReader r{TokenReader{text}, file, 0};
    Token token;
    int64_t case_count = 0;
    std::vector<LinestrikeCase> parsed;
    if (auto fault = read_case_count(r, case_count)) return fault;

    for (int64_t t = 1; t <= case_count; ++t) {
        r.case_no = static_cast<int32_t>(t);
        const std::string header = "the case header";
        int64_t skipped = 0;
        int64_t n = 0;
        int64_t m = 0;
        if (auto fault = read_value(r, 32, token, skipped, header, "the skipped integer")) return fault;
        if (auto fault = read_value(r, 32, token, n, header, "n")) return fault;
        if (n < 0 || n > MAX_RECTS)
            return fault_line(r, token, "n = " + std::to_string(n) + " is outside 0.." + std::to_string(MAX_RECTS));
        if (auto fault = read_value(r, 32, token, m, header, "m")) return fault;
        if (m < 0 || m > MAX_SHOTS)
            return fault_line(r, token, "m = " + std::to_string(m) + " is outside 0.." + std::to_string(MAX_SHOTS));

        LinestrikeCase c;
        c.skipped = static_cast<int32_t>(skipped);
        for (int64_t k = 1; k <= n; ++k) {
            int32_t rect[5] = {};
            for (int f = 0; f < 5; ++f) {
                int64_t value = 0;
                if (FieldStatus st = read_field(r, 32, token, value); st != FieldStatus::ok) {
                    const std::string number = std::to_string(k);
                    return fault_line(r, token,
                                      field_fault(st, token, 32, "rectangle " + number + " of " + std::to_string(n),
                                                  std::string(RECT_FIELDS[f]) + " of rectangle " + number));
                }
                rect[f] = static_cast<int32_t>(value);
            }
            if (cases) c.rects.push_back({rect[0], rect[1], rect[2], rect[3], rect[4]});
        }
        for (int64_t j = 1; j <= m; ++j) {
            int32_t line[2] = {};
            for (int f = 0; f < 2; ++f) {
                int64_t value = 0;
                if (FieldStatus st = read_field(r, 32, token, value); st != FieldStatus::ok) {
                    const std::string number = std::to_string(j);
                    return fault_line(r, token,
                                      field_fault(st, token, 32, "line " + number + " of " + std::to_string(m),
                                                  std::string(LINE_FIELDS[f]) + " of line " + number));
                }
                line[f] = static_cast<int32_t>(value);
            }
            if (cases) c.lines.push_back({line[0], line[1]});
        }
        if (cases) parsed.push_back(std::move(c));
    }
    r.case_no = 0;
    if (auto fault = trailing_fault(r)) return fault;
    if (cases) *cases = std::move(parsed);
    return std::nullopt;
}
