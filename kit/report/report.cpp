#include "report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

#include <pugixml.hpp>

namespace {

// How much of each text the page shows. A solution may write 64 MiB on one line; the page stays small.
constexpr size_t HEAD_LINES = 200;        // lines shown from the top of the answers
constexpr size_t INPUT_LINES = 400;       // lines shown from the top of the input
constexpr size_t TRACE_LINES = 3000;      // lines of the trace
constexpr size_t AROUND_DIFFERENCE = 5;   // lines shown on each side of the first difference
constexpr size_t LINE_BYTES = 400;        // bytes of one line
constexpr size_t TOKEN_BYTES = 200;       // bytes of a marked token
constexpr size_t SVG_BYTES = 8u << 20;    // a larger picture is not put into the page

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Length of the valid UTF-8 sequence at s[i] and its code point, or 0 when it is not one.
size_t utf8_at(std::string_view s, size_t i, uint32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char d = b(i + k);
        if (d < (k == 1 ? lo : 0x80) || d > (k == 1 ? hi : 0xBF)) return 0;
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

void append_html(std::string& out, std::string_view s) {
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
        for (size_t k = 0; k < std::max<size_t>(n, 1); ++k) escaped_byte(out, static_cast<unsigned char>(s[i + k]));
        i += std::max<size_t>(n, 1);
    }
}

std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string bytes_text(size_t n) {
    char text[32];
    if (n >= (1u << 20)) std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(n) / (1 << 20));
    else if (n >= 1024) std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(n) / 1024);
    else std::snprintf(text, sizeof text, "%zu bytes", n);
    return text;
}

// Lines of a text by number, found in one pass without keeping all of them: a text may hold millions.
struct LineSpan {
    size_t number = 0;  // 1-based
    size_t begin = 0;
    size_t end = 0;  // before the '\n'
};

size_t line_count(std::string_view s) {
    if (s.empty()) return 0;
    return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')) + (s.back() != '\n');
}

std::vector<LineSpan> lines_numbered(std::string_view s, const std::set<size_t>& wanted) {
    std::vector<LineSpan> spans;
    size_t number = 1, begin = 0;
    auto it = wanted.begin();
    while (it != wanted.end() && begin < s.size()) {
        const size_t nl = s.find('\n', begin);
        const size_t end = nl == std::string_view::npos ? s.size() : nl;
        if (*it == number) {
            spans.push_back({number, begin, end});
            ++it;
        }
        begin = end + 1;
        ++number;
    }
    return spans;
}

// One line, at most LINE_BYTES of it; when mark_here, with the token [mark, mark + length) marked as element `id`.
// A token of length 0 is the end of the text, shown as "(end of output)" where it is, or after the line when the
// text ended on an earlier one.
std::string line_html(std::string_view s, const LineSpan& line, size_t mark, size_t length, bool mark_here,
                      const char* id) {
    std::string out;
    const std::string_view text = s.substr(line.begin, line.end - line.begin);
    auto cut_note = [](size_t left) {
        return "<span class=\"cut\">\u2026 " + bytes_text(left) + " more on this line</span>";
    };
    if (!mark_here) {
        append_html(out, text.substr(0, LINE_BYTES));
        if (text.size() > LINE_BYTES) out += cut_note(text.size() - LINE_BYTES);
        return out;
    }
    const size_t at = mark >= line.begin && mark <= line.end ? mark - line.begin : text.size();
    length = std::min(length, text.size() - at);
    size_t from = 0;
    if (at > LINE_BYTES / 2) {
        // The token lies far into a long line: a little of the start, then the part around it.
        append_html(out, text.substr(0, 40));
        from = at - 80;
        out += "<span class=\"cut\">\u2026 " + bytes_text(from - 40) + " \u2026</span>";
    }
    append_html(out, text.substr(from, at - from));
    out += std::string("<mark id=\"") + id + "\"" + (length == 0 ? " class=\"ended\">(end of output)" : ">");
    if (length > 0) {
        append_html(out, text.substr(at, std::min(length, TOKEN_BYTES)));
        if (length > TOKEN_BYTES) out += "<span class=\"cut\">\u2026 " + bytes_text(length - TOKEN_BYTES) + " more</span>";
    }
    out += "</mark>";
    const size_t after = at + length;
    const size_t shown = std::min(text.size() - after, from == 0 && after < LINE_BYTES ? LINE_BYTES - after : 80);
    append_html(out, text.substr(after, shown));
    if (after + shown < text.size()) out += cut_note(text.size() - after - shown);
    return out;
}

// Line numbers 1..head and the lines around each of `around`, within 1..total.
std::set<size_t> shown_lines(size_t total, size_t head, const std::vector<size_t>& around) {
    std::set<size_t> lines;
    for (size_t k = 1; k <= std::min(total, head); ++k) lines.insert(k);
    for (size_t a : around) {
        if (a == 0) continue;
        for (size_t k = a > AROUND_DIFFERENCE ? a - AROUND_DIFFERENCE : 1; k <= a + AROUND_DIFFERENCE && k <= total; ++k)
            lines.insert(k);
    }
    return lines;
}

std::string gap_note(size_t lines) {
    return "\u22ef " + plural(lines, "line", "lines") + " not shown";
}

std::string answers_section(const ReportPage& page) {
    const std::string_view want = page.expected, got = page.received;
    const AnswerDifference d = answer_difference(want, got);
    std::string out = "<section id=\"report-answers\">\n<h2>Answers</h2>\n<p class=\"summary\">";
    if (!d.differs) {
        out += "The solution's answers agree with ours token by token; the verdict above comes from how its run ended.";
    } else if (d.received_length == 0) {
        out += "The solution's output ends after " + plural(d.token, "answer", "answers") + "; ours goes on with <code>";
        append_html(out, want.substr(d.expected_offset, std::min(d.expected_length, TOKEN_BYTES)));
        out += "</code> (line " + std::to_string(d.expected_line) + ").";
    } else if (d.expected_length == 0) {
        out += "The solution writes more than our " + plural(d.token, "answer", "answers") + ": <code>";
        append_html(out, got.substr(d.received_offset, std::min(d.received_length, TOKEN_BYTES)));
        out += "</code> (line " + std::to_string(d.received_line) + ").";
    } else {
        out += "First difference at answer " + std::to_string(d.token + 1) + ": expected <code>";
        append_html(out, want.substr(d.expected_offset, std::min(d.expected_length, TOKEN_BYTES)));
        out += "</code> (line " + std::to_string(d.expected_line) + "), received <code>";
        append_html(out, got.substr(d.received_offset, std::min(d.received_length, TOKEN_BYTES)));
        out += "</code> (line " + std::to_string(d.received_line) + ").";
    }
    out += "</p>\n";
    const size_t want_lines = line_count(want), got_lines = line_count(got);
    size_t total = std::max(want_lines, got_lines);
    if (d.differs) total = std::max({total, d.expected_line, d.received_line});
    std::vector<size_t> around;
    if (d.differs) around = {d.expected_line, d.received_line};
    const std::set<size_t> rows = shown_lines(total, HEAD_LINES, around);
    const std::vector<LineSpan> want_spans = lines_numbered(want, rows), got_spans = lines_numbered(got, rows);
    out += "<table class=\"answers\">\n<thead><tr><th>line</th><th>expected (ours)</th><th>received (the solution)</th>"
           "</tr></thead>\n<tbody>\n";
    size_t wi = 0, gi = 0, previous = 0;
    for (size_t row : rows) {
        if (row > previous + 1) out += "<tr class=\"gap\"><td></td><td colspan=\"2\">" + gap_note(row - previous - 1) + "</td></tr>\n";
        previous = row;
        const bool marked = d.differs && (row == d.expected_line || row == d.received_line);
        out += std::string("<tr") + (marked ? " class=\"differs\"" : "") + "><td class=\"n\">" + std::to_string(row) + "</td><td>";
        if (wi < want_spans.size() && want_spans[wi].number == row) {
            out += line_html(want, want_spans[wi++], d.expected_offset, d.expected_length,
                             d.differs && row == d.expected_line, "first-difference-expected");
        } else if (d.differs && d.expected_length == 0 && row == d.expected_line) {
            out += "<mark id=\"first-difference-expected\" class=\"ended\">(end of output)</mark>";
        }
        out += "</td><td>";
        if (gi < got_spans.size() && got_spans[gi].number == row) {
            out += line_html(got, got_spans[gi++], d.received_offset, d.received_length, d.differs && row == d.received_line,
                             "first-difference");
        } else if (d.differs && d.received_length == 0 && row == d.received_line) {
            out += "<mark id=\"first-difference\" class=\"ended\">(end of output)</mark>";
        }
        out += "</td></tr>\n";
    }
    if (total > previous) out += "<tr class=\"gap\"><td></td><td colspan=\"2\">" + gap_note(total - previous) + "</td></tr>\n";
    if (total == 0) out += "<tr><td></td><td colspan=\"2\" class=\"note\">both are empty</td></tr>\n";
    out += "</tbody>\n</table>\n<p class=\"note\">Ours: " + plural(want_lines, "line", "lines") + ", " +
           bytes_text(want.size()) + ". The solution's: " + plural(got_lines, "line", "lines") + ", " +
           bytes_text(got.size()) + ". White space between answers does not matter.</p>\n</section>\n";
    return out;
}

// A text as numbered lines, the first `head` of them, each cut at LINE_BYTES.
std::string numbered_block(std::string_view text, size_t head, const char* id) {
    const size_t total = line_count(text);
    const std::set<size_t> rows = shown_lines(total, head, {});
    std::string out = std::string("<pre class=\"numbered\" id=\"") + id + "\">";
    for (const LineSpan& line : lines_numbered(text, rows)) {
        char number[24];
        std::snprintf(number, sizeof number, "%5zu", line.number);
        out += std::string("<span class=\"n\">") + number + "</span>" + line_html(text, line, 0, 0, false, "") + "\n";
    }
    out += "</pre>\n";
    if (total > head)
        out += "<p class=\"note\">" + gap_note(total - head) + " (the whole text: " + plural(total, "line", "lines") +
               ", " + bytes_text(text.size()) + ").</p>\n";
    return out;
}

std::string trace_section(const ReportPage& page) {
    std::string out = "<section id=\"report-trace\">\n<h2>Trace</h2>\n";
    if (page.trace.empty()) return out + "<p class=\"note\">No trace.</p>\n</section>\n";
    const std::string_view trace = page.trace;
    const size_t total = line_count(trace);
    std::set<size_t> rows = shown_lines(total, TRACE_LINES, {});
    out += "<div class=\"trace\">\n";
    for (const LineSpan& line : lines_numbered(trace, rows)) {
        const std::string_view text = trace.substr(line.begin, line.end - line.begin);
        std::string ids;
        for (const std::string& id : trace_line_ids(page.program, text)) ids += (ids.empty() ? "" : " ") + id;
        out += "<div class=\"tl\"";
        if (!ids.empty()) out += " data-ids=\"" + html_text(ids) + "\"";
        out += ">" + line_html(trace, line, 0, 0, false, "") + "</div>\n";
    }
    out += "</div>\n";
    if (total > TRACE_LINES) out += "<p class=\"note\">" + gap_note(total - TRACE_LINES) + ".</p>\n";
    return out + "</section>\n";
}

std::string picture_section(const ReportPage& page) {
    std::string out = "<section id=\"report-picture\">\n<h2>Picture</h2>\n";
    std::string svg;
    std::string note = page.picture_note;
    if (page.svg.size() > SVG_BYTES) note = "the picture is too large for the page (" + bytes_text(page.svg.size()) + ")";
    else if (!page.svg.empty() && (svg = page_svg(page.svg)).empty()) note = "the picture could not be read as SVG";
    if (svg.empty()) return out + "<p class=\"note\">No picture" + (note.empty() ? "" : ": " + html_text(note)) + ".</p>\n</section>\n";
    return out + "<figure>" + svg + "</figure>\n</section>\n";
}

// Steps through the trace's lines that point into the picture, the picture's elements of the current one lit.
// Without it the page reads the same, the controls aside (it adds them).
const char* const STEP_SCRIPT = R"JS(
(function () {
  var steps = Array.prototype.slice.call(document.querySelectorAll('.trace .tl[data-ids]'));
  var body = document.body;
  body.setAttribute('data-steps', String(steps.length));
  if (steps.length === 0) return;
  var lit = [], at = -1;
  var bar = document.createElement('div');
  bar.className = 'stepper';
  var back = document.createElement('button'), next = document.createElement('button');
  var where = document.createElement('span');
  back.textContent = '\u2190 previous';
  next.textContent = 'next \u2192';
  bar.appendChild(back);
  bar.appendChild(next);
  bar.appendChild(where);
  var trace = document.querySelector('.trace');
  trace.parentNode.insertBefore(bar, trace);
  function show(k) {
    k = Math.max(0, Math.min(steps.length - 1, k));
    lit.forEach(function (e) { e.classList.remove('lit'); });
    if (at >= 0) steps[at].classList.remove('current');
    at = k;
    steps[at].classList.add('current');
    lit = steps[at].getAttribute('data-ids').split(' ').map(function (id) {
      return document.getElementById(id);
    }).filter(function (e) { return e && e.closest('figure'); });
    lit.forEach(function (e) { e.classList.add('lit'); });
    where.textContent = 'step ' + (at + 1) + ' of ' + steps.length + ' (the arrow keys step too)';
    body.setAttribute('data-step', String(at + 1));
  }
  back.addEventListener('click', function () { show(at - 1); });
  next.addEventListener('click', function () { show(at + 1); });
  steps.forEach(function (s, k) { s.addEventListener('click', function () { show(k); }); });
  document.addEventListener('keydown', function (e) {
    if (e.key === 'ArrowRight' || e.key === 'ArrowDown') { show(at + 1); e.preventDefault(); }
    if (e.key === 'ArrowLeft' || e.key === 'ArrowUp') { show(at - 1); e.preventDefault(); }
  });
  var wanted = /^#step-([0-9]+)$/.exec(location.hash);
  show(wanted ? parseInt(wanted[1], 10) - 1 : 0);
})();
)JS";

const char* const STYLE = R"CSS(
body { font-family: system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif; margin: 0; color: #1d1d1f;
       background: #f4f4f6; }
main { max-width: 1240px; margin: 0 auto; padding: 18px 24px 40px; }
h1 { font-size: 22px; margin: 6px 0 10px; }
h2 { font-size: 16px; margin: 0 0 8px; color: #333; }
section { background: #fff; border: 1px solid #dcdce0; border-radius: 6px; padding: 12px 16px; margin: 14px 0; }
pre, code, .trace, table.answers td { font-family: "DejaVu Sans Mono", Menlo, Consolas, monospace; font-size: 13px; }
pre { margin: 0; white-space: pre-wrap; word-break: break-all; }
.verdict { border-left: 5px solid #c0392b; }
.verdict ul { margin: 0; padding-left: 18px; }
.verdict li:first-child { font-weight: 600; color: #a02318; }
.replay pre { background: #f1f1f4; padding: 8px 10px; border-radius: 4px; }
table.answers { border-collapse: collapse; width: 100%; table-layout: fixed; }
table.answers th { text-align: left; font-size: 13px; color: #555; border-bottom: 1px solid #ccc; padding: 3px 8px; }
table.answers th:first-child, table.answers td.n { width: 56px; }
table.answers td { padding: 1px 8px; white-space: pre-wrap; word-break: break-all; vertical-align: top; }
table.answers tr.differs td { background: #fff4e5; }
table.answers tr.gap td { color: #888; font-style: italic; font-family: inherit; }
td.n, .n { color: #999; text-align: right; user-select: none; }
pre.numbered .n { display: inline-block; min-width: 3em; margin-right: 12px; }
mark { background: #ffd24d; color: #000; padding: 0 2px; border-radius: 2px; outline: 2px solid #e0a800; }
mark.ended { background: #fde2e2; outline-color: #d9534f; font-style: italic; }
.esc { background: #e8e0ff; color: #4b2a9b; border-radius: 2px; padding: 0 1px; }
.cut { color: #888; font-style: italic; }
.note { color: #666; font-size: 13px; }
.summary { font-size: 15px; }
.columns { display: grid; grid-template-columns: minmax(320px, 2fr) 3fr; gap: 14px; align-items: start; }
.columns section { margin: 0; }
#report-trace .trace { max-height: 85vh; overflow-y: auto; }
#report-picture { position: sticky; top: 8px; }
.trace .tl { white-space: pre-wrap; padding: 0 4px 0 calc(2em + 4px); text-indent: -2em; border-radius: 3px; }
.trace .tl[data-ids] { cursor: pointer; }
.trace .tl[data-ids]:hover { background: #eef3fb; }
.trace .tl.current { background: #dbe8ff; outline: 1px solid #7aa7e8; }
.stepper { margin: 0 0 8px; display: flex; gap: 8px; align-items: center; font-size: 13px; }
.stepper button { font: inherit; padding: 2px 10px; }
figure { margin: 0; }
figure svg { width: 100%; height: auto; display: block; }
figure svg .lit { stroke: #e6007e !important; stroke-width: 4px !important; stroke-opacity: 1 !important;
                  filter: drop-shadow(0 0 3px #e6007e); }
@media (max-width: 900px) { .columns { grid-template-columns: 1fr; } }
)CSS";

// SHA-256 (FIPS 180-4); its constants worked out from the primes as the standard defines them.
std::array<uint32_t, 64> round_constants() {
    std::array<uint32_t, 64> k{};
    int found = 0;
    for (int p = 2; found < 64; ++p) {
        bool prime = true;
        for (int d = 2; d * d <= p; ++d) prime = prime && p % d != 0;
        if (!prime) continue;
        const long double root = std::cbrt(static_cast<long double>(p));
        k[static_cast<size_t>(found++)] = static_cast<uint32_t>((root - std::floor(root)) * 4294967296.0L);
    }
    return k;
}

std::array<uint32_t, 8> initial_hash() {
    std::array<uint32_t, 8> h{};
    int found = 0;
    for (int p = 2; found < 8; ++p) {
        bool prime = true;
        for (int d = 2; d * d <= p; ++d) prime = prime && p % d != 0;
        if (!prime) continue;
        const long double root = std::sqrt(static_cast<long double>(p));
        h[static_cast<size_t>(found++)] = static_cast<uint32_t>((root - std::floor(root)) * 4294967296.0L);
    }
    return h;
}

uint32_t rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

std::array<unsigned char, 32> sha256(std::string_view data) {
    static const std::array<uint32_t, 64> k = round_constants();
    std::array<uint32_t, 8> h = initial_hash();
    std::string m(data);
    m += static_cast<char>(0x80);
    while (m.size() % 64 != 56) m += '\0';
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    for (int i = 7; i >= 0; --i) m += static_cast<char>((bits >> (8 * i)) & 0xFF);
    for (size_t chunk = 0; chunk < m.size(); chunk += 64) {
        uint32_t w[64];
        for (size_t i = 0; i < 16; ++i) {
            w[i] = 0;
            for (size_t b = 0; b < 4; ++b) w[i] = (w[i] << 8) | static_cast<unsigned char>(m[chunk + 4 * i + b]);
        }
        for (size_t i = 16; i < 64; ++i) {
            const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (size_t i = 0; i < 64; ++i) {
            const uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
    }
    std::array<unsigned char, 32> digest{};
    for (size_t i = 0; i < 32; ++i) digest[i] = static_cast<unsigned char>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

// Picture elements that only draw; anything else (script, foreignObject, image, style, a, animation) goes.
const std::set<std::string> DRAWING = {"svg",      "g",     "title", "desc",     "rect",           "line",
                                       "polyline", "polygon", "path", "circle",   "ellipse",        "text",
                                       "tspan",    "defs",  "marker", "clipPath", "linearGradient", "radialGradient",
                                       "stop",     "pattern", "symbol", "use"};

bool starts_with(std::string_view s, std::string_view head) {
    return s.substr(0, head.size()) == head;
}

bool attribute_kept(std::string_view name, std::string_view value) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (starts_with(lower, "on") || lower == "style") return false;
    if (lower.find(':') != std::string::npos && lower != "xmlns:xlink" && lower != "xlink:href") return false;
    if (lower == "href" || lower == "xlink:href") return starts_with(value, "#");
    // url(...) only to an element of the picture itself.
    for (size_t at = value.find("url("); at != std::string_view::npos; at = value.find("url(", at + 4))
        if (value.substr(at + 4, 1) != "#") return false;
    // The page's own ids stay the page's.
    if (lower == "id" && (value == "first-difference" || value == "first-difference-expected" || starts_with(value, "report-")))
        return false;
    return true;
}

void keep_drawing(pugi::xml_node node) {
    for (pugi::xml_node child = node.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_cdata) {
            node.insert_child_before(pugi::node_pcdata, child).set_value(child.value());
            node.remove_child(child);
        } else if (child.type() == pugi::node_element) {
            if (DRAWING.count(child.name()) == 0) {
                node.remove_child(child);
            } else {
                for (pugi::xml_attribute a = child.first_attribute(); a;) {
                    pugi::xml_attribute after = a.next_attribute();
                    if (!attribute_kept(a.name(), a.value())) child.remove_attribute(a);
                    a = after;
                }
                keep_drawing(child);
            }
        } else if (child.type() != pugi::node_pcdata) {
            node.remove_child(child);
        }
        child = next;
    }
}

bool number_after(std::string_view s, size_t at, size_t& value, size_t& end) {
    end = at;
    value = 0;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9' && end - at < 12) value = value * 10 + static_cast<size_t>(s[end++] - '0');
    return end > at;
}

std::string_view without_indent(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

}  // namespace

AnswerDifference answer_difference(std::string_view expected, std::string_view received) {
    AnswerDifference d;
    size_t i = 0, j = 0, line_e = 1, line_r = 1;
    auto skip = [](std::string_view s, size_t& k, size_t& line) {
        while (k < s.size() && is_space(s[k])) line += s[k++] == '\n';
    };
    for (size_t token = 0;; ++token) {
        skip(expected, i, line_e);
        skip(received, j, line_r);
        size_t ei = i, rj = j;
        while (ei < expected.size() && !is_space(expected[ei])) ++ei;
        while (rj < received.size() && !is_space(received[rj])) ++rj;
        if (ei == i && rj == j) return d;  // both ended together
        if (expected.substr(i, ei - i) != received.substr(j, rj - j)) {
            d.differs = true;
            d.token = token;
            d.expected_offset = i;
            d.expected_length = ei - i;
            d.expected_line = ei == i ? line_r : line_e;
            d.received_offset = j;
            d.received_length = rj - j;
            d.received_line = rj == j ? line_e : line_r;
            return d;
        }
        i = ei;
        j = rj;
    }
}

std::string html_text(std::string_view text) {
    std::string out;
    append_html(out, text);
    return out;
}

std::string page_svg(const std::string& svg) {
    pugi::xml_document doc;
    if (!doc.load_buffer(svg.data(), svg.size(), pugi::parse_default, pugi::encoding_utf8)) return "";
    pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) != "svg") return "";
    for (pugi::xml_attribute a = root.first_attribute(); a;) {
        pugi::xml_attribute after = a.next_attribute();
        if (!attribute_kept(a.name(), a.value())) root.remove_attribute(a);
        a = after;
    }
    keep_drawing(root);
    std::ostringstream out;
    root.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

std::vector<std::string> trace_line_ids(const std::string& program, std::string_view line) {
    std::vector<std::string> ids;
    const std::string_view s = without_indent(line);
    size_t n = 0, end = 0;
    if (program == "exitorder") {
        // "  3.   t = 6   right end (L)  label -3"
        if (number_after(s, 0, n, end) && s.substr(end, 1) == "." && without_indent(s.substr(end + 1)).substr(0, 4) == "t = ")
            ids.push_back("departure-" + std::to_string(n));
    } else if (program == "linestrike") {
        // "  rectangle 2: x 2..6, ..." and "line 1 (x = 3): removes rectangle 1 (weight 5), rectangle 2 (...); ..."
        if (starts_with(s, "rectangle ") && number_after(s, 10, n, end) && s.substr(end, 1) == ":") {
            ids.push_back("rect-" + std::to_string(n));
        } else if (starts_with(s, "line ") && number_after(s, 5, n, end) && s.substr(end, 2) == " (") {
            ids.push_back("line-" + std::to_string(n));
            const size_t removes = s.find("removes ");
            const std::string_view removed =
                removes == std::string_view::npos ? std::string_view() : s.substr(removes, s.find(';', removes) - removes);
            for (size_t at = removed.find("rectangle "); at != std::string_view::npos;
                 at = removed.find("rectangle ", at + 10))
                if (number_after(removed, at + 10, n, end)) ids.push_back("rect-" + std::to_string(n));
        }
    } else if (program == "sweeptour") {
        // "  point 2    at 1    t = 0 (the start)" and "turning points: ..."
        if (starts_with(s, "point ") && number_after(s, 6, n, end) && starts_with(without_indent(s.substr(end)), "at ")) {
            ids.push_back("point-" + std::to_string(n));
            ids.push_back("arrival-" + std::to_string(n));
        } else if (starts_with(s, "turning points")) {
            ids.push_back("walk");
        }
    }
    return ids;
}

std::string sha256_base64(std::string_view data) {
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::array<unsigned char, 32> d = sha256(data);
    std::string out;
    for (size_t i = 0; i < d.size(); i += 3) {
        const uint32_t v = (uint32_t{d[i]} << 16) | (i + 1 < d.size() ? uint32_t{d[i + 1]} << 8 : 0) |
                           (i + 2 < d.size() ? uint32_t{d[i + 2]} : 0);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < d.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < d.size() ? digits[v & 63] : '=';
    }
    return out;
}

std::string report_html(const ReportPage& page) {
    const std::string title = page.title.empty() ? std::string("failure") : page.title;
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Nothing from elsewhere, and no script but the page's own, whatever the texts below hold.
    out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
           "img-src data:; script-src 'sha256-" + sha256_base64(STEP_SCRIPT) + "'\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out += "<title>" + html_text(title) + "</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n<main>\n";
    out += "<h1>" + html_text(title) + "</h1>\n";
    out += "<section class=\"verdict\" id=\"report-verdict\">\n<h2>Verdict</h2>\n<ul>\n";
    for (const std::string& line : page.verdict) out += "<li>" + html_text(line) + "</li>\n";
    if (page.verdict.empty()) out += "<li>failed</li>\n";
    out += "</ul>\n</section>\n";
    if (!page.replay.empty())
        out += "<section class=\"replay\" id=\"report-replay\">\n<h2>Replay</h2>\n<pre>" + html_text(page.replay) +
               "</pre>\n</section>\n";
    out += answers_section(page);
    out += "<section id=\"report-input\">\n<h2>Input</h2>\n" + numbered_block(page.input, INPUT_LINES, "report-input-text");
    out += "</section>\n<div class=\"columns\">\n" + trace_section(page) + picture_section(page) + "</div>\n";
    out += "</main>\n<script>" + std::string(STEP_SCRIPT) + "</script>\n</body>\n</html>\n";
    return out;
}
