// What the three validators share: the frame around their cases (read_cases); one call per field that names
// it, its range and what follows it (read_int_in, read_int), so that the message comes from that call; the
// fault at the place of the first departure; and what --strict asks of a judge's files: the canonical layout,
// and the bounds on a whole input (the case count, the sums of the sizes: add_to_sum).
// Each validator declares its layout where it reads: every field read says what follows it, a single space
// (the next field is on the same line) or a line end. Strict reading then also wants no white space before
// the first token, exactly that separator between fields, a line end after the last one and nothing else;
// and each integer in its shortest form: no '+', no leading zero, no "-0".
#pragma once
#include <cassert>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "fault.h"
#include "token_reader.h"

// What follows a field in the canonical layout.
enum class Sep { space, line };

// What a validator keeps of the cases it reads: every case, or only case `only`, so that memory is bounded by
// that case and not by the input.
template <typename Case>
struct KeptCases {
    int64_t only = 0;         // 0: every case; C: case C alone
    std::vector<Case> cases;  // the kept cases, in input order
    int64_t read = 0;         // cases read, kept or not; on a valid input the announced count (0 for none)
    bool keeps(int64_t case_no) const { return only == 0 || only == case_no; }
};

struct FieldReader {
    TokenReader& tokens;
    std::string file;
    bool strict = false;
    int32_t case_no = 0;  // 0 outside every case: before the first and after the last
    // What the field read last declared to follow it; empty before the first, where nothing may precede it.
    std::optional<Sep> after;
    int32_t after_case = 0;  // the case of that field: what departs after it is named with it
    Token token;             // the field read last: a fault found in its value is named at its place
    int64_t sums[2] = {};    // strict: the sizes a problem bounds, summed over the cases so far (add_to_sum)
};

enum class FieldStatus { ok, not_decimal, too_large, too_long };

// A field's token as an integer of `bits` (32 or 64) signed bits.
inline FieldStatus token_status(const Token& token, int bits, int64_t& value) {
    assert(bits == 32 || bits == 64);
    if (token.cut) {
        // Only its first TOKEN_BOUND bytes were read: name what they show.
        const std::string_view s = token.text;
        const size_t from = s[0] == '+' || s[0] == '-' ? 1 : 0;
        return s.find_first_not_of("0123456789", from) == std::string_view::npos ? FieldStatus::too_long
                                                                                  : FieldStatus::not_decimal;
    }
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
    if (status == FieldStatus::not_decimal)
        return "not a decimal integer in " + where + ": " + quote_token(token.text, token.cut);
    std::string shown(token.text.substr(0, 24));
    if (token.text.size() > 24 || token.cut) shown += "...";
    if (status == FieldStatus::too_long)
        return name + " = " + shown + " is longer than " + std::to_string(TOKEN_BOUND) + " characters";
    return name + " = " + shown + " does not fit in a signed " + std::to_string(bits) + "-bit integer";
}

inline Fault fault_line(const FieldReader& r, const Token& at, std::string what) {
    return Fault{r.file, at.line, at.column, r.case_no, std::move(what)};
}

// A precondition on the value of the field read last (it holds a value: see read_int), at its place.
inline Fault fault_at_field(const FieldReader& r, std::string what) {
    return fault_line(r, r.token, std::move(what));
}

inline std::string describe_space(char c) {
    switch (c) {
    case ' ': return "a space";
    case '\t': return "a tab";
    case '\n': return "a line end";
    case '\r': return "a carriage return";
    case '\v': return "a vertical tab";
    default: return "a form feed";
    }
}

// Strict: the first byte of the white space before `next` that departs from what the last field declared.
// next_is_token: false at the end of input after the last case, where a line end and nothing more is wanted.
inline std::optional<Fault> layout_fault(const FieldReader& r, const Token& next, bool next_is_token) {
    const Gap& g = r.tokens.gap();
    auto at = [&](int i, const std::string& what) {
        return Fault{r.file, g.line[i], g.column[i], r.after_case, what};
    };
    if (!r.after) {
        if (g.length > 0) return at(0, "expected no white space before the case count, got " + describe_space(g.bytes[0]));
        return std::nullopt;
    }
    if (*r.after == Sep::space) {
        if (g.length == 0) return std::nullopt;  // after a cut token, which is refused before this is asked
        if (g.bytes[0] != ' ') return at(0, "expected a single space, got " + describe_space(g.bytes[0]));
        if (g.length > 1)
            return at(1, "expected a single space, got " + (g.bytes[1] == ' ' ? std::string("another space")
                                                                                : describe_space(g.bytes[1])));
        return std::nullopt;
    }
    if (g.length == 0) {
        if (next_is_token) return std::nullopt;
        return Fault{r.file, next.line, next.column, r.after_case, "expected a line end, got the end of input"};
    }
    if (g.bytes[0] != '\n') return at(0, "expected a line end, got " + describe_space(g.bytes[0]));
    if (g.length > 1) {
        const std::string got = g.bytes[1] == '\n' ? "an empty line" : describe_space(g.bytes[1]);
        if (!next_is_token) return at(1, "expected the end of input after the last line end, got " + got);
        if (g.bytes[1] == '\n') return at(1, "expected a single line end, got an empty line");
        return at(1, "expected no white space at the start of a line, got " + got);
    }
    return std::nullopt;
}

// Strict: an integer not in its shortest form, at its first byte that departs from it.
inline std::optional<Fault> form_fault(const FieldReader& r, const Token& token, int64_t value) {
    const std::string_view s = token.text;
    auto at = [&](int64_t shift, const std::string& expected) {
        return Fault{r.file, token.line, token.column + shift, r.case_no,
                     "expected " + expected + ", got " + quote_token(s)};
    };
    if (s[0] == '+') return at(0, "no + sign");
    if (value == 0 && s[0] == '-') return at(0, "0 without a sign");
    const int64_t digits = s[0] == '-' ? 1 : 0;
    if (static_cast<int64_t>(s.size()) > digits + 1 && s[static_cast<size_t>(digits)] == '0')
        return at(digits, "no leading zero");
    return std::nullopt;
}

inline const std::string& text_of(const std::string& s) { return s; }
inline std::string text_of(const char* s) { return s; }
// A callable that builds the text: per-item fields build their names only on a fault.
template <typename F>
auto text_of(const F& f) -> decltype(std::string(f())) {
    return f();
}

// The field whose token has just been read.
template <typename Where, typename Name>
[[nodiscard]] std::optional<Fault> take_field(FieldReader& r, int bits, Sep sep, const Token& token, int64_t& value,
                                              const Where& where, const Name& name) {
    if (r.strict)
        if (std::optional<Fault> fault = layout_fault(r, token, true)) return fault;
    const FieldStatus status = token_status(token, bits, value);
    if (status != FieldStatus::ok) return fault_line(r, token, field_fault(status, token, bits, text_of(where), text_of(name)));
    if (r.strict)
        if (std::optional<Fault> fault = form_fault(r, token, value)) return fault;
    r.after = sep;
    r.after_case = r.case_no;
    return std::nullopt;
}

// The next field, followed by `sep` in the canonical layout, or the fault of why it cannot be read; none when
// it was read. where and name (strings, or callables giving them): see field_fault. At the end of input, the
// fault is "input ends inside WHERE" at the end, strict or not.
template <typename Where, typename Name>
[[nodiscard]] std::optional<Fault> read_field(FieldReader& r, int bits, Sep sep, Token& token, int64_t& value,
                                              const Where& where, const Name& name) {
    if (!r.tokens.next_token(token)) return fault_line(r, token, "input ends inside " + text_of(where));
    return take_field(r, bits, sep, token, value, where, name);
}

// One end of a field's range: a number, or the value of a field read before under its name, which the message
// then names and shows ("1..N (N = 3)").
struct Bound {
    int64_t value;
    const char* name = nullptr;
    Bound(int64_t v) : value(v) {}  // NOLINT: a plain number is a bound
    Bound(int64_t v, const char* field) : value(v), name(field) {}
};

// "NAME = V is outside LO..HI" with the named bounds' values after it; a range open above (HI at or past the
// top of the field's type) is "is negative" from 0 and "is below LO" from anything else.
inline std::string range_fault(const std::string& name, int64_t value, Bound lo, Bound hi, int64_t type_max) {
    auto shown = [](Bound b) { return b.name ? std::string(b.name) : std::to_string(b.value); };
    std::string what = name + " = " + std::to_string(value);
    if (!hi.name && hi.value >= type_max)
        return what + (lo.value == 0 && !lo.name ? " is negative" : " is below " + shown(lo));
    what += " is outside " + shown(lo) + ".." + shown(hi);
    std::string named;
    for (const Bound& b : {lo, hi})
        if (b.name) named += (named.empty() ? "" : ", ") + std::string(b.name) + " = " + std::to_string(b.value);
    return named.empty() ? what : what + " (" + named + ")";
}

// The next field into `value`, an int32_t or int64_t, with the range of its type, followed by `sep` in the
// canonical layout; the fault of why it cannot be read, or none. where and name: see read_field.
template <typename Int, typename Where, typename Name>
[[nodiscard]] std::optional<Fault> read_int(FieldReader& r, Int& value, Sep sep, const Where& where, const Name& name) {
    static_assert(std::is_same_v<Int, int32_t> || std::is_same_v<Int, int64_t>, "a field is 32 or 64 signed bits");
    int64_t read = 0;
    if (std::optional<Fault> fault = read_field(r, static_cast<int>(8 * sizeof(Int)), sep, r.token, read, where, name))
        return fault;
    value = static_cast<Int>(read);
    return std::nullopt;
}

// As read_int, and the value within lo..hi, both included, or the fault naming the field, its value and the
// range (range_fault) at its place. An empty range (lo > hi) refuses every value.
template <typename Int, typename Where, typename Name>
[[nodiscard]] std::optional<Fault> read_int_in(FieldReader& r, Int& value, Bound lo, Bound hi, Sep sep,
                                               const Where& where, const Name& name) {
    Int read = 0;
    if (std::optional<Fault> fault = read_int(r, read, sep, where, name)) return fault;
    if (read < lo.value || read > hi.value)
        return fault_at_field(r, range_fault(text_of(name), read, lo, hi, std::numeric_limits<Int>::max()));
    value = read;
    return std::nullopt;
}

// Strict: the field read last, of value `value`, added to the sum `slot` (0 or 1) of r.sums, which may not pass
// `bound`: a judge's bound on a size summed over the cases ("the sum of N over the cases"), refused at the
// field that first takes it past. Without strict, nothing.
[[nodiscard]] inline std::optional<Fault> add_to_sum(FieldReader& r, int slot, int64_t value, int64_t bound,
                                                     const char* name) {
    assert(slot == 0 || slot == 1);
    if (!r.strict) return std::nullopt;
    r.sums[slot] += value;
    if (r.sums[slot] <= bound) return std::nullopt;
    return fault_at_field(r, std::string(name) + " = " + std::to_string(value) + " takes the sum of " + name +
                                 " over the cases to " + std::to_string(r.sums[slot]) + ", above " +
                                 std::to_string(bound));
}

// A numbered part of a case and its fields, as message text built only when a message needs it: the part is
// "item 2 of 3", field("position") "position of item 2", field() the part alone, "gap 2".
struct Part {
    const char* kind;
    int64_t number;
    int64_t count;
    std::string operator()() const {
        return std::string(kind) + " " + std::to_string(number) + " of " + std::to_string(count);
    }
    struct Field {
        const Part* part;
        const char* name;
        std::string operator()() const {
            const std::string self = std::string(part->kind) + " " + std::to_string(part->number);
            return name ? std::string(name) + " of " + self : self;
        }
    };
    Field field(const char* name = nullptr) const { return {this, name}; }
};

// The case count at the head of an input, alone on its line; blank input holds none, which the programs take
// as a count of 0. Strict reading wants the count, within a judge's 1..max_cases. Returns the fault of a count
// that cannot be read or (strict) is outside that range, else none.
[[nodiscard]] inline std::optional<Fault> read_case_count(FieldReader& r, int64_t& count, int64_t max_cases) {
    count = 0;
    Token token;
    if (!r.tokens.next_token(token)) {
        if (!r.strict) return std::nullopt;
        if (std::optional<Fault> fault = layout_fault(r, token, true)) return fault;
        return fault_line(r, token, "expected the case count, got the end of input");
    }
    if (std::optional<Fault> fault = take_field(r, 32, Sep::line, token, count, "the case count", "the case count"))
        return fault;
    r.token = token;
    if (r.strict && (count < 1 || count > max_cases))
        return fault_at_field(r, range_fault("the case count", count, 1, max_cases, INT32_MAX));
    return std::nullopt;
}

// After the last announced case: none when only white space is left (strict: exactly the last line end).
[[nodiscard]] inline std::optional<Fault> trailing_fault(FieldReader& r) {
    Token token;
    const bool more = r.tokens.next_token(token);
    r.case_no = 0;
    if (r.strict)
        if (std::optional<Fault> fault = layout_fault(r, token, more)) return fault;
    if (!more) return std::nullopt;
    return fault_line(r, token, "trailing input after the last case: " + quote_token(token.text, token.cut));
}

// What every validator shares around its cases: the case count, then each case by
// read_case(FieldReader&, Case* keep) -> std::optional<Fault>, which reads one case and fills *keep when it is
// kept (keep null otherwise), then nothing but white space. The stream form that validate_cases declares;
// max_cases: the judge's bound on the case count, which strict reading checks.
template <typename Case, typename ReadCase>
[[nodiscard]] std::optional<Fault> read_cases(TokenReader& in, const std::string& file, bool strict,
                                              KeptCases<Case>* kept, int64_t max_cases, const ReadCase& read_case) {
    FieldReader r{in, file, strict, 0, std::nullopt, 0, Token{}};
    int64_t case_count = 0;
    if (std::optional<Fault> fault = read_case_count(r, case_count, max_cases)) return fault;
    for (int64_t t = 1; t <= case_count; ++t) {
        r.case_no = static_cast<int32_t>(t);
        const bool keep = kept && kept->keeps(t);
        Case c;
        if (std::optional<Fault> fault = read_case(r, keep ? &c : nullptr)) return fault;
        if (keep) kept->cases.push_back(std::move(c));
    }
    if (std::optional<Fault> fault = trailing_fault(r)) return fault;
    if (kept) kept->read = case_count > 0 ? case_count : 0;
    return std::nullopt;
}

// The same on a text in memory; when valid and cases is not null, every case goes there.
template <typename Case, typename ReadCase>
[[nodiscard]] std::optional<Fault> read_text_cases(std::string_view text, const std::string& file,
                                                   std::vector<Case>* cases, const ReadCase& read_case) {
    TokenReader in(text);
    KeptCases<Case> kept;
    // Not strict, so no bound on the whole input is asked.
    std::optional<Fault> fault = read_cases(in, file, false, cases ? &kept : nullptr, INT32_MAX, read_case);
    if (!fault && cases) *cases = std::move(kept.cases);
    return fault;
}
