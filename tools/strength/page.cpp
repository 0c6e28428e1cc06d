/*
 * Builds the HTML page of a strength run as one string, with its style inside and no script.
 * strength_page_html writes the head and the score, then joins the marked source, the kill matrix
 * as SVG, the survivors and the list of mutants. name_of ties them together: the list uses a
 * mutant's name as an element id, and source marks and matrix rows link to it. Mutants are passed
 * around as indexes, so lines, and found and places when not empty, must run parallel to
 * page.mutants.
 */
#include "page.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "escape.h"
#include "page_assets.h"

namespace kit {

namespace {

constexpr size_t FOUND_LINES = 60;   // lines of a found input shown
constexpr size_t FOUND_BYTES = 300;  // bytes of one of its lines

// How bad a status is for the set: the mark of a site shows its worst mutant.
int badness(Status s) {
    // Pending ranks above killed, so a kill does not hide a neighbour that has not run. A token
    // with one killed and one survived mutant is marked survived, 4 over 2.
    switch (s) {
    case Status::survived: return 4;
    case Status::pending: return 3;
    case Status::killed: return 2;
    case Status::equivalent: return 1;
    case Status::unbuilt: return 0;
    }
    return 0;
}

// These are the class names PAGE_STYLE uses for source marks, legend keys and list items, so a
// change here needs one there. not-run has a hyphen because a space would make it two classes.
const char* status_class(Status s) {
    switch (s) {
    case Status::survived: return "survived";
    case Status::pending: return "not-run";
    case Status::killed: return "killed";
    case Status::equivalent: return "equivalent";
    case Status::unbuilt: return "unbuilt";
    }
    return "not-run";
}

const char* status_label(Status s) {
    switch (s) {
    case Status::survived: return "survived";
    case Status::pending: return "not run";
    case Status::killed: return "killed";
    case Status::equivalent: return "equivalent";
    case Status::unbuilt: return "did not build";
    }
    return "not run";
}

// With places given, the name is the one the mutant has in the whole run: index 0 with places[0] =
// 6 is m007. Ids and links must both come from here, or the links lead nowhere.
std::string name_of(const StrengthPage& page, size_t i) {
    return mutant_name(page.places.empty() ? i : page.places[i]);
}

// A mutant's kills by test: its row, or where it has none (first kills only) its killer's column.
std::vector<uint8_t> kills_of(const StrengthPage& page, const Mutant& m) {
    // A mutant that was not killed may come back with an empty row, so callers bound their loops
    // by the row's size as well as by the tests.
    if (!m.kills.empty() || m.status != Status::killed) return m.kills;
    std::vector<uint8_t> row(page.tests.size(), 0);
    const auto at = std::find(page.tests.begin(), page.tests.end(), m.killer);
    // A killer that is not among the page's tests leaves the row all 0.
    if (at != page.tests.end()) row[static_cast<size_t>(at - page.tests.begin())] = 1;
    return row;
}

// Text where markup of its own cannot be: attribute values and the picture's text. Non-printing bytes as \xNN
// (html_text would mark them with an element).
std::string plain_text(std::string_view s) {
    // terminal_text must go first, so that html_text no longer meets the bytes it would wrap in an
    // element.
    return html_text(terminal_text(s));
}

// Counts bytes, and most must be at least 1. With most 12, a 12-byte name stays whole and a
// 13-byte one keeps 11 bytes before the ellipsis.
std::string shortened(const std::string& s, size_t most) {
    return s.size() <= most ? s : s.substr(0, most - 1) + "\u2026";
}

// Sites that share bytes of the source, as one mark: the mutants of one token, and any that overlap them.
struct Mark {
    // The bytes [begin, end) of the source; mutants holds indexes into page.mutants, in order of
    // offset.
    size_t begin = 0, end = 0;
    std::vector<size_t> mutants;
    Status worst = Status::unbuilt;
};

// Sweeps the sites by offset and joins those that overlap: [4, 6), [5, 9) and [9, 10) give the
// marks [4, 9) and [9, 10), since sites that merely touch stay apart. The marks come out ascending
// and disjoint, which source_section needs.
std::vector<Mark> marks_of(const StrengthPage& page) {
    std::vector<size_t> order(page.mutants.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stable, so mutants at the same offset keep their order, and a mark's link goes to the
    // earliest of them.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return page.mutants[a].site.offset < page.mutants[b].site.offset; });
    std::vector<Mark> marks;
    for (size_t i : order) {
        const Site& s = page.mutants[i].site;
        // Such a mutant gets no mark in the source but still has its line in the list.
        if (s.offset + s.length > page.text.size() || s.length == 0) continue;  // not of this text
        if (marks.empty() || s.offset >= marks.back().end) marks.push_back({s.offset, s.offset + s.length, {}, Status::unbuilt});
        Mark& m = marks.back();
        m.end = std::max(m.end, s.offset + s.length);
        m.mutants.push_back(i);
        if (badness(page.mutants[i].status) > badness(m.worst) || m.mutants.size() == 1) m.worst = page.mutants[i].status;
    }
    return marks;
}

std::string line_number(size_t n) {
    // Room for the 20 digits of a 64-bit size_t. A number of more than 5 digits is not cut; it
    // takes more width.
    char text[24];
    std::snprintf(text, sizeof text, "%5zu", n);
    return std::string("<span class=\"n\">") + text + "</span>";
}

// text[from, to) with a line number after each newline that some text follows.
void append_source(std::string& out, std::string_view text, size_t from, size_t to, size_t& line) {
    // line is the caller's running count and carries over between calls, as the source is written
    // in pieces cut at the marks. For "a\nb\n" the numbers 1 and 2 appear but no 3, because
    // nothing follows the last newline.
    while (from < to) {
        const size_t nl = text.find('\n', from);
        const size_t end = nl == std::string_view::npos || nl >= to ? to : nl + 1;
        append_html(out, text.substr(from, end - from));
        // Where no newline was found, nl + 1 wraps to 0, which end cannot be as it lies past from.
        // So this is true only when the piece ends with a newline.
        if (end == nl + 1 && end < text.size()) out += line_number(++line);
        from = end;
    }
}

std::string source_section(const StrengthPage& page) {
    std::string out = "<section id=\"strength-source\">\n<h2>" + html_text(page.file) +
                      "</h2>\n<p class=\"note\">Each site is marked by its worst mutant; hover for its mutants, click "
                      "for their lines.</p>\n<pre class=\"source\" id=\"strength-source-text\">";
    // append_source writes a number after a newline, so the first line, which has none before it,
    // gets its number here.
    size_t line = 1, at = 0;
    out += line_number(line);
    // As marks ascend without overlap, at never passes m.begin, and each byte of the text is
    // written once, inside a link or between two.
    for (const Mark& m : marks_of(page)) {
        append_source(out, page.text, at, m.begin, line);
        std::string title;
        // &#10; is a line break within an attribute value, so the tooltip has a line per mutant.
        for (size_t i : m.mutants) title += (title.empty() ? "" : "&#10;") + plain_text(page.lines[i]);
        // The link can lead to one mutant only and takes the first; data-mutants names them all,
        // parted by spaces.
        out += "<a class=\"site " + std::string(status_class(m.worst)) + "\" href=\"#" + name_of(page, m.mutants[0]) +
               "\" title=\"" + title + "\" data-mutants=\"";
        for (size_t k = 0; k < m.mutants.size(); ++k) out += (k ? " " : "") + name_of(page, m.mutants[k]);
        out += "\">";
        append_source(out, page.text, m.begin, m.end, line);
        out += "</a>";
        at = m.end;
    }
    append_source(out, page.text, at, page.text.size(), line);
    return out + "</pre>\n</section>\n";
}

// The matrix's geometry: a cell per (mutant, test), sized so that the picture stays about a page wide.
struct Grid {
    size_t rows;
    int cw, ch, left, top;
    // Also called with t equal to the number of tests, and y with r equal to rows: that gives the
    // right and bottom edges for the frame, the bars and the picture's size.
    int x(size_t t) const { return left + static_cast<int>(t) * cw; }
    int y(size_t r) const { return top + static_cast<int>(r) * ch; }
};

std::string matrix_svg(const StrengthPage& page, const std::vector<size_t>& rows) {
    // Needs at least one test and one row, which matrix_section sees to: both counts are divisors
    // below, and max_element needs an element to point at.
    const size_t T = page.tests.size();
    size_t label = 1;  // the longest test name shown over its column
    for (const std::string& t : page.tests) label = std::max(label, std::min<size_t>(t.size(), 12));
    // Cells shrink as the run grows, within limits: 40 tests give 720 / 40 = 18 wide, 200 tests
    // give 3, raised to 4, so a large matrix grows wider than 720. The top margin leaves 7 units
    // per character for the upright test names, 96 for 12 characters.
    Grid g{rows.size(), std::clamp(static_cast<int>(720 / T), 4, 22), std::clamp(static_cast<int>(1400 / rows.size()), 3, 14),
           64, 12 + 7 * static_cast<int>(label)};
    const int bars = 40;  // height of the tests' kill counts under the grid
    const int width = std::max(g.x(T) + 12, g.left + 200), height = g.y(g.rows) + bars + 26;
    // Per test: the mutants it kills (or kills first), and those no other test kills.
    std::vector<size_t> kills(T, 0), alone(T, 0);
    for (size_t i : rows) {
        const std::vector<uint8_t> k = kills_of(page, page.mutants[i]);
        // The number of tests that kill this mutant; at 1, the test counted below is the only one
        // and its alone goes up.
        const size_t n = static_cast<size_t>(std::count(k.begin(), k.end(), 1));
        for (size_t t = 0; t < std::min(T, k.size()); ++t)
            if (k[t]) ++kills[t], alone[t] += n == 1;
    }
    // At least 1, so the bar heights can be divided by it even when no test killed anything.
    const size_t most = std::max<size_t>(1, *std::max_element(kills.begin(), kills.end()));
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"kill-matrix\" viewBox=\"0 0 " + std::to_string(width) +
                      " " + std::to_string(height) + "\" width=\"" + std::to_string(width) + "\" height=\"" +
                      std::to_string(height) + "\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"10\">\n";
    out += "<rect x=\"" + std::to_string(g.left) + "\" y=\"" + std::to_string(g.top) + "\" width=\"" +
           std::to_string(g.x(T) - g.left) + "\" height=\"" + std::to_string(g.y(g.rows) - g.top) +
           "\" fill=\"#ffffff\" stroke=\"#888888\"/>\n";
    // Rounded up so that the names stand at least 11 units apart: cells 4 wide give (11 + 3) / 4 =
    // 3, a name every 12 units.
    const size_t column_step = static_cast<size_t>((11 + g.cw - 1) / g.cw);
    for (size_t t = 0; t < T; ++t) {
        const int cx = g.x(t) + g.cw / 2;
        std::string title = "test " + plain_text(page.tests[t]) + ": " + (page.every_test ? "kills " : "kills first ") +
                            std::to_string(kills[t]) + (kills[t] == 1 ? " mutant" : " mutants");
        // Left out when runs stopped at the first kill: whether another test would also have
        // killed the mutant is then not known.
        if (page.every_test) title += ", " + std::to_string(alone[t]) + " that no other test kills";
        out += "<g class=\"test\" data-test=\"" + plain_text(page.tests[t]) + "\"><title>" + title + "</title>";
        if (t % column_step == 0)
            out += "<text x=\"" + std::to_string(cx + 3) + "\" y=\"" + std::to_string(g.top - 4) +
                   "\" transform=\"rotate(-90 " + std::to_string(cx + 3) + " " + std::to_string(g.top - 4) + ")\">" +
                   plain_text(shortened(page.tests[t], 12)) + "</text>";
        // Scaled to the best test, which gets the full 40: with most 8, a test with 2 kills gets
        // 40 * 2 / 8 = 10. Multiplying before dividing keeps the fraction from being lost early.
        const int h = static_cast<int>(static_cast<size_t>(bars) * kills[t] / most);
        out += "<rect class=\"bar\" x=\"" + std::to_string(g.x(t) + 1) + "\" y=\"" + std::to_string(g.y(g.rows) + 4 + bars - h) +
               "\" width=\"" + std::to_string(std::max(1, g.cw - 2)) + "\" height=\"" + std::to_string(h) +
               "\" fill=\"#5b7fbf\"/></g>\n";
    }
    const size_t row_step = static_cast<size_t>((11 + g.ch - 1) / g.ch);
    // Far enough above the grid for the first row to pass the distance test below.
    int labelled = -100;  // where the last row's name was written: names never overlap
    for (size_t r = 0; r < rows.size(); ++r) {
        const Mutant& m = page.mutants[rows[r]];
        const std::string name = name_of(page, rows[r]);
        const bool survived = m.status == Status::survived;
        const std::string y = std::to_string(g.y(r));
        out += "<a href=\"#" + name + "\"><g class=\"row " + status_class(m.status) + "\" data-mutant=\"" + name + "\">";
        out += "<title>" + plain_text(page.lines[rows[r]]) + "</title>";
        // The strip behind the name is drawn for each row, clear unless the mutant survived.
        // Opacity 0 still takes the pointer, where a fill of none would not, so tooltip and link
        // work there too.
        out += "<rect x=\"0\" y=\"" + y + "\" width=\"" + std::to_string(g.left) + "\" height=\"" + std::to_string(g.ch) +
               "\" fill=\"" + (survived ? "#f8c9c4" : "#ffffff") + "\" fill-opacity=\"" + (survived ? "1" : "0") + "\"/>";
        // Survivors may be named out of step, but still not within 10 units of the last name. In
        // rows 3 high, after a name on row 0, a survivor on row 2 (6 units down) stays unnamed and
        // one on row 4 (12 units) is named.
        if ((r % row_step == 0 || survived) && g.y(r) - labelled >= 10) {
            labelled = g.y(r);
            out += "<text x=\"4\" y=\"" + std::to_string(g.y(r) + g.ch - 1) + "\" fill=\"" +
                   (survived ? "#a02318" : "#333333") + "\">" + name + "</text>";
        }
        const std::vector<uint8_t> row = kills_of(page, m);
        const auto first = std::find(row.begin(), row.end(), 1);
        for (size_t t = 0; t < std::min(T, row.size()); ++t) {
            const bool kill = row[t] != 0;
            // In a run that stopped at first kills, the columns after the killer are grey because
            // those tests were not run. The ones before it ran without a kill and stay white. If
            // the row has no 1, first is its end and nothing turns grey.
            const bool unknown = !kill && !page.every_test && m.status == Status::killed &&
                                 t > static_cast<size_t>(first - row.begin());
            if (!kill && !unknown) continue;
            const bool is_first = kill && row.begin() + static_cast<long>(t) == first;
            out += std::string("<rect class=\"") + (kill ? (is_first ? "kill first" : "kill") : "unknown") + "\" x=\"" +
                   std::to_string(g.x(t)) + "\" y=\"" + y + "\" width=\"" + std::to_string(g.cw) + "\" height=\"" +
                   std::to_string(g.ch) + "\" fill=\"" + (kill ? (is_first ? "#1e7b3c" : "#58b36f") : "#e4e4e8") +
                   "\" stroke=\"#ffffff\" stroke-width=\"" + (g.ch > 5 ? "1" : "0.3") + "\" data-test=\"" +
                   plain_text(page.tests[t]) + "\"><title>" + name + " \u00d7 test " + plain_text(page.tests[t]) + ": " +
                   (kill ? (is_first ? "killed (its first kill)" : "killed") : "not run (stopped at its first kill)") +
                   "</title></rect>";
        }
        out += "</g></a>\n";
    }
    out += "<text x=\"" + std::to_string(g.left) + "\" y=\"" + std::to_string(height - 6) + "\" fill=\"#555555\">" +
           std::string(page.every_test ? "kills of each test" : "first kills of each test") + "</text>\n";
    return out + "</svg>";
}

std::string matrix_section(const StrengthPage& page) {
    std::string out = "<section id=\"strength-matrix\">\n<h2>Kill matrix</h2>\n";
    std::vector<size_t> rows;
    for (size_t i = 0; i < page.mutants.size(); ++i)
        if (page.mutants[i].status == Status::killed || page.mutants[i].status == Status::survived) rows.push_back(i);
    // Besides giving the reader a note, this return keeps matrix_svg from dividing by zero.
    if (rows.empty() || page.tests.empty())
        return out + "<p class=\"note\">No mutant was run over a test: nothing to draw.</p>\n</section>\n";
    out += "<p class=\"note\">A row per mutant that ran, a column per test; a dark cell is a mutant's first killing "
           "test, a light green one a later kill";
    out += page.every_test ? ". Every mutant ran every test, so the matrix is whole.</p>\n"
                           : "; grey cells were not run: each mutant stopped at its first kill, so only first kills "
                             "are known.</p>\n";
    return out + "<figure>" + matrix_svg(page, rows) + "</figure>\n</section>\n";
}

// A found input, its first lines, each cut.
std::string input_block(std::string_view input) {
    std::string out = "<pre class=\"numbered\">";
    // at is the start of the next line to show. After a last line without a newline it becomes
    // size + 1, so the tests against the size use less-than, not inequality.
    size_t line = 0, at = 0;
    for (; at < input.size() && line < FOUND_LINES; ++line) {
        const size_t nl = input.find('\n', at);
        const size_t end = nl == std::string_view::npos ? input.size() : nl;
        out += line_number(line + 1);
        append_html(out, input.substr(at, std::min(end - at, FOUND_BYTES)));
        // The limit is per line and in bytes: a line of 300 is shown whole, one of 301 loses its
        // last byte and gets the ellipsis.
        if (end - at > FOUND_BYTES) out += "<span class=\"cut\">\u2026</span>";
        out += "\n";
        at = end + 1;
    }
    out += "</pre>\n";
    // Counts the lines left out whole: of 100 lines, the bytes from the 61st on. What was cut from
    // the long lines above is not in the number.
    if (at < input.size())
        out += "<p class=\"note\">\u22ef the rest of the input (" + std::to_string(input.size() - std::min(at, input.size())) +
               " bytes) not shown.</p>\n";
    return out;
}

std::string survivors_section(const StrengthPage& page) {
    std::string out = "<section id=\"strength-survivors\">\n<h2>Survivors</h2>\n";
    size_t count = 0;
    for (size_t i = 0; i < page.mutants.size(); ++i) {
        if (page.mutants[i].status != Status::survived) continue;
        ++count;
        out += "<div class=\"survivor\" data-mutant=\"" + name_of(page, i) + "\"><p><code>" + html_text(page.lines[i]) +
               "</code></p>\n";
        // Tested first, so an unreached mutant gets its own reason even when found is empty. After
        // that, an empty found means no search at all, while an empty found[i] means a search that
        // came to nothing. unreached may be shorter than the mutants, hence the bound.
        if (i < page.unreached.size() && page.unreached[i])
            out += "<p class=\"note\">Not searched: no valid input reaches its line.</p>\n";
        else if (page.found.empty()) out += "<p class=\"note\">No search for a killing input was run.</p>\n";
        else if (page.found[i].empty()) out += "<p class=\"note\">No killing input found.</p>\n";
        else out += "<p>A killing input:</p>\n" + input_block(page.found[i]);
        out += "</div>\n";
    }
    if (count == 0) out += "<p class=\"note\">None: every killable mutant was killed.</p>\n";
    return out + "</section>\n";
}

std::string mutants_section(const StrengthPage& page) {
    std::string out = "<section id=\"strength-mutants\">\n<h2>Mutants</h2>\n<ul class=\"mutants\">\n";
    // Lists each mutant whatever its status, so that links from the source and the matrix have an
    // element to land on; the li:target rule then outlines it.
    for (size_t i = 0; i < page.mutants.size(); ++i)
        out += "<li id=\"" + name_of(page, i) + "\" class=\"" + status_class(page.mutants[i].status) + "\"><code>" +
               html_text(page.lines[i]) + "</code></li>\n";
    return out + "</ul>\n</section>\n";
}

// Written after REPORT_STYLE in the same style element, so where two rules are equally specific
// these win. The figure rules let a wide matrix scroll sideways at its own size instead of being
// squeezed into the page.
const char* const PAGE_STYLE = R"CSS(
.score p { font-size: 16px; margin: 0 0 6px; }
.legend span { display: inline-block; margin-right: 14px; font-size: 13px; }
pre.source .n { display: inline-block; min-width: 3em; margin-right: 12px; }
a.site { color: inherit; text-decoration: none; border-radius: 2px; padding: 0 1px; }
.site.killed, .key.killed { background: #c8ecd2; outline: 1px solid #2e9d4f; }
.site.survived, .key.survived { background: #f8c9c4; outline: 2px solid #c0392b; font-weight: 700; }
.site.equivalent, .key.equivalent { background: #e4e4e8; outline: 1px dashed #888; }
.site.unbuilt, .key.unbuilt { background: #fbe7b5; outline: 1px dotted #b07d00; }
.site.not-run, .key.not-run { background: #dbe8ff; outline: 1px solid #7aa7e8; }
ul.mutants { list-style: none; padding: 0; margin: 0; font-size: 13px; }
ul.mutants li { padding: 1px 6px; border-left: 5px solid #ccc; margin: 1px 0; }
ul.mutants li.killed { border-color: #2e9d4f; }
ul.mutants li.survived { border-color: #c0392b; background: #fff1ef; }
ul.mutants li.equivalent { border-color: #999; }
ul.mutants li.unbuilt { border-color: #d4a017; }
ul.mutants li:target { outline: 2px solid #e6007e; }
#strength-matrix figure { overflow-x: auto; }
#strength-matrix figure svg { width: auto; max-width: none; }
.survivor { border-top: 1px solid #eee; padding: 4px 0; }
)CSS";

}  // namespace

std::string strength_page_html(const StrengthPage& page) {
    // The sections index these vectors by mutant without a check, so the lengths are compared once
    // here, in builds that keep assertions. unreached is not among them, as survivors_section
    // bounds it itself.
    assert(page.lines.size() == page.mutants.size() && (page.found.empty() || page.found.size() == page.mutants.size()) &&
           (page.places.empty() || page.places.size() == page.mutants.size()));
    const std::string title = page.title.empty() ? std::string("strength") : page.title;
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Nothing from elsewhere and no script at all, whatever the source holds.
    out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out += "<title>" + plain_text(title) + "</title>\n<style>" + REPORT_STYLE + PAGE_STYLE + "</style>\n</head>\n<body>\n<main>\n";
    out += "<h1>" + html_text(title) + "</h1>\n";
    // Indexed by the value of Status, so the size must match the number of its enumerators.
    size_t count[5] = {};
    for (const Mutant& m : page.mutants) ++count[static_cast<int>(m.status)];
    out += "<section class=\"score\" id=\"strength-score\">\n<h2>Score</h2>\n<p>" + html_text(page.score) +
           "</p>\n<p class=\"legend\">";
    for (Status s : {Status::killed, Status::survived, Status::equivalent, Status::unbuilt, Status::pending}) {
        // Mutants not run are mentioned only when there are some; the other four statuses are
        // shown even at 0.
        if (s == Status::pending && count[int(s)] == 0) continue;
        out += "<span><span class=\"key " + std::string(status_class(s)) + "\">" + status_label(s) + "</span> " +
               std::to_string(count[int(s)]) + "</span>";
    }
    out += "</p>\n</section>\n";
    out += source_section(page) + matrix_section(page) + survivors_section(page) + mutants_section(page);
    return out + "</main>\n</body>\n</html>\n";
}

}  // namespace kit
