#include "exitorder_validate.h"

#include <unordered_map>

#include "exitorder_limits.h"

namespace exitorder {

namespace {

// Positions are chosen by whoever writes the input; a mixed hash keeps crafted ones from colliding.
struct PositionHash {
    size_t operator()(int32_t p) const {
        uint64_t z = static_cast<uint64_t>(static_cast<uint32_t>(p)) + 0x9e3779b97f4a7c15ULL;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<size_t>(z ^ (z >> 31));
    }
};

}  // namespace

std::optional<Fault> validate_cases(TokenReader& in, const std::string& file, bool strict, KeptCases<ExitorderCase>* kept) {
    FieldReader r{in, file, strict, 0, std::nullopt, 0};
    Token token;
    int64_t case_count = 0;
    if (auto fault = read_case_count(r, case_count)) return fault;

    for (int64_t t = 1; t <= case_count; ++t) {
        r.case_no = static_cast<int32_t>(t);
        const std::string header = "the case header N L K";
        int64_t n = 0;
        int64_t length = 0;
        int64_t k = 0;
        if (auto fault = read_field(r, 32, Sep::space, token, n, header, "N")) return fault;
        if (n < 1 || n > MAX_ITEMS)
            return fault_line(r, token, "N = " + std::to_string(n) + " is outside 1.." + std::to_string(MAX_ITEMS));
        if (auto fault = read_field(r, 32, Sep::space, token, length, header, "L")) return fault;
        if (auto fault = read_field(r, 32, Sep::line, token, k, header, "K")) return fault;
        if (k < 1 || k > n)
            return fault_line(r, token,
                              "K = " + std::to_string(k) + " is outside 1..N (N = " + std::to_string(n) + ")");

        const bool keep = kept && kept->keeps(t);
        ExitorderCase c;
        c.length = static_cast<int32_t>(length);
        c.k = static_cast<int32_t>(k);
        // A fresh table per case: clearing a big one would cost its bucket count for every small case after it.
        std::unordered_map<int32_t, int32_t, PositionHash> first_at;  // position -> first item standing there
        first_at.reserve(static_cast<size_t>(n));
        for (int64_t i = 1; i <= n; ++i) {
            auto where = [&] { return "item " + std::to_string(i) + " of " + std::to_string(n); };
            auto item = [&] { return std::to_string(i); };
            int64_t position = 0;
            int64_t label = 0;
            if (auto fault = read_field(r, 32, Sep::space, token, position, where, [&] { return "position of item " + item(); }))
                return fault;
            if (position < 0 || position > length)
                return fault_line(r, token,
                                  "position of item " + item() + " = " + std::to_string(position) +
                                      " is outside 0..L (L = " + std::to_string(length) + ")");
            auto [at, fresh] = first_at.emplace(static_cast<int32_t>(position), static_cast<int32_t>(i));
            if (!fresh)
                return fault_line(r, token,
                                  "position of item " + item() + " = " + std::to_string(position) +
                                      " is shared with item " + std::to_string(at->second));
            if (auto fault = read_field(r, 32, Sep::line, token, label, where, [&] { return "label of item " + item(); }))
                return fault;
            // The sign names the end an item heads for; 0 names neither.
            if (label == 0) return fault_line(r, token, "label of item " + item() + " is 0, which heads for neither end");
            if (keep) {
                c.positions.push_back(static_cast<int32_t>(position));
                c.labels.push_back(static_cast<int32_t>(label));
            }
        }
        if (keep) kept->cases.push_back(std::move(c));
    }
    r.case_no = 0;
    if (auto fault = trailing_fault(r)) return fault;
    if (kept) kept->read = case_count > 0 ? case_count : 0;
    return std::nullopt;
}

std::optional<Fault> exitorder_validate(std::string_view text, const std::string& file, std::vector<ExitorderCase>* cases) {
    TokenReader in(text);
    KeptCases<ExitorderCase> kept;
    std::optional<Fault> fault = validate_cases(in, file, false, cases ? &kept : nullptr);
    if (!fault && cases) *cases = std::move(kept.cases);
    return fault;
}

}  // namespace exitorder
