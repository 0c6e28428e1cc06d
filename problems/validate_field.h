// What the three validators share: reading one integer field with its type's range, and the fault at the
// place of the first departure.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "fault.h"
#include "token_reader.h"

struct FieldReader {
    TokenReader tokens;
    std::string file;
    int32_t case_no = 0;  // 0 outside every case: before the first and after the last
};

enum class FieldStatus { ok, ended, not_decimal, too_large };

// The next token as an integer of `bits` (32 or 64) signed bits; at the end of input, token is the end.
inline FieldStatus read_field(FieldReader& r, int bits, Token& token, int64_t& value) {
    if (!next_token(r.tokens, token)) return FieldStatus::ended;
    switch (parse_decimal(token.text, value)) {
    case DecimalStatus::not_decimal: return FieldStatus::not_decimal;
    case DecimalStatus::too_large: return FieldStatus::too_large;
    case DecimalStatus::ok: break;
    }
    if (bits == 32 && (value < INT32_MIN || value > INT32_MAX)) return FieldStatus::too_large;
    return FieldStatus::ok;
}

// WHAT for a field that could not be read. where: the part of the input as the programs name it in their
// own messages ("item 2 of 3"); name: the field ("position of item 2").
inline std::string field_fault(FieldStatus status, const Token& token, int bits, const std::string& where,
                               const std::string& name) {
    if (status == FieldStatus::ended) return "input ends inside " + where;
    if (status == FieldStatus::not_decimal) return "not a decimal integer in " + where + ": " + quote_token(token.text);
    std::string shown(token.text.substr(0, 24));
    if (token.text.size() > 24) shown += "...";
    return name + " = " + shown + " does not fit in a signed " + std::to_string(bits) + "-bit integer";
}

inline Fault fault_line(const FieldReader& r, const Token& at, std::string what) {
    return Fault{r.file, at.line, at.column, r.case_no, std::move(what)};
}

// The next field, or the fault of why it cannot be read (see field_fault); none when it was read.
// where and name are built before the read: for fields read once per case, not per item.
[[nodiscard]] inline std::optional<Fault> read_value(FieldReader& r, int bits, Token& token, int64_t& value,
                                                    const std::string& where, const std::string& name) {
    FieldStatus st = read_field(r, bits, token, value);
    if (st == FieldStatus::ok) return std::nullopt;
    return fault_line(r, token, field_fault(st, token, bits, where, name));
}

// The case count at the head of an input; blank input holds none, which the programs take as a count of 0.
// Returns the fault of a count that cannot be read, else none.
[[nodiscard]] inline std::optional<Fault> read_case_count(FieldReader& r, int64_t& count) {
    skip_space(r.tokens);
    count = 0;
    if (r.tokens.offset == r.tokens.text.size()) return std::nullopt;
    Token token;
    return read_value(r, 32, token, count, "the case count", "the case count");
}

// After the last announced case: none when only white space is left.
[[nodiscard]] inline std::optional<Fault> trailing_fault(FieldReader& r) {
    Token token;
    if (!next_token(r.tokens, token)) return std::nullopt;
    r.case_no = 0;
    return fault_line(r, token, "trailing input after the last case: " + quote_token(token.text));
}
