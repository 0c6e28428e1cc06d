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

// One case, kept in *keep when keep is not null.
std::optional<Fault> read_case(FieldReader& r, ExitorderCase* keep) {
    const char* header = "the case header N L K";
    int32_t n = 0;
    int32_t length = 0;
    int32_t k = 0;
    if (auto fault = read_int_in(r, n, 1, MAX_ITEMS, Sep::space, header, "N")) return fault;
    if (auto fault = add_to_sum(r, 0, n, MAX_TOTAL_ITEMS, "N")) return fault;
    if (auto fault = read_int(r, length, Sep::space, header, "L")) return fault;
    if (auto fault = read_int_in(r, k, 1, {n, "N"}, Sep::line, header, "K")) return fault;
    if (keep) {
        keep->length = length;
        keep->k = k;
    }
    // A fresh table per case: clearing a big one would cost its bucket count for every small case after it.
    std::unordered_map<int32_t, int32_t, PositionHash> first_at;  // position -> first item standing there
    first_at.reserve(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        const Part item{"item", i, n};
        int32_t position = 0;
        int32_t label = 0;
        if (auto fault = read_int_in(r, position, 0, {length, "L"}, Sep::space, item, item.field("position"))) return fault;
        auto [at, fresh] = first_at.emplace(position, i);
        if (!fresh)
            return fault_at_field(r, item.field("position")() + " = " + std::to_string(position) +
                                         " is shared with item " + std::to_string(at->second));
        if (auto fault = read_int(r, label, Sep::line, item, item.field("label"))) return fault;
        // The sign names the end an item heads for; 0 names neither.
        if (label == 0) return fault_at_field(r, item.field("label")() + " is 0, which heads for neither end");
        if (keep) {
            keep->positions.push_back(position);
            keep->labels.push_back(label);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Fault> validate_cases(TokenReader& in, const std::string& file, bool strict, KeptCases<ExitorderCase>* kept) {
    return read_cases(in, file, strict, kept, MAX_CASES, read_case);
}

std::optional<Fault> exitorder_validate(std::string_view text, const std::string& file, std::vector<ExitorderCase>* cases) {
    return read_text_cases(text, file, cases, read_case);
}

}  // namespace exitorder
