// The report page of a failure: the first difference where the verdict finds it, every hostile byte escaped,
// huge texts cut down around the difference, the picture kept to its drawing and nothing loaded from elsewhere,
// the trace's steps carrying the picture's ids; then in Chromium, the page as the browser builds it holds the
// picture, the input and the marked difference, and its script steps through the trace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "browser.h"
#include "explanation.h"
#include "our_programs.h"
#include "problem.h"
#include "process.h"
#include "escape.h"
#include "page_svg.h"
#include "report.h"
#include "scratch.h"
#include "verdict.h"

using namespace kit;

namespace {

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The text of the element with that id in an HTML text, tags inside it dropped; "<none>" when there is none.
std::string text_of_id(const std::string& html, const std::string& id) {
    const size_t at = html.find("id=\"" + id + "\"");
    if (at == std::string::npos) return "<none>";
    const size_t open_end = html.find('>', at);
    const size_t tag_begin = html.rfind('<', at);
    const std::string tag = html.substr(tag_begin + 1, html.find_first_of(" >", tag_begin) - tag_begin - 1);
    const size_t close = html.find("</" + tag + ">", open_end);
    std::string inner = html.substr(open_end + 1, close - open_end - 1), text;
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '<') i = inner.find('>', i);
        else text += inner[i];
    }
    return text;
}

ReportPage plain_page() {
    ReportPage page;
    page.title = "exitorder-seed-1-test-1";
    page.verdict = {"test 1: wrong answer: line 1: expected -1, got 1"};
    page.replay = "stress exitorder --seed 1 --test 1 -- ./mine";
    page.input = "1\n2 1 1\n1 -1\n0 1\n";
    page.expected = "-1\n";
    page.received = "1\n";
    return page;
}

// The number of the answers table's row holding the element with that id; 0 when there is none.
size_t row_of_id(const std::string& html, const std::string& id) {
    const size_t at = html.find("id=\"" + id + "\"");
    const size_t row = at == std::string::npos ? std::string::npos : html.rfind("<td class=\"n\">", at);
    return row == std::string::npos ? 0 : std::stoul(html.substr(row + 14));
}

ReportPage answers_page(const std::string& expected, const std::string& received) {
    ReportPage page = plain_page();
    page.expected = expected;
    page.received = received;
    return page;
}

// The page marks the tokens the verdict names ("line L: expected A, got B"), A on line L where ours goes on,
// B on line L where only the solution's does. B may be followed by how many lines more it wrote.
void expect_marks_what_the_verdict_names(const std::string& expected, const std::string& received) {
    static const std::regex named(R"(line ([0-9]+): expected (.*), got (.*?)( \([0-9]+ lines? more than expected\))?)");
    const std::string html = report_html(answers_page(expected, received));
    const std::string verdict = first_difference(expected, received);
    if (verdict.empty()) {
        EXPECT_EQ(html.find("id=\"first-difference"), std::string::npos);
        return;
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_match(verdict, m, named)) << verdict;
    const auto shown = [](const std::string& token) { return token == "end of output" ? "(end of output)" : token; };
    EXPECT_EQ(text_of_id(html, "first-difference-expected"), shown(m[2])) << verdict;
    EXPECT_EQ(text_of_id(html, "first-difference"), shown(m[3])) << verdict;
    EXPECT_EQ(row_of_id(html, m[2] == "end of output" ? "first-difference" : "first-difference-expected"), std::stoul(m[1]))
        << verdict;
}

// The page marks the token the verdict names, in each text on its own line, whatever the white space: a table
// of the edges, then random texts of few symbols, where the edges meet often.
TEST(ReportDifference, MarksWhatTheVerdictNames) {
    const struct {
        std::string expected;
        std::string received;
        size_t expected_line, received_line;  // of the marks; 0: none
    } rows[] = {
        {"1\n2\n3\n", "1\n2\n3\n", 0, 0},
        {"1\n2\n3\n", "1 2\n3", 0, 0},          // white space between answers does not matter
        {"1\r\n2\r\n", "1\n2\n", 0, 0},         // nor the carriage returns of CRLF lines
        {"-1\n", "1\n", 1, 1},
        {"5\n8\n0\n", "5\n\n\n8 7\n", 3, 4},     // each text's own line
        {"1\n2\n", "1\n", 2, 2},                 // the received ends: ours' line on both sides
        {"1\n2\n", "1\n\n\n", 2, 2},             // also after blank lines of its own
        {"1\n2\n", "", 1, 1},
        {"", "7\n", 1, 1},                       // the expected ends: the received's line
        {"1\n", "1\n\n\n2\n", 4, 4},
        {"1\n", "1\v\f2", 1, 1},                 // vertical tab and form feed are white space too
        {"12\n", "1\n", 1, 1},                   // a prefix is no match
        {"1\n", std::string("1\0", 2), 1, 1},    // a NUL is part of a token, not white space
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("expected '" + row.expected + "', received '" + row.received + "'");
        const std::string html = report_html(answers_page(row.expected, row.received));
        EXPECT_EQ(row_of_id(html, "first-difference-expected"), row.expected_line);
        EXPECT_EQ(row_of_id(html, "first-difference"), row.received_line);
        expect_marks_what_the_verdict_names(row.expected, row.received);
    }
    const char* symbols[] = {"1", "2", "12", " ", "\n", "\r\n", "\t", "x"};
    std::mt19937_64 rng(7);
    for (int trial = 0; trial < 3000 && !HasFailure(); ++trial) {
        std::string a, b;
        const size_t na = rng() % 10, nb = rng() % 10;
        for (size_t i = 0; i < na; ++i) a += symbols[rng() % 8];
        b = rng() % 3 == 0 ? a : "";
        for (size_t i = 0; i < nb; ++i) b += symbols[rng() % 8];
        SCOPED_TRACE("trial " + std::to_string(trial) + ": '" + a + "' / '" + b + "'");
        expect_marks_what_the_verdict_names(a, b);
    }
}

// Whatever a solution writes, the page shows it as text: markup as references, control bytes and invisible or
// broken UTF-8 as \xNN, printable UTF-8 as it is; and no script but the page's own.
TEST(ReportPage, ShowsEveryHostileByteAsText) {
    const struct {
        std::string received;
        std::string shown;  // must be in the page
    } rows[] = {
        {"</td></tr></table><script>document.body.dataset.pwned=1</script>", "&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;script&gt;"},
        {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
        {"a&amp;b \"q\" 'r'", "a&amp;amp;b &quot;q&quot; &#39;r&#39;"},
        {std::string("1\0002", 3), "1<span class=\"esc\">\\x00</span>2"},
        {"\x1b[31mred", "<span class=\"esc\">\\x1B</span>[31mred"},
        {"del\x7f", "del<span class=\"esc\">\\x7F</span>"},
        {"cr\r\n", "cr<span class=\"esc\">\\x0D</span>"},
        {"\xff\xfe", "<span class=\"esc\">\\xFF</span><span class=\"esc\">\\xFE</span>"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},                                        // printable UTF-8 kept
        {"ab\xe2\x80\xaez", "ab<span class=\"esc\">\\xE2</span><span class=\"esc\">\\x80</span><span class=\"esc\">\\xAE</span>z"},
        {"\xe2\x80\x8b", "<span class=\"esc\">\\xE2</span>"},                            // zero-width space
        {"\xc0\xaf", "<span class=\"esc\">\\xC0</span><span class=\"esc\">\\xAF</span>"},  // overlong '/'
        {"\xed\xa0\x80", "<span class=\"esc\">\\xED</span>"},                            // a surrogate
        {"\xe2\x82", "<span class=\"esc\">\\xE2</span><span class=\"esc\">\\x82</span>"},  // cut short
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        for (int where = 0; where < 4; ++where) {
            ReportPage page = plain_page();
            (where == 0 ? page.received : where == 1 ? page.input : where == 2 ? page.trace : page.verdict[0]) =
                row.received;
            const std::string html = report_html(page);
            // The first difference's mark splits the received text; the text around it is what is checked.
            const std::string unmarked = std::regex_replace(html, std::regex("<mark[^>]*>|</mark>"), "");
            EXPECT_NE(unmarked.find(row.shown), std::string::npos) << "in field " << where;
            EXPECT_EQ(count_of(html, "<script"), 1u);
            EXPECT_EQ(count_of(html, "<img"), 0u);
            for (char c : html)
                ASSERT_TRUE((static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) || c == '\n' || c == '\t')
                    << "raw control byte " << static_cast<int>(c) << " in field " << where;
        }
    }
    EXPECT_EQ(html_text("<&>"), "&lt;&amp;&gt;");
}

// A solution may write 64 MiB, on one line or on millions: the page shows the start and the lines around the
// first difference, with the difference marked however far in it lies, and says what it left out.
TEST(ReportPage, CutsHugeTextsAroundTheDifference) {
    std::string expected, received;
    for (int i = 1; i <= 1000000; ++i) {
        expected += std::to_string(i) + "\n";
        received += (i == 600000 ? std::string("-5") : std::to_string(i)) + "\n";
    }
    ReportPage page = plain_page();
    page.expected = expected;
    page.received = received;
    page.input = expected;
    std::string html = report_html(page);
    EXPECT_LT(html.size(), 300000u);
    EXPECT_EQ(text_of_id(html, "first-difference"), "-5");
    EXPECT_EQ(text_of_id(html, "first-difference-expected"), "600000");
    EXPECT_NE(html.find("599999"), std::string::npos) << "the lines before the difference";
    EXPECT_NE(html.find("600004"), std::string::npos) << "and after it";
    EXPECT_NE(html.find("lines not shown"), std::string::npos);

    // One line of 8 MiB whose difference lies 6 MiB in, the differing token itself a megabyte long.
    std::string line(6u << 20, '7'), long_token(1u << 20, '9');
    page.expected = "1 " + std::string(3, '7') + " " + line + " 2\n";
    page.received = "1 " + std::string(3, '7') + " " + line + " " + long_token + "\n";
    html = report_html(page);
    EXPECT_LT(html.size(), 300000u);
    EXPECT_EQ(text_of_id(html, "first-difference-expected"), "2");
    const std::string marked = text_of_id(html, "first-difference");
    EXPECT_EQ(marked.substr(0, 200), std::string(200, '9'));
    EXPECT_NE(marked.find("more"), std::string::npos) << marked.substr(0, 300);

    // The solution stopped early: the end of its output is what is marked.
    page.expected = "1\n2\n3\n";
    page.received = "1\n";
    html = report_html(page);
    EXPECT_EQ(text_of_id(html, "first-difference"), "(end of output)");
    EXPECT_EQ(text_of_id(html, "first-difference-expected"), "2");
    EXPECT_EQ(count_of(html, "id=\"first-difference\""), 1u);
    // It wrote blank lines where ours has answers: the mark is on our answer's line, once.
    page.received = "1\n\n\n";
    html = report_html(page);
    EXPECT_EQ(count_of(html, "id=\"first-difference\""), 1u);
    EXPECT_EQ(text_of_id(html, "first-difference"), "(end of output)");
}

// A time-out's page says how far the run got before it was stopped, not how its unfinished output differs: the
// time and the limit, the answers that came and whether they match ours so far (a last answer cut short by the
// stop is no difference), the largest input of its kind that passed; no "(end of output)" anywhere.
TEST(ReportPage, TimeOutSaysHowFarTheRunGot) {
    const struct {
        std::string expected;
        std::string received;
        std::string answers;  // the page's words on them
        size_t marked_line;   // of the solution's differing answer; 0: none marked
    } rows[] = {
        {"1\n2\n3\n", "1\n", "1 answer of our 3 came before it was stopped, and they match ours so far.", 0},
        {"1\n2\n3\n", "", "No answer came before it was stopped (ours are 3).", 0},
        {"10\n20\n3456\n", "10\n20\n34",
         "2 answers of our 3 came before it was stopped, and they match ours so far; the next was cut short there: 34 "
         "of ours, 3456.", 0},
        {"10\n", "1", "No whole answer came before it was stopped; the first was cut short there: 1 of ours, 10.", 0},
        {"1\n2\n3\n", "1\n5\n",
         "2 answers came before it was stopped; the first that differs is answer 2: expected 2 (line 2), received 5 "
         "(line 2).", 2},
        // Ended by a line end, or not a start of ours, or longer: a whole answer, and wrong.
        {"10\n20\n", "10\n2\n",
         "2 answers came before it was stopped; the first that differs is answer 2: expected 20 (line 2), received 2 "
         "(line 2).", 2},
        {"10\n20\n", "10\n3",
         "2 answers came before it was stopped; the first that differs is answer 2: expected 20 (line 2), received 3 "
         "(line 2).", 2},
        {"10\n", "100", "1 answer came before it was stopped; the first that differs is answer 1: expected 10 (line 1), "
                        "received 100 (line 1).", 1},
        {"1\n2\n3\n", "1 2\n3\n", "Every one of our 3 answers came, and they match ours; it did not end within the limit.", 0},
        {"1\n", "1\n\n7\n", "All 1 answer of ours came, and more: 7 (line 3).", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("expected '" + row.expected + "', received '" + row.received + "'");
        ReportPage page = answers_page(row.expected, row.received);
        page.verdict = {"test 1: time-out: still running after 1.5 s"};
        page.time_out = TimeOut{1.5004, 1.5, "test 12 (miss, medium), 1 case, 2000 items, in 0.05 s"};
        const std::string html = report_html(page);
        EXPECT_EQ(text_of_id(html, "time-out-time"), "Stopped after 1.50 s; its limit is 1.5 s.");
        EXPECT_EQ(text_of_id(html, "time-out-answers"), row.answers);
        EXPECT_EQ(text_of_id(html, "time-out-largest"),
                  "The largest input of its kind that passed: test 12 (miss, medium), 1 case, 2000 items, in 0.05 s.");
        EXPECT_EQ(html.find("end of output"), std::string::npos);
        EXPECT_EQ(row_of_id(html, "first-difference"), row.marked_line);
        EXPECT_EQ(count_of(html, "class=\"differs\""), row.marked_line ? 1u : 0u);
        // The answers that came are shown beside ours.
        const std::string unmarked = std::regex_replace(html, std::regex("<mark[^>]*>|</mark>"), "");
        if (!row.received.empty()) {
            EXPECT_NE(unmarked.find("<td>" + row.received.substr(0, row.received.find('\n')) + "</td></tr>"), std::string::npos);
        }
    }
    // A tool that knows of no passing input of the kind names none.
    ReportPage page = answers_page("1\n2\n", "1\n");
    page.time_out = TimeOut{2, 2, ""};
    EXPECT_EQ(text_of_id(report_html(page), "time-out-largest"), "<none>");
    // A million answers of ours, the solution stopped after 600000 of them: its last ones are shown, and what
    // follows of ours is left out with a note, not listed.
    std::string expected, received;
    for (int i = 1; i <= 1000000; ++i) {
        expected += std::to_string(i) + "\n";
        if (i <= 600000) received += std::to_string(i) + "\n";
    }
    page = answers_page(expected, received);
    page.time_out = TimeOut{2, 2, ""};
    const std::string html = report_html(page);
    EXPECT_LT(html.size(), 300000u);
    EXPECT_EQ(text_of_id(html, "time-out-answers"),
              "600000 answers of our 1000000 came before it was stopped, and they match ours so far.");
    EXPECT_NE(html.find(">600000</td>"), std::string::npos) << "the last answer that came";
    EXPECT_EQ(html.find(">600002</td>"), std::string::npos);
}

// The picture goes into the page with its drawing and nothing that could run or load.
TEST(ReportPage, PictureKeepsItsDrawingOnly) {
    const std::string hostile =
        "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "width=\"10\" height=\"10\" onload=\"steal()\">"
        "<script>steal()</script><foreignObject><div>x</div></foreignObject>"
        "<circle id=\"item-1\" cx=\"1\" cy=\"1\" r=\"1\" fill=\"url(http://evil/x)\" onclick=\"steal()\"/>"
        "<rect id=\"first-difference\" x=\"0\" y=\"0\" width=\"1\" height=\"1\" style=\"fill:url(http://evil/y)\"/>"
        "<use xlink:href=\"http://evil/z#a\"/><use href=\"#item-1\"/><image href=\"data:x\"/>"
        "<a href=\"javascript:steal()\"><text>bait</text></a><style>@import url(http://evil/s.css);</style>"
        "<text x=\"1\" y=\"2\"><![CDATA[a < b]]> &amp; c</text><!-- note --></svg>";
    const std::string svg = page_svg(hostile);
    for (const char* gone : {"script", "onload", "onclick", "foreignObject", "evil", "style", "image", "javascript",
                             "bait", "<?xml", "<!--", "CDATA", "first-difference"})
        EXPECT_EQ(svg.find(gone), std::string::npos) << gone << " in " << svg;
    for (const char* kept : {"<circle id=\"item-1\"", "<use href=\"#item-1\"", "a &lt; b &amp; c", "width=\"10\""})
        EXPECT_NE(svg.find(kept), std::string::npos) << kept << " not in " << svg;
    EXPECT_EQ(page_svg("<svg><circle></svg>"), "");
    EXPECT_EQ(page_svg("<html><script>x()</script></html>"), "");
    ReportPage page = plain_page();
    page.svg = "<svg";
    EXPECT_NE(report_html(page).find("No picture: the picture could not be read as SVG"), std::string::npos);
    page.svg = "";
    page.picture_note = "case 1 has 60 items; pictures are drawn up to 50";
    EXPECT_NE(report_html(page).find("No picture: case 1 has 60 items"), std::string::npos);
}

TEST(ReportPage, ScriptHashIsSha256) {
    EXPECT_EQ(sha256_base64(""), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
    EXPECT_EQ(sha256_base64("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    // Two blocks of padding: 56 bytes and more.
    EXPECT_EQ(sha256_base64("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE=");
}

// A wrong answer on the first case of a problem's bundled example, as stress would report it: our answers,
// the solution's with one answer changed, explain's trace and picture with the solution's answers noted.
ReportPage example_page(const std::string& program, size_t wrong_line, const std::string& wrong_answer) {
    ReportPage page;
    page.title = program + "-example-test-1";
    const Problem* problem = find_problem(program);
    page.input = std::string(problem->example());
    page.expected = run_process(program_bin(program), page.input).out;
    std::istringstream lines(page.expected);
    std::vector<std::string> case_answers;
    size_t n = 0;
    for (std::string line; std::getline(lines, line);) {
        ++n;
        page.received += (n == wrong_line ? wrong_answer : line) + "\n";
    }
    Problem::Parsed parsed = problem->parse(page.input, "input.txt");
    const size_t first_case_lines = parsed.input->answer_lines().front();
    std::istringstream got(page.received);
    for (std::string token; case_answers.size() < first_case_lines && got >> token;) case_answers.push_back(token);
    const Explanation why = parsed.input->explain(1, true, &case_answers);
    page.trace = why.trace;
    page.steps = why.steps;
    page.svg = why.svg;
    page.verdict = {"test 1: wrong answer: " + first_difference(page.expected, page.received), "original test: the same"};
    page.replay = "stress " + program + " --seed 1 --test 1 -- ./mine";
    return page;
}

struct Example {
    const char* program;
    size_t wrong_line;
    const char* wrong_answer;
    const char* expected_answer;
    const char* input_line;      // a line of the input, as the page shows it
    const char* step_element;    // lit at step 2
};

const Example EXAMPLES[] = {
    {"exitorder", 1, "2", "-1", "5 -3", "departure-2"},
    {"linestrike", 2, "5", "0", "-3 4 -1 4 2", "rect-2"},
    {"sweeptour", 1, "14", "13", "1 10", "point-1"},
};

// The trace lines that are steps carry their ids, and no other line does: the page's script steps by them.
TEST(ReportTrace, StepsCarryTheirIds) {
    ReportPage page = plain_page();
    page.trace = "heading\n  first <step>\nbetween\nlast\n";
    page.steps = {{8, {"item-1", "departure-2"}}, {31, {"walk"}}};
    const std::string html = report_html(page);
    EXPECT_EQ(count_of(html, "data-ids="), 2u);
    EXPECT_NE(html.find("<div class=\"tl\" data-ids=\"item-1 departure-2\">  first &lt;step&gt;</div>"), std::string::npos)
        << html;
    EXPECT_NE(html.find("<div class=\"tl\" data-ids=\"walk\">last</div>"), std::string::npos);
    EXPECT_NE(html.find("<div class=\"tl\">between</div>"), std::string::npos);
}

// Nothing in a page comes from elsewhere: no file, no address, no style sheet; the one script is the page's,
// named by its hash.
TEST(ReportPage, IsSelfContained) {
    for (const Example& e : EXAMPLES) {
        SCOPED_TRACE(e.program);
        const std::string html = report_html(example_page(e.program, e.wrong_line, e.wrong_answer));
        EXPECT_EQ(std::regex_search(html, std::regex(R"((src|href|action|data)\s*=\s*"[^#])")), false);
        EXPECT_EQ(std::regex_search(html, std::regex(R"(url\([^#])")), false);
        for (const char* absent : {"<link", "@import", "<iframe", "<object", "<embed", "<img"})
            EXPECT_EQ(html.find(absent), std::string::npos) << absent;
        // The one address left is the SVG namespace, which is a name and never fetched.
        EXPECT_EQ(count_of(html, "http:") + count_of(html, "https:"), count_of(html, "http://www.w3.org/2000/svg"));
        const size_t open = html.find("<script>"), close = html.find("</script>");
        ASSERT_NE(open, std::string::npos);
        const std::string script = html.substr(open + 8, close - open - 8);
        EXPECT_NE(html.find("script-src 'sha256-" + sha256_base64(script) + "'"), std::string::npos);
        EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
    }
}

// ---- In a real browser ----

std::filesystem::path pages_dir() {
    std::filesystem::path dir = REPORT_PAGES_DIR;
    std::filesystem::create_directories(dir);
    return dir;
}

void save(const std::filesystem::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// The element's start tag, by id, in a serialized DOM.
std::string start_tag(const std::string& dom, const std::string& id) {
    const size_t at = dom.find(" id=\"" + id + "\"");
    if (at == std::string::npos) return "";
    const size_t begin = dom.rfind('<', at);
    return dom.substr(begin, dom.find('>', at) - begin + 1);
}

// Each problem's page, as Chromium builds it: the picture inline, the input, the difference marked with the
// solution's answer, ours beside it; the script ran and, asked for step 2, lit that step's element of the picture.
// A screenshot of each goes beside the page in the build tree, to be looked at.
TEST(ReportBrowser, ShowsThePictureTheInputAndTheMarkedDifference) {
    Browser browser;
    if (browser.exe.empty()) GTEST_SKIP() << "chromium is not installed (Debian: apt-get install chromium); make test installs it";
    for (const Example& e : EXAMPLES) {
        SCOPED_TRACE(e.program);
        const std::filesystem::path page = pages_dir() / (std::string(e.program) + ".html");
        save(page, report_html(example_page(e.program, e.wrong_line, e.wrong_answer)));
        const std::string dom = browser.dom("file://" + page.string() + "#step-2");
        ASSERT_NE(dom.find("<svg"), std::string::npos) << dom.substr(0, 2000);
        EXPECT_NE(dom.find(std::string(">") + e.program + ":"), std::string::npos) << "the picture's own title text";
        EXPECT_EQ(text_of_id(dom, "first-difference"), e.wrong_answer);
        EXPECT_EQ(text_of_id(dom, "first-difference-expected"), e.expected_answer);
        EXPECT_NE(text_of_id(dom, "report-input-text").find(e.input_line), std::string::npos);
        EXPECT_NE(dom.find("data-step=\"2\""), std::string::npos) << "the script ran and took the step from the address";
        const std::string lit = start_tag(dom, e.step_element);
        EXPECT_NE(lit.find("class=\"lit\""), std::string::npos) << lit;
        EXPECT_NE(dom.find("class=\"stepper\""), std::string::npos);

        const std::filesystem::path shot = pages_dir() / (std::string(e.program) + ".png");
        std::filesystem::remove(shot);
        ProcessResult r = browser.run({"--screenshot=" + shot.string(), "--window-size=1280,1600", "--hide-scrollbars"},
                                      "file://" + page.string() + "#step-2");
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string png = slurp(shot);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_GT(png.size(), 20000u) << "a blank page compresses to less";
    }
}

// A time-out's page, as Chromium builds it: the words on how far the run got, the answers that came beside ours,
// and nothing marked at the end of its output. Its screenshot goes beside the others.
TEST(ReportBrowser, TimeOutPageSaysHowFarTheRunGot) {
    Browser browser;
    if (browser.exe.empty()) GTEST_SKIP() << "chromium is not installed (Debian: apt-get install chromium); make test installs it";
    // Stopped while writing its third answer, 20: "2" came of it.
    ReportPage page = example_page("sweeptour", 1, "13");
    ASSERT_EQ(page.expected.substr(0, 9), "13\n13\n20\n");
    page.received = "13\n13\n2";
    page.verdict = {"test 1: time-out: still running after 2 s"};
    page.time_out = TimeOut{2.01, 2, "test 3 (dense, small), 1 case, 8 items, in 0.01 s"};
    const std::filesystem::path file = pages_dir() / "time-out.html";
    save(file, report_html(page));
    const std::string dom = browser.dom("file://" + file.string());
    EXPECT_EQ(text_of_id(dom, "time-out-time"), "Stopped after 2.01 s; its limit is 2 s.");
    EXPECT_EQ(text_of_id(dom, "time-out-answers"),
              "2 answers of our 4 came before it was stopped, and they match ours so far; the next was cut short there: "
              "2 of ours, 20.");
    EXPECT_EQ(text_of_id(dom, "time-out-largest"),
              "The largest input of its kind that passed: test 3 (dense, small), 1 case, 8 items, in 0.01 s.");
    EXPECT_EQ(dom.find("<mark"), std::string::npos);
    EXPECT_EQ(dom.find("end of output"), std::string::npos);
    const std::filesystem::path shot = pages_dir() / "time-out.png";
    std::filesystem::remove(shot);
    ProcessResult r = browser.run({"--screenshot=" + shot.string(), "--window-size=1280,1000", "--hide-scrollbars"},
                                  "file://" + file.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(shot).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// What a solution wrote cannot run in the page, in the browser either: its markup stays text.
TEST(ReportBrowser, HostileTextStaysText) {
    Browser browser;
    if (browser.exe.empty()) GTEST_SKIP() << "chromium is not installed (Debian: apt-get install chromium); make test installs it";
    ReportPage page = example_page("exitorder", 1, "<img/src=x/onerror=document.body.setAttribute('data-pwned',1)>");
    page.received += "</pre></table><script>document.body.setAttribute('data-pwned','2')</script>\n";
    page.input += "<svg/onload=document.body.setAttribute('data-pwned',3)>" + std::string(1, '\0') + "\x1b\n";
    page.verdict.push_back("<b onmouseover=alert(1)>bold</b>");
    const std::filesystem::path file = pages_dir() / "hostile.html";
    save(file, report_html(page));
    const std::string dom = browser.dom("file://" + file.string());
    const size_t body = dom.find("<body");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(dom.substr(body, dom.find('>', body) - body).find("data-pwned"), std::string::npos) << "no injected code ran";
    EXPECT_EQ(dom.find("<img"), std::string::npos);
    EXPECT_EQ(dom.find("<b "), std::string::npos);
    EXPECT_EQ(count_of(dom, "<script"), 1u);
    EXPECT_NE(text_of_id(dom, "first-difference").find("onerror"), std::string::npos);
    EXPECT_NE(dom.find("data-steps="), std::string::npos) << "the page's own script still ran";
}

}  // namespace
