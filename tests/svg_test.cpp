// The SVG writer: every attribute value and every text escaped, elements and the document in the forms
// the header promises.
#include <gtest/gtest.h>

#include <string>

#include "svg_writer.h"

using namespace kit;

namespace {

// Input that already holds an entity gets its ampersand escaped a second time, so svg_escaped must
// be given raw text and applied to it just once.
TEST(KitSvg, EscapesTheFiveMarkupCharacters) {
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"", ""},
        {"plain 12 -3.5", "plain 12 -3.5"},
        {"a & b", "a &amp; b"},
        {"1 < 2 > 0", "1 &lt; 2 &gt; 0"},
        {"\"quoted\" 'too'", "&quot;quoted&quot; &apos;too&apos;"},
        {"&amp;", "&amp;amp;"},
        {"<![CDATA[x]]>", "&lt;![CDATA[x]]&gt;"},
    };
    for (const auto& row : rows) EXPECT_EQ(svg_escaped(row.in), row.out) << row.in;
}

TEST(KitSvg, ElementsEscapeEveryValueAndText) {
    // Leaving the text out gives a self-closing element, while an empty text still gives an
    // opening and a closing tag, so the two calls are not interchangeable. Numbers get two
    // decimals: 2.345678 becomes 2.35, and -0.001 becomes 0.00 without a leftover minus sign.
    const struct {
        std::string written;
        std::string expected;
    } rows[] = {
        {svg_element("rect", {}), "<rect/>\n"},
        {svg_element("rect", {{"x", "1"}, {"fill", "#fff"}}), "<rect x=\"1\" fill=\"#fff\"/>\n"},
        {svg_element("g", {{"id", "a\"b"}}), "<g id=\"a&quot;b\"/>\n"},
        {svg_element("text", {{"x", "<1>"}}, "R1 & R2 <x>"), "<text x=\"&lt;1&gt;\">R1 &amp; R2 &lt;x&gt;</text>\n"},
        {svg_element("text", {}, ""), "<text></text>\n"},
        {svg_titled("circle", {{"r", "2"}}, "it's \"here\" & <there>"),
         "<circle r=\"2\"><title>it&apos;s &quot;here&quot; &amp; &lt;there&gt;</title></circle>\n"},
        {svg_element("line", {svg_number("x1", 3), svg_number("y1", -0.001), svg_number("x2", 2.345678)}),
         "<line x1=\"3.00\" y1=\"0.00\" x2=\"2.35\"/>\n"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.written, row.expected);
}

TEST(KitSvg, DocumentStartAndEnd) {
    // Width and height are repeated as a viewBox starting at 0 0, so one user unit is one pixel.
    // Extra attributes come after the viewBox, in the same opening tag.
    EXPECT_EQ(svg_document_start(960, 720, "a < b & c", {{"font-family", "sans-serif"}}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"960\" height=\"720\" viewBox=\"0 0 960 720\" "
              "font-family=\"sans-serif\">\n<title>a &lt; b &amp; c</title>\n");
    // With no extra attributes the tag closes right after the viewBox, and an empty title still
    // gets its element.
    EXPECT_EQ(svg_document_start(3, 4, ""),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3\" height=\"4\" viewBox=\"0 0 3 4\">\n<title></title>\n");
    EXPECT_EQ(svg_document_end(), "</svg>\n");
}

}  // namespace
