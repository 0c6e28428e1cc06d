// strength's page: every site marked by its worst mutant with its mutants' lines, the source unchanged around the
// marks, the matrix's cells where the kills rows put them (whole, or first kills and cells not run), the survivors
// with their found inputs, hostile names kept as text; then in Chromium, the matrix drawn inside its picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "browser.h"
#include "page.h"
#include "page_svg.h"

using namespace kit;

namespace {

const char* const SOURCE = R"(int pick(int a, int b) {
    if (a < b) return a + 1;
    long long p = a * b;
    return p % 7 != 0;
}
)";

// A mutant of the token's first occurrence in SOURCE, changed to `to`, with its status and kills row.
Mutant mutant(const std::string& token, const std::string& to, Status status, std::vector<uint8_t> kills = {}) {
    const std::string text = SOURCE;
    Mutant m;
    m.site.offset = text.find(token);
    m.site.length = token.size();
    m.site.line = 1 + static_cast<unsigned>(std::count(text.begin(), text.begin() + static_cast<long>(m.site.offset), '\n'));
    m.site.column = static_cast<unsigned>(m.site.offset - text.rfind('\n', m.site.offset - 1));
    m.site.from = token;
    m.site.to = to;
    m.status = status;
    m.kills = std::move(kills);
    return m;
}

// Mutants of every status over three tests; '<' has a survivor among killed ones, '*' only killed ones.
StrengthPage fixture(bool every_test) {
    StrengthPage page;
    page.title = "strength exitorder tests";
    page.file = "pick.cpp";
    page.text = SOURCE;
    page.tests = {"1", "2", "10"};
    page.every_test = every_test;
    const uint8_t cut = every_test ? 1 : 0;  // a kill after the first is known only when every test ran
    page.mutants = {
        mutant("<", "<=", Status::killed, {0, 1, cut}), mutant("<", "!=", Status::survived, {0, 0, 0}),
        mutant("<", ">=", Status::equivalent),          mutant("+", "-", Status::killed, {1, 0, cut}),
        mutant("*", "+", Status::killed, {0, 0, 1}),    mutant("*", "/", Status::killed, {1, cut, cut}),
        mutant("long long", "int", Status::unbuilt),    mutant("7", "8", Status::equivalent),
        mutant("!=", "==", Status::survived, {0, 0, 0}), mutant("%", "*", Status::pending),
    };
    for (size_t i = 0; i < page.mutants.size(); ++i) {
        Mutant& m = page.mutants[i];
        const auto first = std::find(m.kills.begin(), m.kills.end(), 1);
        if (first != m.kills.end()) m.killer = page.tests[static_cast<size_t>(first - m.kills.begin())];
        page.lines.push_back(mutant_name(i) + " pick.cpp:" + std::to_string(m.site.line) + ":" + std::to_string(m.site.column) +
                             " '" + m.site.from + "' -> '" + m.site.to + "': status " + std::to_string(i));
    }
    page.score = "score: 3 of 5 killable mutants killed (60%)";
    return page;
}

std::string unescaped(std::string s) {
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&#10;", "\n"}, {"&amp;", "&"}})
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

struct MarkSeen {
    std::string status, href, title, mutants, text;
};

// The source's marks, by the text they mark.
std::map<std::string, MarkSeen> marks_in(const std::string& html) {
    static const std::regex mark(R"re(<a class="site ([a-z-]+)" href="#(m[0-9]+)" title="([^"]*)" data-mutants="([^"]*)">(.*?)</a>)re");
    std::map<std::string, MarkSeen> marks;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), mark); it != std::sregex_iterator(); ++it) {
        const MarkSeen seen{(*it)[1], (*it)[2], unescaped((*it)[3]), (*it)[4], unescaped((*it)[5])};
        EXPECT_EQ(marks.count(seen.text), 0u) << "one mark per token: " << seen.text;
        marks[seen.text] = seen;
    }
    return marks;
}

std::string between(const std::string& s, const std::string& open, const std::string& close) {
    const size_t a = s.find(open);
    if (a == std::string::npos) return "";
    const size_t b = s.find(close, a);
    return s.substr(a, b == std::string::npos ? std::string::npos : b + close.size() - a);
}

TEST(StrengthPage, MarksEachSiteByItsWorstMutantAndKeepsTheSource) {
    const StrengthPage page = fixture(true);
    const std::string html = strength_page_html(page);
    const struct {
        const char* token;
        const char* status;
        const char* mutants;
    } rows[] = {
        {"<", "survived", "m001 m002 m003"},  // a survivor outweighs kills and an equivalent
        {"+", "killed", "m004"},
        {"*", "killed", "m005 m006"},
        {"long long", "unbuilt", "m007"},
        {"7", "equivalent", "m008"},
        {"!=", "survived", "m009"},
        {"%", "not-run", "m010"},
    };
    const std::map<std::string, MarkSeen> marks = marks_in(html);
    EXPECT_EQ(marks.size(), std::size(rows));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.token);
        ASSERT_EQ(marks.count(row.token), 1u);
        const MarkSeen& m = marks.at(row.token);
        EXPECT_EQ(m.status, row.status);
        EXPECT_EQ(m.mutants, row.mutants);
        EXPECT_EQ(m.href, m.mutants.substr(0, 4));
        // The hover names every mutant of the token by its line, and no other.
        std::string lines;
        for (size_t i = 0; i < page.mutants.size(); ++i)
            if (std::string(row.mutants).find(mutant_name(i)) != std::string::npos) lines += (lines.empty() ? "" : "\n") + page.lines[i];
        EXPECT_EQ(m.title, lines);
        // Each mark links to a mutant's line on the page.
        EXPECT_NE(html.find("<li id=\"" + m.href + "\""), std::string::npos);
    }
    // Around the marks, the source reads as it was: line numbers and markup dropped, every byte in its place.
    std::string shown = between(html, "<pre class=\"source\"", "</pre>");
    shown = std::regex_replace(shown, std::regex(R"(<span class="n">\s*[0-9]+</span>)"), "");
    shown = std::regex_replace(shown, std::regex("<[^>]*>"), "");
    EXPECT_EQ(unescaped(shown), SOURCE);
    EXPECT_NE(html.find("<span class=\"n\">    5</span>}"), std::string::npos) << "each line numbered";
    EXPECT_EQ(html.find("<span class=\"n\">    6</span>"), std::string::npos) << "no line after the last newline";

    // A shard's mutants go by their places in the whole run.
    StrengthPage shard = fixture(true);
    for (size_t i = 0; i < shard.mutants.size(); ++i) shard.places.push_back(3 * i + 2);
    const std::string shard_html = strength_page_html(shard);
    EXPECT_EQ(marks_in(shard_html).at("<").mutants, "m003 m006 m009");
    EXPECT_EQ(marks_in(shard_html).at("<").href, "m003");
    EXPECT_NE(shard_html.find("<li id=\"m030\""), std::string::npos);
}

struct CellSeen {
    std::string mutant, test, kind;
};

// The matrix's cells, in the picture's order.
std::vector<CellSeen> cells_in(const std::string& svg) {
    static const std::regex row(R"re(<g class="row [a-z-]+" data-mutant="(m[0-9]+)">(.*?)</g>)re");
    static const std::regex cell(R"re(<rect class="(kill first|kill|unknown)"[^>]* data-test="([^"]*)")re");
    std::vector<CellSeen> cells;
    for (auto r = std::sregex_iterator(svg.begin(), svg.end(), row); r != std::sregex_iterator(); ++r) {
        const std::string body = (*r)[2];
        for (auto c = std::sregex_iterator(body.begin(), body.end(), cell); c != std::sregex_iterator(); ++c)
            cells.push_back({(*r)[1], (*c)[2], (*c)[1]});
    }
    return cells;
}

std::vector<std::string> rows_in(const std::string& svg) {
    static const std::regex row(R"re(<g class="row ([a-z-]+)" data-mutant="(m[0-9]+)">)re");
    std::vector<std::string> rows;
    for (auto r = std::sregex_iterator(svg.begin(), svg.end(), row); r != std::sregex_iterator(); ++r)
        rows.push_back(std::string((*r)[2]) + " " + std::string((*r)[1]));
    return rows;
}

// The whole matrix where every mutant ran every test; first kills and the cells not run where each stopped at its
// first kill, from kills rows or, where there are none (merged results), from the killers. A row for each mutant
// that ran (killed or survived), none for the others.
TEST(StrengthPage, DrawsEachKillWhereItsRowPutsIt) {
    const std::vector<std::string> first_kills = {"m001 2 kill first", "m001 10 unknown", "m004 1 kill first", "m004 2 unknown",
                                                  "m004 10 unknown", "m005 10 kill first", "m006 1 kill first", "m006 2 unknown",
                                                  "m006 10 unknown"};
    const struct {
        bool every_test;
        bool rows_kept;
        std::vector<std::string> cells;  // "MUTANT TEST KIND"
        const char* note;
    } modes[] = {
        {true, true,
         {"m001 2 kill first", "m001 10 kill", "m004 1 kill first", "m004 10 kill", "m005 10 kill first", "m006 1 kill first",
          "m006 2 kill", "m006 10 kill"},
         "so the matrix is whole"},
        {false, true, first_kills, "only first kills are known"},
        {false, false, first_kills, "only first kills are known"},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.every_test ? "every test" : "first kills");
        StrengthPage page = fixture(mode.every_test);
        if (!mode.rows_kept)
            for (Mutant& m : page.mutants) m.kills.clear();
        const std::string html = strength_page_html(page);
        const std::string svg = between(html, "<svg", "</svg>");
        ASSERT_FALSE(svg.empty());
        EXPECT_FALSE(page_svg(svg).empty()) << "well-formed SVG";
        std::vector<std::string> cells;
        for (const CellSeen& c : cells_in(svg)) cells.push_back(c.mutant + " " + c.test + " " + c.kind);
        EXPECT_EQ(cells, mode.cells);
        EXPECT_EQ(rows_in(svg), (std::vector<std::string>{"m001 killed", "m002 survived", "m004 killed", "m005 killed",
                                                          "m006 killed", "m009 survived"}));
        EXPECT_NE(between(html, "<section id=\"strength-matrix\"", "<figure>").find(mode.note), std::string::npos);
    }
}

// Without a search each survivor says none ran; with one, the input found is shown under its survivor, cut when long.
TEST(StrengthPage, ListsTheSurvivorsWithTheInputsFoundForThem) {
    StrengthPage page = fixture(true);
    std::string survivors = between(strength_page_html(page), "<section id=\"strength-survivors\"", "</section>");
    EXPECT_EQ(std::regex_replace(survivors, std::regex("[^\n]*No search for a killing input was run[^\n]*"), "X").find("No search"),
              std::string::npos);
    EXPECT_NE(survivors.find("data-mutant=\"m002\""), std::string::npos);
    EXPECT_NE(survivors.find("data-mutant=\"m009\""), std::string::npos);
    EXPECT_EQ(survivors.find("data-mutant=\"m001\""), std::string::npos);

    page.found.assign(page.mutants.size(), "");
    std::string input = "1\n";
    for (int k = 0; k < 100; ++k) input += "3 3 <&>\n";
    page.found[1] = input;
    survivors = between(strength_page_html(page), "<section id=\"strength-survivors\"", "</section>");
    const std::string m002 = between(survivors, "data-mutant=\"m002\"", "</div>");
    const std::string m009 = between(survivors, "data-mutant=\"m009\"", "</div>");
    EXPECT_NE(m002.find("3 3 &lt;&amp;&gt;"), std::string::npos) << m002;
    EXPECT_NE(m002.find("the rest of the input"), std::string::npos) << "a long input is cut";
    EXPECT_NE(m009.find("No killing input found"), std::string::npos) << m009;
    EXPECT_EQ(survivors.find("No search"), std::string::npos);
}

// Names and lines from outside stay text, in the page and in its picture (where an element of HTML would end the
// picture early), and the page loads and runs nothing.
TEST(StrengthPage, HostileNamesStayTextAndNothingLoads) {
    StrengthPage page = fixture(true);
    const std::string hostile = "\"><script>alert(1)</script><img src=x>\x01\xff";
    page.title += hostile;
    page.file = "p" + hostile + ".cpp";
    page.tests[1] = "t" + hostile;
    page.lines[0] += hostile;
    page.found.assign(page.mutants.size(), "");
    page.found[1] = "1\n" + hostile + "\n";
    const std::string html = strength_page_html(page);
    for (const char* absent : {"<script", "<img", "<link", "<iframe", "@import", "url("})
        EXPECT_EQ(html.find(absent), std::string::npos) << absent;
    EXPECT_FALSE(std::regex_search(html, std::regex(R"((src|href|action|data)\s*=\s*"[^#])")));
    EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
    const std::string svg = between(html, "<svg", "</svg>");
    EXPECT_EQ(svg.find("<span"), std::string::npos) << "no HTML inside the picture";
    EXPECT_NE(svg.find("data-test=\"t&quot;&gt;&lt;script&gt;"), std::string::npos);
    EXPECT_FALSE(page_svg(svg).empty());
    EXPECT_EQ(marks_in(html).at("<").title.find("<script>"), page.lines[0].size() - hostile.size() + 2);
}

// ---- In Chromium ----

std::filesystem::path pages_dir() {
    std::filesystem::path dir = STRENGTH_PAGES_DIR;
    std::filesystem::create_directories(dir);
    return dir;
}

// A run of some size: 60 mutants over 14 tests, killed by a pattern, every fifth surviving.
StrengthPage larger_page() {
    StrengthPage page;
    page.title = "strength exitorder big";
    page.file = "big.cpp";
    std::vector<size_t> offsets;
    for (int k = 0; k < 60; ++k) {
        const std::string line = "    x = x < " + std::to_string(k) + " ? x + 1 : x * 2;\n";
        offsets.push_back(page.text.size() + line.find('<'));
        page.text += line;
    }
    for (int t = 1; t <= 14; ++t) page.tests.push_back(std::to_string(t));
    page.tests[3] = "t\x01<svg>";
    page.every_test = true;
    for (size_t k = 0; k < 60; ++k) {
        Mutant m;
        m.site.offset = offsets[k];
        m.site.length = 1;
        m.site.line = static_cast<unsigned>(k + 1);
        m.status = k % 5 == 4 ? Status::survived : Status::killed;
        m.kills.assign(14, 0);
        if (m.status == Status::killed)
            for (size_t t = k % 7; t < 14; t += 3 + k % 4) m.kills[t] = 1;
        page.mutants.push_back(m);
        page.lines.push_back(mutant_name(k) + " big.cpp:" + std::to_string(k + 1) + ":11 '<' -> '<=': ...");
    }
    page.score = "score: 48 of 60 killable mutants killed (80%)";
    return page;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The browser builds the matrix as one picture that holds every kill cell, the marks keep their titles, and a
// screenshot of it goes beside the page in the build tree, to be looked at.
TEST(StrengthPageBrowser, DrawsTheMatrixInsideItsPicture) {
    Browser browser;
    if (browser.exe.empty()) GTEST_SKIP() << "chromium is not installed (Debian: apt-get install chromium); make test installs it";
    const StrengthPage page = larger_page();
    size_t kills = 0;
    for (const Mutant& m : page.mutants) kills += static_cast<size_t>(std::count(m.kills.begin(), m.kills.end(), 1));
    const std::filesystem::path file = pages_dir() / "strength.html";
    put(file, strength_page_html(page));
    const std::string dom = browser.dom("file://" + file.string());
    const std::string svg = between(dom, "<svg", "</svg>");
    ASSERT_FALSE(svg.empty()) << dom.substr(0, 2000);
    EXPECT_EQ(count_of(svg, "<rect class=\"kill"), kills) << "every kill cell inside the picture";
    EXPECT_EQ(count_of(svg, "<g class=\"row survived\""), 12u);
    EXPECT_EQ(count_of(dom, "<a class=\"site survived\""), 12u);
    EXPECT_EQ(count_of(dom, "<a class=\"site killed\""), 48u);
    EXPECT_NE(dom.find("title=\"m005 big.cpp:5:11 '"), std::string::npos) << "the marks keep their hover";
    EXPECT_EQ(count_of(dom, "<script"), 0u);

    const std::filesystem::path shot = pages_dir() / "strength.png";
    std::filesystem::remove(shot);
    const kit::ProcessResult r = browser.run({"--screenshot=" + shot.string(), "--window-size=1280,2600", "--hide-scrollbars"},
                                             "file://" + file.string());
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string png = slurp(shot);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_GT(png.size(), 20000u) << "a blank page compresses to less";
}

}  // namespace
