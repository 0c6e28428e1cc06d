#include "report.h"

#include <nettle/base64.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>

#include "escape.h"
#include "page_assets.h"
#include "page_svg.h"
#include "answer_stream.h"
#include "verdict.h"

namespace kit {

namespace {

// How much of each text the page shows. A solution may write 64 MiB on one line; the page stays small.
constexpr size_t HEAD_LINES = PAGE_HEAD_LINES;  // lines shown from the top of the answers
constexpr size_t INPUT_LINES = 400;       // lines shown from the top of the input
constexpr size_t TRACE_LINES = 3000;      // lines of the trace
constexpr size_t STDERR_LINES = 100;      // lines shown from the end of standard error
constexpr size_t AROUND_DIFFERENCE = PAGE_AROUND;  // lines shown on each side of the first difference
constexpr size_t LINE_BYTES = 400;        // bytes of one line
constexpr size_t TOKEN_BYTES = 200;       // bytes of a marked token
constexpr size_t SVG_BYTES = 8u << 20;    // a larger picture is not put into the page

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
// text ended on an earlier one. part(from, n) gives bytes of the line: it need hold only those shown.
template <class Part>
std::string line_html(Part part, size_t line_begin, size_t line_length, size_t mark, size_t length, bool mark_here,
                      const char* id) {
    std::string out;
    const size_t size = line_length;
    auto cut_note = [](size_t left) {
        return "<span class=\"cut\">\u2026 " + bytes_text(left) + " more on this line</span>";
    };
    if (!mark_here) {
        append_html(out, part(0, LINE_BYTES));
        if (size > LINE_BYTES) out += cut_note(size - LINE_BYTES);
        return out;
    }
    const size_t at = mark >= line_begin && mark <= line_begin + size ? mark - line_begin : size;
    length = std::min(length, size - at);
    size_t from = 0;
    if (at > LINE_BYTES / 2) {
        // The token lies far into a long line: a little of the start, then the part around it.
        append_html(out, part(0, 40));
        from = at - 80;
        out += "<span class=\"cut\">\u2026 " + bytes_text(from - 40) + " \u2026</span>";
    }
    append_html(out, part(from, at - from));
    out += std::string("<mark id=\"") + id + "\"" + (length == 0 ? " class=\"ended\">(end of output)" : ">");
    if (length > 0) {
        append_html(out, part(at, std::min(length, TOKEN_BYTES)));
        if (length > TOKEN_BYTES) out += "<span class=\"cut\">\u2026 " + bytes_text(length - TOKEN_BYTES) + " more</span>";
    }
    out += "</mark>";
    const size_t after = at + length;
    const size_t shown = std::min(size - after, from == 0 && after < LINE_BYTES ? LINE_BYTES - after : 80);
    append_html(out, part(after, shown));
    if (after + shown < size) out += cut_note(size - after - shown);
    return out;
}

// A line of a whole text.
std::string line_html(std::string_view s, const LineSpan& line) {
    const std::string_view text = s.substr(line.begin, line.end - line.begin);
    return line_html([&](size_t from, size_t n) { return text.substr(from, n); }, line.begin, text.size(), 0, 0, false, "");
}

// A kept line, marked at [mark, mark + length) when mark_here.
std::string line_html(const KeptLine& line, size_t mark, size_t length, bool mark_here, const char* id) {
    return line_html([&](size_t from, size_t n) { return line.part(from, n); }, line.begin, line.length, mark, length,
                     mark_here, id);
}

// The token [offset, offset + n) of a kept text, as far as it was kept.
std::string_view kept_token(const KeptText& text, const TokenPlace& place, size_t n) {
    const KeptLine* line = text.line(place.line);
    if (!line || place.offset < line->begin) return {};
    return line->part(place.offset - line->begin, std::min(place.length, n));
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

// Answer tokens in a text, read as compare_answers reads them (white space as the formatted reads skip it).
size_t token_count(std::string_view s) {
    size_t n = 0;
    bool inside = false;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        const bool space = c == ' ' || (c >= '\t' && c <= '\r');
        n += !space && !inside;
        inside = !space;
    }
    return n;
}

std::string code_html(std::string_view text) {
    std::string out = "<code>";
    append_html(out, text.substr(0, TOKEN_BYTES));
    return out + "</code>";
}

// Each side of the page's answers: what was kept of it, or (a whole text) the lines the page shows, those
// around d's tokens and around line `also` among them.
std::pair<KeptText, KeptText> page_sides(const ReportPage& page, const Difference& d, size_t also = 0) {
    std::vector<size_t> lines = page_lines(d);
    for (size_t k = also > AROUND_DIFFERENCE ? also - AROUND_DIFFERENCE : 1; also != 0 && k <= also + AROUND_DIFFERENCE; ++k)
        lines.push_back(k);
    std::sort(lines.begin(), lines.end());
    return {page.expected_lines ? *page.expected_lines : keep_lines(page.expected, lines),
            page.received_lines ? *page.received_lines : keep_lines(page.received, lines)};
}

// Lines 1..total of ours and of the solution's, side by side: the first HEAD_LINES, those around line `also`
// (0: none) and, when mark, those around d's tokens, which are marked. A line that was not kept says so.
std::string answers_table(const KeptText& want, const KeptText& got, size_t total, const Difference& d, bool mark,
                          size_t also = 0) {
    const TokenPlace &ours = d.expected, &theirs = d.got;
    std::vector<size_t> around{also};
    if (mark) around = {ours.line, theirs.line};
    const std::set<size_t> rows = shown_lines(total, HEAD_LINES, around);
    std::string out = "<table class=\"answers\">\n<thead><tr><th>line</th><th>expected (ours)</th><th>received (the "
                      "solution)</th></tr></thead>\n<tbody>\n";
    auto cell = [&](const KeptText& text, size_t row, const TokenPlace& place, const char* id) {
        const bool mark_here = mark && row == place.line;
        if (const KeptLine* line = text.line(row)) return line_html(*line, place.offset, place.length, mark_here, id);
        if (mark_here && place.length == 0)
            return std::string("<mark id=\"") + id + "\" class=\"ended\">(end of output)</mark>";
        if (row <= text.lines) return std::string("<span class=\"cut\">\u2026 not kept</span>");
        return std::string();
    };
    size_t previous = 0;
    for (size_t row : rows) {
        if (row > previous + 1) out += "<tr class=\"gap\"><td></td><td colspan=\"2\">" + gap_note(row - previous - 1) + "</td></tr>\n";
        previous = row;
        const bool marked = mark && (row == ours.line || row == theirs.line);
        out += std::string("<tr") + (marked ? " class=\"differs\"" : "") + "><td class=\"n\">" + std::to_string(row) + "</td><td>";
        out += cell(want, row, ours, "first-difference-expected");
        out += "</td><td>";
        out += cell(got, row, theirs, "first-difference");
        out += "</td></tr>\n";
    }
    if (total > previous) out += "<tr class=\"gap\"><td></td><td colspan=\"2\">" + gap_note(total - previous) + "</td></tr>\n";
    if (total == 0) out += "<tr><td></td><td colspan=\"2\" class=\"note\">both are empty</td></tr>\n";
    out += "</tbody>\n</table>\n<p class=\"note\">Ours: " + plural(want.lines, "line", "lines") + ", " +
           bytes_text(want.size) + ". The solution's: " + plural(got.lines, "line", "lines") + ", " +
           bytes_text(got.size) + ". White space between answers does not matter.</p>\n";
    return out;
}

std::string answers_section(const ReportPage& page) {
    // The verdict's own comparison: the page marks the token the verdict names.
    const Difference d = page.difference ? *page.difference : compare_answers(page.expected, page.received);
    const bool differs = d.token != SIZE_MAX;
    const TokenPlace &ours = d.expected, &theirs = d.got;
    const auto [want, got] = page_sides(page, d);
    std::string out = "<section id=\"report-answers\">\n<h2>Answers</h2>\n<p class=\"summary\">";
    if (!differs) {
        out += "The solution's answers agree with ours token by token; the verdict above comes from how its run ended.";
    } else if (theirs.length == 0) {
        out += "The solution's output ends after " + plural(d.token, "answer", "answers") + "; ours goes on with " +
               code_html(kept_token(want, ours, TOKEN_BYTES)) + " (line " + std::to_string(ours.line) + ").";
    } else if (ours.length == 0) {
        out += "The solution writes more than our " + plural(d.token, "answer", "answers") + ": " +
               code_html(kept_token(got, theirs, TOKEN_BYTES)) + " (line " + std::to_string(theirs.line) + ").";
    } else {
        out += "First difference at answer " + std::to_string(d.token + 1) + ": expected " +
               code_html(kept_token(want, ours, TOKEN_BYTES)) + " (line " + std::to_string(ours.line) + "), received " +
               code_html(kept_token(got, theirs, TOKEN_BYTES)) + " (line " + std::to_string(theirs.line) + ").";
    }
    out += "</p>\n";
    size_t total = std::max(want.lines, got.lines);
    if (differs) total = std::max({total, ours.line, theirs.line});
    return out + answers_table(want, got, total, d, differs) + "</section>\n";
}

// A run stopped at its limit: how long it ran, how far its answers got and whether they match ours so far, and
// the largest input of its kind that passed. The end of its output is where it was stopped, no difference.
std::string time_out_section(const ReportPage& page) {
    const TimeOut& t = *page.time_out;
    const Difference d = page.difference ? *page.difference : compare_answers(page.expected, page.received);
    const TokenPlace &ours = d.expected, &theirs = d.got;
    const size_t got_lines = page.received_lines ? page.received_lines->lines : line_count(page.received);
    const auto [want, got] = page_sides(page, d, got_lines);
    const size_t our_answers = token_count(page.expected);
    char text[96];
    std::snprintf(text, sizeof text, "Stopped after %.2f s; its limit is %g s.", t.seconds, t.limit);
    std::string out = "<section id=\"report-answers\">\n<h2>Answers</h2>\n<p class=\"summary\" id=\"time-out-time\">" +
                      std::string(text) + "</p>\n<p class=\"summary\" id=\"time-out-answers\">";
    const std::string_view our_token = kept_token(want, ours, SIZE_MAX), their_token = kept_token(got, theirs, SIZE_MAX);
    // Killed while writing: the last bytes out may be the start of an answer.
    const bool cut_short = d.token != SIZE_MAX && theirs.length > 0 && theirs.offset + theirs.length == got.size &&
                           their_token.size() < our_token.size() && our_token.substr(0, their_token.size()) == their_token;
    // Only a token of each that differs is marked: where one of them ended, the summary says so.
    const bool mark = d.token != SIZE_MAX && theirs.length > 0 && ours.length > 0 && !cut_short;
    size_t total = got.lines;
    if (d.token == SIZE_MAX) {
        out += "Every one of our " + plural(our_answers, "answer", "answers") + " came, and they match ours; it did not "
               "end within the limit.";
        total = std::max(total, want.lines);
    } else if (theirs.length == 0 || cut_short) {
        const std::string cut = code_html(their_token) + " of ours, " + code_html(our_token);
        if (d.token == 0)
            out += cut_short ? "No whole answer came before it was stopped; the first was cut short there: " + cut + "."
                             : "No answer came before it was stopped (ours are " + std::to_string(our_answers) + ").";
        else
            out += plural(d.token, "answer", "answers") + " of our " + std::to_string(our_answers) +
                   " came before it was stopped, and they match ours so far" +
                   (cut_short ? "; the next was cut short there: " + cut : std::string()) + ".";
        total = std::max(total, ours.line);
    } else if (ours.length == 0) {
        out += "All " + plural(d.token, "answer", "answers") + " of ours came, and more: " + code_html(their_token) +
               " (line " + std::to_string(theirs.line) + ").";
        total = std::max(total, theirs.line);
    } else {
        out += plural(token_count(page.received), "answer", "answers") + " came before it was stopped; the first that differs is "
               "answer " + std::to_string(d.token + 1) + ": expected " + code_html(our_token) + " (line " +
               std::to_string(ours.line) + "), received " + code_html(their_token) + " (line " +
               std::to_string(theirs.line) + ").";
        total = std::max({total, ours.line, theirs.line});
    }
    out += "</p>\n";
    if (!t.largest_passed.empty())
        out += "<p class=\"summary\" id=\"time-out-largest\">The largest input of its kind that passed: " +
               html_text(t.largest_passed) + ".</p>\n";
    // Where it was stopped: the last lines that came.
    return out + answers_table(want, got, total, d, mark, got.lines) + "</section>\n";
}

// A text as numbered lines, the first `head` of them, each cut at LINE_BYTES.
std::string numbered_block(std::string_view text, size_t head, const char* id) {
    const size_t total = line_count(text);
    const std::set<size_t> rows = shown_lines(total, head, {});
    std::string out = std::string("<pre class=\"numbered\" id=\"") + id + "\">";
    for (const LineSpan& line : lines_numbered(text, rows)) {
        char number[24];
        std::snprintf(number, sizeof number, "%5zu", line.number);
        out += std::string("<span class=\"n\">") + number + "</span>" + line_html(text, line) + "\n";
    }
    out += "</pre>\n";
    if (total > head)
        out += "<p class=\"note\">" + gap_note(total - head) + " (the whole text: " + plural(total, "line", "lines") +
               ", " + bytes_text(text.size()) + ").</p>\n";
    return out;
}

// The end of standard error, where a crash says why: its last STDERR_LINES lines, numbered as they stand in what
// was kept.
std::string stderr_section(const ReportPage& page) {
    std::string out = "<section id=\"report-stderr\">\n<h2>Standard error</h2>\n";
    const std::string_view err = page.standard_error;
    if (err.empty() && page.standard_error_dropped == 0)
        return out + "<p class=\"note\">Nothing on standard error.</p>\n</section>\n";
    const size_t total = line_count(err);
    const size_t first = total > STDERR_LINES ? total - STDERR_LINES + 1 : 1;
    std::set<size_t> rows;
    for (size_t k = first; k <= total; ++k) rows.insert(k);
    std::string left_out;
    if (first > 1) left_out = plural(first - 1, "line", "lines") + " before these not shown";
    if (page.standard_error_dropped > 0)
        left_out += (left_out.empty() ? "" : "; ") + bytes_text(page.standard_error_dropped) + " before them not kept";
    if (!left_out.empty()) out += "<p class=\"note\">\u22ef " + left_out + ".</p>\n";
    out += "<pre class=\"numbered\" id=\"report-stderr-text\">";
    for (const LineSpan& line : lines_numbered(err, rows)) {
        char number[24];
        std::snprintf(number, sizeof number, "%5zu", line.number);
        out += std::string("<span class=\"n\">") + number + "</span>" + line_html(err, line) + "\n";
    }
    return out + "</pre>\n</section>\n";
}

std::string trace_section(const ReportPage& page) {
    std::string out = "<section id=\"report-trace\">\n<h2>Trace</h2>\n";
    if (page.trace.empty()) return out + "<p class=\"note\">No trace.</p>\n</section>\n";
    const std::string_view trace = page.trace;
    const size_t total = line_count(trace);
    std::set<size_t> rows = shown_lines(total, TRACE_LINES, {});
    out += "<div class=\"trace\">\n";
    auto step = page.steps.begin();
    for (const LineSpan& line : lines_numbered(trace, rows)) {
        while (step != page.steps.end() && step->offset < line.begin) ++step;
        std::string ids;
        if (step != page.steps.end() && step->offset == line.begin)
            for (const std::string& id : step->ids) ids += (ids.empty() ? "" : " ") + id;
        out += "<div class=\"tl\"";
        if (!ids.empty()) out += " data-ids=\"" + html_text(ids) + "\"";
        out += ">" + line_html(trace, line) + "</div>\n";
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

}  // namespace

std::string sha256_base64(std::string_view data) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, data.size(), reinterpret_cast<const uint8_t*>(data.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    char text[BASE64_ENCODE_RAW_LENGTH(SHA256_DIGEST_SIZE)];
    base64_encode_raw(text, sizeof digest, digest);
    return std::string(text, sizeof text);
}

std::string report_html(const ReportPage& page) {
    const std::string title = page.title.empty() ? std::string("failure") : page.title;
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Nothing from elsewhere, and no script but the page's own, whatever the texts below hold.
    out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
           "img-src data:; script-src 'sha256-" + sha256_base64(REPORT_SCRIPT) + "'\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out += "<title>" + html_text(title) + "</title>\n<style>" + REPORT_STYLE + "</style>\n</head>\n<body>\n<main>\n";
    out += "<h1>" + html_text(title) + "</h1>\n";
    out += "<section class=\"verdict\" id=\"report-verdict\">\n<h2>Verdict</h2>\n<ul>\n";
    for (const std::string& line : page.verdict) out += "<li>" + html_text(line) + "</li>\n";
    if (page.verdict.empty()) out += "<li>failed</li>\n";
    out += "</ul>\n</section>\n";
    if (!page.replay.empty())
        out += "<section class=\"replay\" id=\"report-replay\">\n<h2>Replay</h2>\n<pre>" + html_text(page.replay) +
               "</pre>\n</section>\n";
    out += page.time_out ? time_out_section(page) : answers_section(page);
    out += stderr_section(page);
    out += "<section id=\"report-input\">\n<h2>Input</h2>\n" + numbered_block(page.input, INPUT_LINES, "report-input-text");
    out += "</section>\n<div class=\"columns\">\n" + trace_section(page) + picture_section(page) + "</div>\n";
    out += "</main>\n<script>" + std::string(REPORT_SCRIPT) + "</script>\n</body>\n</html>\n";
    return out;
}

}  // namespace kit
