// A tokenizer over a whole input held in memory, for the validators and the kit's tools: white space is what
// scanf skips, a token is the longest run of anything else, and each token knows the 1-based line and column
// (in bytes) of its first character. Only '\n' starts a new line; '\r', '\t', '\v' and '\f' are one column.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct TokenReader {
    std::string_view text;  // the caller keeps the text alive while reading
    size_t offset = 0;
    int64_t line = 1;
    int64_t column = 1;
};

struct Token {
    std::string_view text;  // empty at the end of input
    int64_t line = 1;
    int64_t column = 1;
};

inline bool is_scanf_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline void skip_space(TokenReader& r) {
    while (r.offset < r.text.size() && is_scanf_space(r.text[r.offset])) {
        if (r.text[r.offset] == '\n') {
            ++r.line;
            r.column = 1;
        } else {
            ++r.column;
        }
        ++r.offset;
    }
}

// Skips white space and takes the next token. False at the end of input, where token then holds no text and
// the place just after the last character.
inline bool next_token(TokenReader& r, Token& token) {
    skip_space(r);
    token.line = r.line;
    token.column = r.column;
    const size_t start = r.offset;
    while (r.offset < r.text.size() && !is_scanf_space(r.text[r.offset])) ++r.offset;
    token.text = r.text.substr(start, r.offset - start);
    r.column += static_cast<int64_t>(token.text.size());
    return !token.text.empty();
}

enum class DecimalStatus { ok, not_decimal, too_large };

// [+-]?[0-9]+ into value; too_large for a decimal integer outside the signed 64-bit range.
inline DecimalStatus parse_decimal(std::string_view s, int64_t& value) {
    size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) i = 1;
    if (i == s.size()) return DecimalStatus::not_decimal;
    // Magnitude up to 2^63, the most negative value's; anything past it is too large whatever follows.
    const uint64_t limit = uint64_t{1} << 63;
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return DecimalStatus::not_decimal;
        const auto digit = static_cast<uint64_t>(s[i] - '0');
        if (overflow || magnitude > (limit - digit) / 10) overflow = true;
        else magnitude = magnitude * 10 + digit;
    }
    if (overflow || (!negative && magnitude == limit)) return DecimalStatus::too_large;
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return DecimalStatus::ok;
}

// A token fit for a one-line message: printable ASCII as it is, other bytes as \xNN, long tokens cut.
inline std::string quote_token(std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    const size_t shown = s.size() > 24 ? 24 : s.size();
    for (size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (shown < s.size()) out += "...";
    return out + "\"";
}
