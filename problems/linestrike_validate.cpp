/*
 * Reads linestrike cases field by field and stops at the first fault. Both entry points hand the
 * same read_case to a shared reading loop, so a stream and a text in memory meet the same per-case
 * rules.
 */
#include "linestrike_validate.h"

#include "linestrike_limits.h"

namespace linestrike {

namespace {

// One case, kept in *keep when keep is not null.
std::optional<Fault> read_case(FieldReader& r, LinestrikeCase* keep) {
    const char* header = "the case header";
    int32_t skipped = 0;
    int32_t n = 0;
    int32_t m = 0;
    if (auto fault = read_int(r, skipped, Sep::space, header, "the skipped integer")) return fault;
    if (auto fault = read_int_in(r, n, 0, MAX_RECTS, Sep::space, header, "n")) return fault;
    // Index 0 sums rectangles and index 1 lines. Each count passes its own range check before it
    // is added, and both sums are checked before any item is read.
    if (auto fault = add_to_sum(r, 0, n, MAX_TOTAL_RECTS, "n")) return fault;
    if (auto fault = read_int_in(r, m, 0, MAX_SHOTS, Sep::line, header, "m")) return fault;
    if (auto fault = add_to_sum(r, 1, m, MAX_TOTAL_SHOTS, "m")) return fault;
    // A fault further down leaves *keep partly filled, so it is whole only when nullopt is
    // returned.
    if (keep) keep->skipped = skipped;
    // With n = 2 and m = 0 this reads ten integers and the next loop none.
    for (int32_t k = 1; k <= n; ++k) {
        const Part rect{"rectangle", k, n};
        LinestrikeRect v;
        // Corners are not compared, so x1 may exceed x2.
        if (auto fault = read_int(r, v.x1, Sep::space, rect, rect.field("x1"))) return fault;
        if (auto fault = read_int(r, v.y1, Sep::space, rect, rect.field("y1"))) return fault;
        if (auto fault = read_int(r, v.x2, Sep::space, rect, rect.field("x2"))) return fault;
        if (auto fault = read_int(r, v.y2, Sep::space, rect, rect.field("y2"))) return fault;
        if (auto fault = read_int(r, v.weight, Sep::line, rect, rect.field("weight"))) return fault;
        if (keep) keep->rects.push_back(v);
    }
    for (int32_t j = 1; j <= m; ++j) {
        const Part line{"line", j, m};
        LinestrikeLine v;
        if (auto fault = read_int(r, v.coord, Sep::space, line, line.field("coordinate"))) return fault;
        // Stored as read: flags other than 0 and 1 pass too.
        if (auto fault = read_int(r, v.axis, Sep::line, line, line.field("axis"))) return fault;
        if (keep) keep->lines.push_back(v);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Fault> validate_cases(TokenReader& in, const std::string& file, bool strict, KeptCases<LinestrikeCase>* kept) {
    return read_cases(in, file, strict, kept, MAX_CASES, read_case);
}

std::optional<Fault> linestrike_validate(std::string_view text, const std::string& file, std::vector<LinestrikeCase>* cases) {
    return read_text_cases(text, file, cases, read_case);
}

}  // namespace linestrike
