/*
 * Turns arbitrary bytes into visible text for two targets, HTML and a terminal. Both writers walk
 * the input once, handle their special characters first, then ask utf8_at for a sequence's length
 * and invisible whether a reader could see it. Whatever fails either test is written out byte by
 * byte in hex, so nothing is dropped silently. valid_utf8 uses the same decoder but leaves
 * visibility aside.
 */
#include "escape.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace kit {

namespace {

// Length of the valid UTF-8 sequence at s[i] and its code point, or 0 when it is not one.
size_t utf8_at(std::string_view s, size_t i, uint32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    // Bounds for the second byte alone, narrowed after four lead bytes: E0 and F0 to refuse
    // overlong forms, ED to refuse surrogates, F4 to stay within U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    // A sequence cut off by the end of the text is malformed; this must come before the loop reads
    // its bytes.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char d = b(i + k);
        if (d < (k == 1 ? lo : 0x80) || d > (k == 1 ? hi : 0xBF)) return 0;
        // E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (d & 0x3F);
    }
    return n;
}

// Code points that show nothing or reorder what follows: a reader would not see that they are there.
bool invisible(uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0xAD || cp == 0x34F || cp == 0x61C || cp == 0x115F || cp == 0x1160 ||
           cp == 0x180E || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x206F) || cp == 0x3164 || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF ||
           (cp >= 0xFFF0 && cp <= 0xFFFB) || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE ||
           (cp >= 0xE0000 && cp <= 0xE0FFF);
}

void escaped_byte(std::string& out, unsigned char c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += "<span class=\"esc\">";
    out += hex;
    out += "</span>";
}

}  // namespace

void append_html(std::string& out, std::string_view s) {
    // The loop has no step of its own, so a new branch must advance i or it never ends.
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '&': out += "&amp;"; ++i; continue;
        case '<': out += "&lt;"; ++i; continue;
        case '>': out += "&gt;"; ++i; continue;
        case '"': out += "&quot;"; ++i; continue;
        case '\'': out += "&#39;"; ++i; continue;
        case '\t':
        case '\n': out += c; ++i; continue;
        default: break;
        }
        if (u >= 0x20 && u < 0x7F) {
            out += c;
            ++i;
            continue;
        }
        uint32_t cp = 0;
        const size_t n = u >= 0x80 ? utf8_at(s, i, cp) : 0;
        if (n > 0 && !invisible(cp)) {
            out.append(s.data() + i, n);
            i += n;
            continue;
        }
        // A malformed byte has n = 0 and counts as one, so decoding resumes at the very next byte
        // and a good character after it survives. A zero-width space, E2 80 8B, has n = 3 and
        // gives three spans.
        for (size_t k = 0; k < std::max<size_t>(n, 1); ++k) escaped_byte(out, static_cast<unsigned char>(s[i + k]));
        i += std::max<size_t>(n, 1);
    }
}


std::string html_text(std::string_view text) {
    std::string out;
    append_html(out, text);
    return out;
}

std::string terminal_text(std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const auto u = static_cast<unsigned char>(s[i]);
        // Doubling the backslash keeps a real newline, shown as \n, apart from a backslash
        // followed by n, shown as \\n.
        const char* named = u == '\\' ? "\\\\" : u == '\n' ? "\\n" : u == '\t' ? "\\t" : u == '\r' ? "\\r" : nullptr;
        if (named) {
            out += named;
            ++i;
            continue;
        }
        uint32_t cp = 0;
        const size_t n = u >= 0x80 ? utf8_at(s, i, cp) : 0;
        if ((u >= 0x20 && u < 0x7F) || (n > 0 && !invisible(cp))) {
            out.append(s.data() + i, std::max<size_t>(n, 1));
            i += std::max<size_t>(n, 1);
            continue;
        }
        for (size_t k = 0; k < std::max<size_t>(n, 1); ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        }
        i += std::max<size_t>(n, 1);
    }
    return out;
}

bool valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = 0;
        // Control bytes and invisible characters pass here, and an empty text is valid.
        const size_t n = static_cast<unsigned char>(s[i]) < 0x80 ? 1 : utf8_at(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}
}  // namespace kit
