// A tokenizer for the validators and the kit's tools, over an input held in memory or read from a file
// descriptor in blocks of a fixed size, never held whole: white space is what scanf skips, a token is the
// longest run of anything else, and each token knows the 1-based line and column (in bytes) of its first
// character. Only '\n' starts a new line; '\r', '\t', '\v' and '\f' are one column. Both sources go through
// the same reading, so a text gives the same tokens, places and faults in memory and from a file.
#pragma once
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Bytes held of one token: far more than any 64-bit integer needs, with room for a sign and leading zeros.
// A longer token comes back cut there, and the reader reads no further into it until the next token is asked
// for, so a token of any length costs this much memory.
inline constexpr size_t TOKEN_BOUND = 64;

struct Token {
    std::string_view text;  // at most TOKEN_BOUND bytes, valid until the next read; empty at the end of input
    bool cut = false;       // the token goes on past text
    int64_t line = 1;
    int64_t column = 1;
    int64_t offset = 0;  // bytes of the input before it
};

// The white space skipped before the latest token (or before the end of input): its length, and its first two
// bytes with their places. That is all the strict layout needs to name the first byte that departs from it.
struct Gap {
    int64_t length = 0;
    char bytes[2] = {0, 0};
    int64_t line[2] = {1, 1};
    int64_t column[2] = {1, 1};
};

inline bool is_scanf_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

class TokenReader {
public:
    // Over a text in memory, which the caller keeps alive while reading.
    explicit TokenReader(std::string_view text) : pos_(text.data()), end_(text.data() + text.size()) {}
    // Over an open descriptor, read in blocks of `block` bytes as the tokens are asked for; the caller closes it.
    // With kept, every block read is appended there too: a caller that wants the text of a valid input reads it
    // once, and one that meets a fault has read no further than it.
    explicit TokenReader(int fd, size_t block = 1 << 16, std::string* kept = nullptr)
        : fd_(fd), block_size_(block > 0 ? block : 1), block_(new char[block_size_]), pos_(block_.get()), end_(pos_),
          kept_(kept) {}
    TokenReader(const TokenReader&) = delete;
    TokenReader& operator=(const TokenReader&) = delete;

    // Skips white space (see gap()) and takes the next token. False at the end of input, where token then holds
    // no text and the place just after the last byte. O(length of the white space and the token).
    bool next_token(Token& token);
    const Gap& gap() const { return gap_; }
    // The errno of a failed read, 0 when none failed. Reading stops there as if the input ended, so a caller
    // checks this before it believes a fault found at the end.
    int read_errno() const { return read_errno_; }

private:
    // The next block into the window; false at the end of input or on a failed read.
    bool more();
    bool at_end() { return pos_ == end_ && !more(); }

    int fd_ = -1;  // -1: the text alone
    size_t block_size_ = 0;
    std::unique_ptr<char[]> block_;
    const char* pos_;
    const char* end_;
    std::string* kept_ = nullptr;
    bool ended_ = false;
    bool in_cut_token_ = false;  // the rest of a cut token is still to be skipped
    int read_errno_ = 0;
    int64_t line_ = 1;
    int64_t column_ = 1;
    int64_t offset_ = 0;
    Gap gap_;
    char held_[TOKEN_BOUND] = {};
};

inline bool TokenReader::more() {
    if (fd_ < 0 || ended_) return false;
    for (;;) {
        const ssize_t got = read(fd_, block_.get(), block_size_);
        if (got > 0) {
            pos_ = block_.get();
            end_ = pos_ + got;
            if (kept_) kept_->append(pos_, static_cast<size_t>(got));
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        // A terminal would go on giving end of input after end of input: stop asking.
        ended_ = true;
        if (got < 0) read_errno_ = errno;
        return false;
    }
}

inline bool TokenReader::next_token(Token& token) {
    while (in_cut_token_ && !at_end()) {
        while (pos_ < end_ && !is_scanf_space(*pos_)) {
            ++pos_;
            ++column_;
            ++offset_;
        }
        if (pos_ < end_) in_cut_token_ = false;
    }
    in_cut_token_ = false;
    gap_.length = 0;
    while (!at_end() && is_scanf_space(*pos_)) {
        const char c = *pos_++;
        if (gap_.length < 2) {
            gap_.bytes[gap_.length] = c;
            gap_.line[gap_.length] = line_;
            gap_.column[gap_.length] = column_;
        }
        ++gap_.length;
        ++offset_;
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
    }
    token.line = line_;
    token.column = column_;
    token.offset = offset_;
    token.cut = false;
    size_t held = 0;
    while (!at_end() && !is_scanf_space(*pos_)) {
        if (held == TOKEN_BOUND) {
            token.cut = in_cut_token_ = true;
            break;
        }
        held_[held++] = *pos_++;
    }
    column_ += static_cast<int64_t>(held);
    offset_ += static_cast<int64_t>(held);
    token.text = std::string_view(held_, held);
    return held > 0;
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
inline std::string quote_token(std::string_view s, bool cut = false) {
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
    if (shown < s.size() || cut) out += "...";
    return out + "\"";
}
