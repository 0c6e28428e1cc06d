/*
 * Turns bytes into JSON text and takes one flat object apart again. Text written through printable
 * cannot be turned back into its bytes, so json_name adds a hex copy for names that are not valid
 * UTF-8, and name_in prefers that copy. Reading moves one Reader over the line from left to right;
 * it keeps its first failure, which read_flat_object hands to the caller as a column and a reason.
 */
#include "json_text.h"

#include <cstdint>
#include <cstdio>

#include "escape.h"

namespace kit {

// Printable ASCII as it is, every other byte as \xNN: a detail may quote an answer file from elsewhere.
std::string printable(const std::string& s) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // unsigned char keeps bytes from 0x80 up positive, so c >> 4 below is an index in 0..15.
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string json_string(const std::string& s) {
    std::string out = "\"";
    // printable runs first, so its own backslashes are doubled here: a line feed becomes \x0a and
    // is written as \\x0a. Read back, that is the four characters \x0a, not the byte.
    for (char c : printable(s)) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A file's name in JSON: well-formed UTF-8 as it is (quotes, backslashes and controls escaped), else as
// json_string shows it and, under key_bytes, its bytes in hex, so that two names never read the same.
std::string json_name(const std::string& key, const std::string& s) {
    if (!valid_utf8(s)) {
        static const char hex[] = "0123456789abcdef";
        std::string bytes;
        // Two digits a byte, high half first; name_in relies on the even length.
        for (unsigned char c : s) bytes += {hex[c >> 4], hex[c & 15]};
        return "\"" + key + "\":" + json_string(s) + ",\"" + key + "_bytes\":\"" + bytes + "\"";
    }
    std::string out = "\"" + key + "\":\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

namespace {

// The digit's value, 0..15 in either case of letter, or -1 for any other character.
int hex_digit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A cursor over one line; each read either takes its token or leaves why and where.
struct Reader {
    std::string_view s;
    size_t at = 0;
    std::string why;
    size_t why_at = 0;

    // Only the first reason and its position are kept, so a caller may add a broader one after a
    // more exact one. The result is false so that a read can return it directly.
    bool fail(const std::string& what) {
        if (why.empty()) why = what, why_at = at;
        return false;
    }
    void blanks() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r' || s[at] == '\n')) ++at;
    }
    // Blanks are skipped even when c is not there, so a failure reported next points at the token
    // and not at the space before it.
    bool take(char c) {
        blanks();
        if (at < s.size() && s[at] == c) return ++at, true;
        return false;
    }
    // Matches a prefix only: of nullx it takes null, and the x is refused later, where a ',' or
    // '}' is wanted.
    bool word(std::string_view w) {
        if (s.substr(at, w.size()) != w) return false;
        at += w.size();
        return true;
    }
    bool hex4(unsigned& code) {
        code = 0;
        for (int i = 0; i < 4; ++i, ++at) {
            if (at >= s.size()) return fail("the line ends inside an escape");
            const int d = hex_digit(s[at]);
            if (d < 0) return fail("\\u wants four hex digits");
            code = code * 16 + static_cast<unsigned>(d);
        }
        return true;
    }
    // Appends code as one to four bytes, six bits in each byte after the first: 0xe9 gives 0xc0 |
    // 3 and 0x80 | 0x29, so c3 a9. string refuses surrogates before they get here.
    static void utf8(unsigned code, std::string& out) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | code >> 6), out += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xe0 | code >> 12), out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | code >> 18), out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3f)), out += static_cast<char>(0x80 | (code & 0x3f));
        }
    }
    // After the opening quote.
    bool string(std::string& out) {
        for (;;) {
            if (at >= s.size()) return fail("the line ends inside a string");
            const unsigned char c = static_cast<unsigned char>(s[at]);
            if (c == '"') return ++at, true;
            if (c < 0x20) return fail("a control byte inside a string");
            ++at;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at >= s.size()) return fail("the line ends inside an escape");
            const char e = s[at++];
            // The two texts run in parallel: n is at index 5 of plain, and index 5 of meant is the
            // line feed.
            static const std::string_view plain = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
            if (const size_t k = plain.find(e); k != std::string_view::npos) {
                out += meant[k];
                continue;
            }
            unsigned code = 0;
            // Steps back so that the reported position is the letter after the backslash.
            if (e != 'u') return --at, fail("an unknown escape");
            if (!hex4(code)) return false;
            if (code >= 0xdc00 && code < 0xe000) return fail("a lone low surrogate");
            if (code >= 0xd800 && code < 0xdc00) {
                unsigned low = 0;
                if (!word("\\u") || !hex4(low) || low < 0xdc00 || low >= 0xe000) return fail("a high surrogate without its low one");
                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            }
            utf8(code, out);
        }
    }
    bool number(long long& out) {
        const size_t start = at;
        const bool minus = at < s.size() && s[at] == '-';
        at += minus;
        uint64_t value = 0;
        const size_t digits = at;
        for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at) {
            const unsigned d = static_cast<unsigned>(s[at] - '0');
            // The magnitude may reach 2^63 after a minus but only 2^63 - 1 without one. The first
            // test keeps value * 10 + d from wrapping in the second.
            if (value > (UINT64_C(1) << 63) / 10 || value * 10 + d > (UINT64_C(1) << 63) - !minus)
                return at = start, fail("a number past 64 bits");
            value = value * 10 + d;
        }
        // Refuses a missing digit and a leading zero, as in 01; 0 and -0 pass. Each failure puts
        // the cursor back to the number's start for the column.
        if (at == digits || (s[digits] == '0' && at - digits > 1)) return at = start, fail("not a value");
        if (at < s.size() && (s[at] == '.' || s[at] == 'e' || s[at] == 'E')) return at = start, fail("not a whole number");
        // Negated while unsigned, since the magnitude 2^63 of the lowest value has no positive
        // long long.
        out = minus ? static_cast<long long>(~value + 1) : static_cast<long long>(value);
        return true;
    }
    // The first character or word picks the kind; whatever fits none of them goes to number, whose
    // "not a value" then serves as the general refusal.
    bool value(JsonValue& v) {
        blanks();
        using K = JsonValue::Kind;
        if (take('"')) return v.kind = K::string, string(v.text);
        if (word("null")) return v.kind = K::null, true;
        if (word("true")) return v.kind = K::boolean, v.number = 1, true;
        if (word("false")) return v.kind = K::boolean, v.number = 0, true;
        if (take('[')) {
            v.kind = K::array;
            if (take(']')) return true;
            // A ',' must be followed by a number, so [1,] is refused at the bracket.
            do {
                blanks();
                long long item = 0;
                if (!number(item)) return false;
                v.items.push_back(item);
            } while (take(','));
            return take(']') || fail("an array holds whole numbers, each after a ','");
        }
        if (take('{')) return --at, fail("a nested object");
        v.kind = K::number;
        return number(v.number);
    }
};

}  // namespace

std::optional<JsonObject> read_flat_object(std::string_view line, size_t& column, std::string& why) {
    Reader r;
    r.s = line;
    JsonObject object;
    // Called after a failed read: it turns the 0-based position into a column from 1. On success
    // column and why are left as they were.
    auto done = [&]() -> std::optional<JsonObject> {
        column = r.why_at + 1;
        why = r.why;
        return std::nullopt;
    };
    if (!r.take('{')) return r.fail("not an object"), done();
    if (!r.take('}')) {
        do {
            std::string key;
            if (!r.take('"')) return r.fail("a key wanted"), done();
            // The key's opening quote, which take has just passed; a repeated key is reported
            // there.
            const size_t key_at = r.at - 1;
            if (!r.string(key)) return done();
            if (!r.take(':')) return r.fail("':' wanted after a key"), done();
            JsonValue v;
            if (!r.value(v)) return done();
            if (!object.emplace(key, std::move(v)).second) return r.at = key_at, r.fail("key \"" + key + "\" given twice"), done();
        } while (r.take(','));
        if (!r.take('}')) return r.fail("',' or '}' wanted"), done();
    }
    r.blanks();
    if (r.at != line.size()) return r.fail("more after the object"), done();
    return object;
}

std::optional<std::string> name_in(const JsonObject& object, const std::string& key) {
    // Once the _bytes key exists it decides alone: if it is malformed the result is nothing, with
    // no return to the readable form, which may not be the real name.
    if (const auto bytes = object.find(key + "_bytes"); bytes != object.end()) {
        const std::string& hex = bytes->second.text;
        if (bytes->second.kind != JsonValue::Kind::string || hex.size() % 2 != 0) return std::nullopt;
        std::string out;
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
        }
        return out;
    }
    const auto it = object.find(key);
    if (it == object.end() || it->second.kind != JsonValue::Kind::string) return std::nullopt;
    return it->second.text;
}

}  // namespace kit
