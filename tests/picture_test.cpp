// The pictures: well-formed XML of the promised size, an element per item, rectangle, line and point that
// agrees with the trace it draws, every text inside the picture; a few dozen rendered by rsvg-convert.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exitorder_explain.h"
#include "exitorder_gen.h"
#include "exitorder_validate.h"
#include "layout.h"
#include "linestrike_explain.h"
#include "linestrike_gen.h"
#include "linestrike_validate.h"
#include "picture_parts.h"
#include "problem.h"
#include "process.h"
#include "scratch.h"
#include "sweeptour_explain.h"
#include "sweeptour_gen.h"
#include "sweeptour_validate.h"

using exitorder::ExitorderCase;
using exitorder::ExitorderRun;
using exitorder::exitorder_format_case;
using exitorder::exitorder_kind_case;
using exitorder::exitorder_simulate;
using linestrike::LineStrike;
using linestrike::LinestrikeCase;
using linestrike::LinestrikeLine;
using linestrike::LinestrikeRect;
using linestrike::linestrike_format_case;
using linestrike::linestrike_kind_case;
using linestrike::linestrike_strikes;
using sweeptour::SweeptourCase;
using sweeptour::SweeptourVisit;
using sweeptour::SweeptourWalk;
using sweeptour::sweeptour_format_case;
using sweeptour::sweeptour_kind_case;
using sweeptour::sweeptour_validate;
using sweeptour::sweeptour_walk;

using namespace kit;

namespace {

// ---- What every picture must be ----

using Element = pugi::xml_node;

// Element is a light handle into doc's tree, so the nodes in by_id are valid just as long as this
// doc lives and is not parsed again. That is why a Picture is filled in place by read_picture and
// handed on by reference.
struct Picture {
    pugi::xml_document doc;
    std::map<std::string, Element> by_id;
};

// Gives NAN for a missing attribute, an empty one or one with anything after the number, such as
// "12px". Comparisons with NAN are false, so near() and the range checks below that must hold fail
// on a missing coordinate instead of taking it for 0.
double number(const Element& e, const std::string& attr) {
    const pugi::xml_attribute a = e.attribute(attr.c_str());
    if (!a) return NAN;
    char* end = nullptr;
    const double v = std::strtod(a.value(), &end);
    // An empty value needs its own test: strtod converts nothing, leaves end at the terminating
    // zero and returns 0, which would otherwise pass for a real 0.
    return end && *end == '\0' && *a.value() != '\0' ? v : NAN;
}

// pugixml hands back an empty string for an attribute that is not there, so absent and empty look
// the same to callers; they use empty() to mean "not set".
std::string attr(const Element& e, const std::string& name) { return e.attribute(name.c_str()).value(); }

// Coordinates that differ by 0.01 count as equal, those that differ by 0.02 do not. A NAN on
// either side makes this false.
bool near(double a, double b) { return std::fabs(a - b) < 0.011; }

// Splits at white space first and then at the comma, so "10,20 30,5" gives (10, 20) and (30, 5).
// It relies on there being no space after the comma.
std::vector<std::pair<double, double>> points_of(const Element& e) {
    std::vector<std::pair<double, double>> points;
    std::istringstream in(attr(e, "points"));
    for (std::string pair; in >> pair;) {
        // Without a comma substr takes the whole word as x, and y becomes NAN, which read_picture
        // then reports as a point outside the picture.
        const size_t comma = pair.find(',');
        points.push_back({std::strtod(pair.substr(0, comma).c_str(), nullptr),
                          comma == std::string::npos ? NAN : std::strtod(pair.substr(comma + 1).c_str(), nullptr)});
    }
    return points;
}

// What pugixml lets through and an XML reader such as librsvg's refuses: a bare '&', a second root, text
// outside the root, an attribute twice. "" when there is none of these.
std::string strict_fault(const std::string& svg, const pugi::xml_document& doc) {
    // The five names XML predefines. Any other reference, a numeric one like "&#38;" included, is
    // reported as a bare '&', so pictures have to stay with these five.
    static const char* const entities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    for (size_t at = svg.find('&'); at != std::string::npos; at = svg.find('&', at + 1)) {
        bool known = false;
        // compare() cuts its length at the end of svg, so a reference broken off by the end of the
        // text, "&am" for instance, compares as different and nothing past the end is read.
        for (const char* e : entities) known = known || svg.compare(at, std::char_traits<char>::length(e), e) == 0;
        if (!known) return "a bare '&' at byte " + std::to_string(at);
    }
    // pugixml drops text outside the root: only white space may stand before the root and after it.
    const size_t declaration_end = svg.rfind("<?xml", 0) == 0 ? svg.find("?>") : std::string::npos;
    // The search starts behind the "?>" of a declaration when there is one. In "<?xml
    // version=\"1.0\"?>\nx<svg/>" it therefore lands on the x, which is not a '<'.
    const size_t first = svg.find_first_not_of(" \t\r\n", declaration_end == std::string::npos ? 0 : declaration_end + 2);
    const size_t last = svg.find_last_not_of(" \t\r\n");
    // The npos test has to come first, since svg[first] is read next. Once one character that is
    // not white space exists, last is a valid index too.
    if (first == std::string::npos || svg[first] != '<' || svg[last] != '>') return "text outside the root";
    // Counts elements and not all children, because the XML declaration is kept as a node of its
    // own beside the root.
    size_t roots = 0;
    for (const Element& top : doc.children())
        if (top.type() == pugi::node_element) ++roots;
    if (roots != 1) return std::to_string(roots) + " root elements";
    // Looks at each element by itself: a set of the names seen so far refuses the second insertion
    // of the same name.
    for (const pugi::xpath_node& node : doc.select_nodes("//*")) {
        std::set<std::string> names;
        for (const pugi::xml_attribute& a : node.node().attributes())
            if (!names.insert(a.name()).second) return std::string("attribute ") + a.name() + " twice in <" + node.node().name() + ">";
    }
    return "";
}

// Edges in picture coordinates, where y grows downward, so top is the smaller of the two y values.
struct Box {
    double left, top, right, bottom;
};

// A text's box by the layout's width estimate: level, or upright when turned a quarter turn back about its
// anchor (rotate(-90 X Y): the baseline reads upward, the glyphs to its left, digits about 0.8 of the size). valid false for any other turn.
Box text_box(const Element& e, bool& valid) {
    // Upright example: x 20, y 200, size 10 and an estimated width of 50 give left 12, top 150,
    // right 22, bottom 200. The width runs up from the anchor, and the size is split 8 to the left
    // of the baseline and 2 to its right.
    const std::string text = e.child_value();
    const double x = number(e, "x"), y = number(e, "y"), size = number(e, "font-size");
    const double width = text_width(text, size);
    const std::string turn = attr(e, "transform");
    valid = true;
    if (!turn.empty()) {
        double cx = NAN, cy = NAN;
        // The turn has to be about the text's own anchor point and the text must have no
        // text-anchor, as the box below assumes that the text starts at (x, y). A box is returned
        // even when this is false, so the caller has to look at valid.
        valid = std::sscanf(turn.c_str(), "rotate(-90 %lf %lf)", &cx, &cy) == 2 && near(cx, x) && near(cy, y) &&
                attr(e, "text-anchor").empty();
        return {x - 0.8 * size, y - width, x + 0.2 * size, y};
    }
    const std::string anchor = attr(e, "text-anchor");
    // text_left turns the anchor point and the estimated width into the left edge. An attribute
    // that is absent or has any other value is taken as start, the SVG default.
    const double left = text_left(x, anchor == "middle" ? Anchor::middle : anchor == "end" ? Anchor::end : Anchor::start, width);
    return {left, y - size, left + width, y};
}

// Parses svg and checks the root, self-containment, unique ids and that every text's estimated box
// (text_width, whose estimate the layout tests hold against real font widths) lies inside the picture.
// False, with failures added, when the picture is unusable.
bool read_picture(const std::string& svg, const std::string& what, Picture& p) {
    // parse_default drops the XML declaration, so parse_declaration is added to keep it in the
    // tree. load_buffer works on its own copy of the bytes, so p stays usable after svg is gone.
    const pugi::xml_parse_result parsed = p.doc.load_buffer(svg.data(), svg.size(), pugi::parse_default | pugi::parse_declaration,
                                                            pugi::encoding_utf8);
    if (!parsed) {
        // Both early exits add exactly one failure containing "not well-formed" and return at
        // once. PictureXmlCheck depends on this: it accepts one failure with that text and no
        // more.
        ADD_FAILURE() << what << "not well-formed: " << parsed.description() << " at byte " << parsed.offset;
        return false;
    }
    if (std::string fault = strict_fault(svg, p.doc); !fault.empty()) {
        ADD_FAILURE() << what << "not well-formed: " << fault;
        return false;
    }
    // From here on a broken expectation is recorded but does not stop the reading, and the
    // function still returns true, so the callers go on to compare the picture with its case.
    const Element root = p.doc.document_element();
    const std::string w = std::to_string(PICTURE_WIDTH), h = std::to_string(PICTURE_HEIGHT);
    EXPECT_STREQ(root.name(), "svg") << what;
    EXPECT_EQ(attr(root, "width"), w) << what;
    EXPECT_EQ(attr(root, "height"), h) << what;
    EXPECT_EQ(attr(root, "viewBox"), "0 0 " + w + " " + h) << what;
    EXPECT_EQ(attr(root, "xmlns"), "http://www.w3.org/2000/svg") << what;
    EXPECT_EQ(attr(root, "font-family"), "sans-serif") << what;
    // Elements that could bring in style sheets, other files, scripts, links or copies of other
    // elements.
    static const std::set<std::string> foreign{"style", "image", "script", "foreignObject", "use", "a"};
    // descendant-or-self takes in the svg element itself, so its attributes and id come under the
    // same rules as those of its descendants.
    for (const pugi::xpath_node& node : root.select_nodes("descendant-or-self::*")) {
        const Element e = node.node();
        EXPECT_EQ(foreign.count(e.name()), 0u) << what << "<" << e.name() << "> in a picture";
        // Searching for "href" anywhere in the name also catches prefixed forms such as
        // xlink:href. "url(" is refused in any value, so even a fill that refers to a gradient in
        // the same picture fails.
        for (const pugi::xml_attribute& a : e.attributes()) {
            EXPECT_EQ(std::string(a.name()).find("href"), std::string::npos) << what << "an external reference";
            EXPECT_EQ(std::string(a.value()).find("url("), std::string::npos) << what << "a reference " << a.value();
        }
        // emplace keeps the first element when an id comes twice, so later lookups see that one
        // while the failure is recorded.
        if (const pugi::xml_attribute id = e.attribute("id")) {
            EXPECT_TRUE(p.by_id.emplace(id.value(), e).second) << what << "id " << id.value() << " twice";
        }
        if (std::string(e.name()) == "text" || std::string(e.name()) == "title") {
            // "1 items" and "(1 points" match. "11 items" and "2.1 items" do not, because the
            // character before the 1 may be neither a digit nor a point. It is static so that the
            // pattern is compiled once and not for each text.
            static const std::regex plural_after_one("(^|[^0-9.])1 (items|points|rectangles|lines|cases)\\b");
            EXPECT_FALSE(std::regex_search(std::string(e.child_value()), plural_after_one))
                << what << "'" << e.child_value() << "': a count of one in the plural";
        }
        // Every shape inside the picture.
        std::vector<std::pair<double, double>> corners;
        // Each kind of shape is reduced to the points that bound it: two ends, two opposite
        // corners, the square around a circle, or all points of a polyline. Other tags leave
        // corners empty and are not measured, so a new kind of shape needs its own line here.
        const std::string name = e.name();
        if (name == "line") corners = {{number(e, "x1"), number(e, "y1")}, {number(e, "x2"), number(e, "y2")}};
        if (name == "rect")
            corners = {{number(e, "x"), number(e, "y")},
                       {number(e, "x") + number(e, "width"), number(e, "y") + number(e, "height")}};
        if (name == "circle")
            corners = {{number(e, "cx") - number(e, "r"), number(e, "cy") - number(e, "r")},
                       {number(e, "cx") + number(e, "r"), number(e, "cy") + number(e, "r")}};
        if (name == "polyline") corners = points_of(e);
        // Written as conditions that must hold, so that a NAN from a missing or unreadable
        // coordinate fails as well.
        for (const auto& [x, y] : corners)
            EXPECT_TRUE(x >= 0 && x <= PICTURE_WIDTH && y >= 0 && y <= PICTURE_HEIGHT)
                << what << "<" << name << " id=\"" << attr(e, "id") << "\"> reaches " << x << ", " << y << ", outside the picture";
        // The rest concerns text only. Its extent is not in the attributes and has to be estimated
        // from the string and the font size.
        if (name != "text") continue;
        bool valid = false;
        const Box b = text_box(e, valid);
        EXPECT_TRUE(valid) << what << "text '" << e.child_value() << "' turned by " << attr(e, "transform");
        EXPECT_TRUE(b.left >= 0 && b.right <= PICTURE_WIDTH && b.top >= 0 && b.bottom <= PICTURE_HEIGHT)
            << what << "text '" << e.child_value() << "' at x " << attr(e, "x") << ", y " << attr(e, "y") << ", size "
            << attr(e, "font-size") << " leaves the picture";
    }
    return true;
}

TEST(PictureXmlCheck, RefusesWhatIsNotWellFormed) {
    // Some of these are stopped by pugixml itself, such as the mismatched "<svg><g></svg>". Others
    // get past it and are left to strict_fault, such as "<svg/><svg/>" or "&nbsp;", which is not
    // one of XML's five names.
    const char* bad[] = {
        "<svg><text>a & b</text></svg>", "<svg><text>1 < 2</text></svg>", "<svg><g></svg>", "<svg><g></h></svg>",
        "<svg a=\"1\" a=\"2\"/>",      "<svg a=1/>",                     "<svg/><svg/>",    "<svg>&nbsp;</svg>",
        "<svg",                          "text<svg/>",                     "<svg t=\"a&b\"/>", "",
        "<?xml version=\"1.0\"?>\nx<svg/>", "<svg/>tail",
    };
    for (const char* doc : bad) {
        SCOPED_TRACE(doc);
        Picture p;
        // Passes only when the call adds exactly one non-fatal failure whose message contains the
        // given words. A picture that was accepted, or reported twice, fails the test.
        EXPECT_NONFATAL_FAILURE(read_picture(doc, "", p), "not well-formed");
    }
}

// The pointer leads into p.by_id and is good as long as p is. Null means that a failure has
// already been recorded, so callers just skip the element. An element with the wrong tag is
// reported but still returned.
const Element* find(const Picture& p, const std::string& id, const std::string& tag, const std::string& what) {
    auto it = p.by_id.find(id);
    if (it == p.by_id.end()) {
        ADD_FAILURE() << what << "no element with id " << id;
        return nullptr;
    }
    EXPECT_EQ(it->second.name(), tag) << what << id;
    return &it->second;
}

// ---- Each picture against what it draws ----

// Every item's path with its turning points and its label above its start (in the order of the positions,
// none over another, a leader line to the start from any label moved aside), every departure at its item's
// exit, the K-th standing out.
std::string check_exitorder(const ExitorderCase& c, const std::string& source) {
    // The whole input goes into each message, so a failure can be repeated from the test's output
    // alone.
    const std::string what = source + "\n" + exitorder_format_case(c) + ": ";
    const ExitorderRun run = exitorder_simulate(c.length, c.positions, c.labels);
    const std::string svg = exitorder_picture(c, run);
    Picture p;
    // The text is returned even when it cannot be used, since the callers collect it under the
    // case's name.
    if (!read_picture(svg, what, p)) return svg;
    std::vector<std::vector<std::pair<double, double>>> paths;
    for (size_t i = 0; i < c.positions.size(); ++i) {
        const Element* item = find(p, "item-" + std::to_string(i + 1), "polyline", what);
        // A missing item still gets an empty entry, which keeps paths[i] in step with
        // c.positions[i] for the loops below.
        paths.push_back(item ? points_of(*item) : std::vector<std::pair<double, double>>{});
        EXPECT_EQ(paths.back().size(), run.paths[i].size()) << what << "item " << i + 1;
    }
    // Sorts indices and not the items, so ids and labels keep the numbering of the input.
    // Positions {4, 1, 6} give the order 1, 0, 2, which is item 2, item 1, item 3 from left to
    // right.
    std::vector<size_t> by_position(c.positions.size());
    for (size_t i = 0; i < by_position.size(); ++i) by_position[i] = i;
    std::sort(by_position.begin(), by_position.end(), [&](size_t a, size_t b) { return c.positions[a] < c.positions[b]; });
    const Box* before = nullptr;
    // Sized in advance because before points into it. Growing the vector inside the loop could
    // move the boxes and leave that pointer dangling.
    std::vector<Box> boxes(by_position.size());
    for (size_t q = 0; q < by_position.size(); ++q) {
        const size_t i = by_position[q];
        const std::string id = std::to_string(i + 1);
        const Element* label = find(p, "start-" + id, "text", what);
        // Skipping leaves before as it is, so the next label is compared with the last one that
        // was found.
        if (!label || paths[i].empty()) continue;
        EXPECT_EQ(std::string(label->child_value()), std::to_string(c.labels[i])) << what << "label of item " << id;
        bool valid = false;
        // valid is not looked at here, since read_picture has already reported any text turned in
        // another way.
        boxes[q] = text_box(*label, valid);
        const Box& b = boxes[q];
        const double start_x = paths[i].front().first, start_y = paths[i].front().second;
        EXPECT_LE(b.bottom, start_y) << what << "the label of item " << id << " is not above its start";
        if (before) {
            EXPECT_LE(before->right, b.left + 0.011) << what << "the label of item " << id << " overlaps the one before";
        }
        before = &b;
        // A label whose width covers the start, give or take 1 px, needs no leader. With a label
        // from 100 to 130, a start at 130.5 is fine without one, while a start at 140 must have
        // its "leader-" line.
        if (start_x >= b.left - 1 && start_x <= b.right + 1) continue;
        const Element* leader = find(p, "leader-" + id, "line", what);
        if (!leader) continue;
        // The line has to begin within the label's width and at most 6 px above or below its
        // bottom edge. Its other end must hit the start's x and may be up to 4 px off in y.
        EXPECT_TRUE(number(*leader, "x1") >= b.left - 0.011 && number(*leader, "x1") <= b.right + 0.011 &&
                    std::fabs(number(*leader, "y1") - b.bottom) <= 6)
            << what << "the leader of item " << id << " does not leave from its label";
        EXPECT_TRUE(std::fabs(number(*leader, "x2") - start_x) < 0.011 && std::fabs(number(*leader, "y2") - start_y) <= 4)
            << what << "the leader of item " << id << " does not end at its start";
    }
    // K counts from 1, as the departure ids do, so it is used in the id without a shift.
    const size_t k = static_cast<size_t>(c.k);
    const Element* kth = find(p, "departure-" + std::to_string(k), "circle", what);
    for (size_t d = 0; d < run.departures.size(); ++d) {
        const Element* dep = find(p, "departure-" + std::to_string(d + 1), "circle", what);
        if (!dep) continue;
        // item is an index from 0 into paths, while ids and messages count from 1.
        const auto& path = paths[run.departures[d].item];
        if (!path.empty()) {
            EXPECT_TRUE(near(number(*dep, "cx"), path.back().first) && near(number(*dep, "cy"), path.back().second))
                << what << "departure " << d + 1 << " is not where item " << run.departures[d].item + 1 << " leaves";
        }
        // Compared only when the K-th was found. Every other departure must differ from it in fill
        // and have a strictly smaller radius.
        if (kth && d + 1 != k) {
            EXPECT_NE(attr(*dep, "fill"), attr(*kth, "fill")) << what << "departure " << d + 1 << " looks like the K-th";
            EXPECT_LT(number(*dep, "r"), number(*kth, "r")) << what << "departure " << d + 1;
        }
    }
    return svg;
}

// Every rectangle in its remover's colour (one grey for those never removed) and crossed by that line,
// at least 2 px across; every line on its axis, dashed exactly when it removed nothing.
std::string check_linestrike(const LinestrikeCase& c, const std::string& source) {
    const std::string what = source + "\n" + linestrike_format_case(c) + ": ";
    const std::vector<LineStrike> strikes = linestrike_strikes(c);
    const std::string svg = linestrike_picture(c, strikes);
    Picture p;
    if (!read_picture(svg, what, p)) return svg;
    // Holds a null for a line that was not found, so lines[j] still belongs to c.lines[j].
    std::vector<const Element*> lines;
    std::set<std::string> line_colours;
    for (size_t j = 0; j < c.lines.size(); ++j) {
        const Element* l = find(p, "line-" + std::to_string(j + 1), "line", what);
        lines.push_back(l);
        if (!l) continue;
        // The strokes are all collected before the first rectangle is looked at, because a
        // rectangle that was never removed must match none of them.
        line_colours.insert(attr(*l, "stroke"));
        // A line with equal x at both ends is vertical and stands for an x value. Any axis other
        // than 0 means that, so 2 or -7 count the same as 1.
        const bool vertical = near(number(*l, "x1"), number(*l, "x2"));
        EXPECT_EQ(vertical, c.lines[j].axis != 0) << what << "line " << j + 1 << " on the wrong axis";
        EXPECT_EQ(!attr(*l, "stroke-dasharray").empty(), strikes[j].removed.empty()) << what << "line " << j + 1;
    }
    // Turns the lists of removed rectangles per line into one remover per rectangle. The number of
    // lines, one past the last valid index, marks a rectangle that no line removed, so it must be
    // tested before lines[remover[r]] is read.
    std::vector<size_t> remover(c.rects.size(), c.lines.size());
    for (size_t j = 0; j < strikes.size(); ++j)
        for (size_t r : strikes[j].removed) remover[r] = j;
    std::set<std::string> never_removed;
    for (size_t r = 0; r < c.rects.size(); ++r) {
        const Element* rect = find(p, "rect-" + std::to_string(r + 1), "rect", what);
        if (!rect) continue;
        const double x = number(*rect, "x"), y = number(*rect, "y"), w = number(*rect, "width"), h = number(*rect, "height");
        // Holds for a rectangle of no extent as well: a single point such as {2, 2, 2, 2, 9} has
        // to be drawn at least 2 px each way.
        EXPECT_TRUE(w >= 2 && h >= 2) << what << "rectangle " << r + 1 << " is " << w << " by " << h << " px";
        // The fill goes into never_removed, which may end with one colour at most, and must not
        // equal the stroke of any line, or the rectangle would look as if that line had removed
        // it.
        if (remover[r] == c.lines.size()) {
            never_removed.insert(attr(*rect, "fill"));
            EXPECT_EQ(line_colours.count(attr(*rect, "fill")), 0u) << what << "rectangle " << r + 1 << " never removed";
            continue;
        }
        const Element* l = lines[remover[r]];
        if (!l) continue;
        EXPECT_EQ(attr(*rect, "fill"), attr(*l, "stroke")) << what << "rectangle " << r + 1;
        const bool vertical = c.lines[remover[r]].axis != 0;
        // A vertical line is compared with the rectangle's x range, a horizontal one with its y
        // range. The edges belong to the range: for x 100 and width 40, a line at 140 hits and one
        // at 140.02 misses.
        const double at = number(*l, vertical ? "x1" : "y1");
        const double lo = vertical ? x : y, hi = vertical ? x + w : y + h;
        EXPECT_TRUE(at >= lo - 0.011 && at <= hi + 0.011)
            << what << "line " << remover[r] + 1 << " misses rectangle " << r + 1 << " that it removed";
    }
    EXPECT_LE(never_removed.size(), 1u) << what << "rectangles never removed in more than one colour";
    // The rectangles' labels: each its own number, none over another, none into the legend.
    double legend_left = PICTURE_WIDTH;
    for (const pugi::xpath_node& t : p.doc.select_nodes("//text"))
        if (std::string(t.node().child_value()) == "legend") legend_left = number(t.node(), "x");
    std::vector<std::pair<size_t, Box>> labels;
    for (size_t r = 0; r < c.rects.size(); ++r) {
        // Looked up directly and not through find(), which would record a failure, because a
        // rectangle may go without a label when there are more than three.
        auto it = p.by_id.find("rect-label-" + std::to_string(r + 1));
        if (it == p.by_id.end()) continue;
        // Either the bare number or the number followed by " (". For rectangle 3 both "R3" and "R3
        // (..." pass, while "R31" does not.
        const std::string text = it->second.child_value(), number_text = "R" + std::to_string(r + 1);
        EXPECT_TRUE(text == number_text || text.rfind(number_text + " (", 0) == 0) << what << "label '" << text << "'";
        bool valid = false;
        const Box b = text_box(it->second, valid);
        EXPECT_LE(b.right, legend_left) << what << "label '" << text << "' runs into the legend";
        // Two labels count as overlapping when they share more than 0.5 px in both directions.
        // Sharing much width is fine as long as one stands above the other.
        for (const auto& [other, o] : labels)
            EXPECT_FALSE(b.left < o.right - 0.5 && b.right > o.left + 0.5 && b.top < o.bottom - 0.5 && b.bottom > o.top + 0.5)
                << what << "the labels of rectangles " << other + 1 << " and " << r + 1 << " overlap";
        labels.push_back({r, b});
    }
    if (c.rects.size() <= 3) {
        EXPECT_EQ(labels.size(), c.rects.size()) << what << "a rectangle of a few without its label";
    }
    return svg;
}

// The points to scale in their order, the walk through its turns, each arrival below its point and in time
// order down the picture, one time label for points reached together at one place.
std::string check_sweeptour(const SweeptourCase& c, const std::string& source) {
    const std::string what = source + "\n" + sweeptour_format_case(c) + ": ";
    const SweeptourWalk walk = sweeptour_walk(c.start, c.gaps);
    const std::string svg = sweeptour_picture(c, walk);
    Picture p;
    if (!read_picture(svg, what, p)) return svg;
    // The gaps lie between neighbours, so there is one point more than there are gaps; an empty
    // list of gaps is a single point.
    const size_t n = c.gaps.size() + 1;
    // Points count from 1, so index 0 is unused. A point that was not found stays NAN, and its
    // right neighbour then skips the comparison.
    std::vector<double> xs(n + 1, NAN);
    for (size_t q = 1; q <= n; ++q) {
        const Element* point = find(p, "point-" + std::to_string(q), "circle", what);
        if (!point) continue;
        xs[q] = number(*point, "cx");
        if (q > 1 && !std::isnan(xs[q - 1])) {
            // gaps[q - 2] lies between points q - 1 and q: for q = 2 that is gaps[0]. A gap of 0
            // puts both at the same x, and any other gap must move the point to the right.
            if (c.gaps[q - 2] == 0) {
                EXPECT_TRUE(near(xs[q], xs[q - 1])) << what << "points " << q - 1 << " and " << q;
            } else {
                EXPECT_GT(xs[q], xs[q - 1]) << what << "points " << q - 1 << " and " << q;
            }
        }
    }
    const Element* path = find(p, "walk", "polyline", what);
    // A missing walk gives no turns, so the count fails below and the check of the walk's
    // beginning is skipped.
    const auto turns = path ? points_of(*path) : std::vector<std::pair<double, double>>{};
    EXPECT_EQ(turns.size(), sweeptour_turns(walk).size()) << what << "turns of the walk";
    // Below any y inside the picture, so the first arrival passes whatever its height.
    double last_y = -1;
    // Has to loop by reference: with_the_one_before steps back from the address of v to the
    // previous visit, which works only on the element inside walk.visits and not on a copy.
    for (const SweeptourVisit& v : walk.visits) {
        const Element* arrival = find(p, "arrival-" + std::to_string(v.point), "circle", what);
        if (!arrival) continue;
        EXPECT_TRUE(near(number(*arrival, "cx"), xs[static_cast<size_t>(v.point)])) << what << "arrival at " << v.point;
        // The same height is allowed, since points reached at the same time share it.
        EXPECT_GE(number(*arrival, "cy"), last_y - 0.011) << what << "arrival at " << v.point << " earlier than the one before";
        last_y = number(*arrival, "cy");
        // Points reached together at one place share one label of their time.
        const bool with_the_one_before = &v != &walk.visits.front() && (&v - 1)->position == v.position &&
                                         (&v - 1)->time == v.time;
        // Only the first of such a group may carry the time; every later one must have no label of
        // its own.
        if (with_the_one_before) {
            EXPECT_EQ(p.by_id.count("arrival-time-" + std::to_string(v.point)), 0u)
                << what << "point " << v.point << " labels the time it shares with the point before";
        }
        // The walk's first turning point has to coincide with the arrival at the start, in x and
        // in y.
        if (v.point == c.start && !turns.empty()) {
            EXPECT_TRUE(near(number(*arrival, "cx"), turns.front().first) && near(number(*arrival, "cy"), turns.front().second))
                << what << "the walk does not begin at the start";
        }
    }
    return svg;
}

// Reads the cases through the validator, so an example or generated text that breaks the format
// shows up as its fault text here. The two functions below do the same for the other programs.
std::vector<ExitorderCase> exitorder_cases(const std::string& text, const std::string& file) {
    std::vector<ExitorderCase> cases;
    EXPECT_EQ(fault_text(exitorder_validate(text, file, &cases)), "");
    return cases;
}
std::vector<LinestrikeCase> linestrike_cases(const std::string& text, const std::string& file) {
    std::vector<LinestrikeCase> cases;
    EXPECT_EQ(fault_text(linestrike_validate(text, file, &cases)), "");
    return cases;
}
std::vector<SweeptourCase> sweeptour_cases(const std::string& text, const std::string& file) {
    std::vector<SweeptourCase> cases;
    EXPECT_EQ(fault_text(sweeptour_validate(text, file, &cases)), "");
    return cases;
}

// The name identifies the picture in the messages of the rendering test, and svg is the text that
// rsvg-convert is given.
struct Drawn {
    std::string name;
    std::string svg;
};

// Every case of the bundled examples.
std::vector<Drawn> examples() {
    // The checks run while the list is being built, so calling this is a test in itself. The
    // returned pictures matter only to a caller that wants to render them.
    std::vector<Drawn> drawn;
    const std::string dir = EXAMPLES_DIR;
    size_t t = 0;
    for (const auto& c : exitorder_cases(slurp(dir + "/exitorder.in"), "exitorder.in"))
        drawn.push_back({"exitorder example " + std::to_string(++t), check_exitorder(c, "examples/exitorder.in")});
    t = 0;
    for (const auto& c : linestrike_cases(slurp(dir + "/linestrike.in"), "linestrike.in"))
        drawn.push_back({"linestrike example " + std::to_string(++t), check_linestrike(c, "examples/linestrike.in")});
    t = 0;
    for (const auto& c : sweeptour_cases(slurp(dir + "/sweeptour.in"), "sweeptour.in"))
        drawn.push_back({"sweeptour example " + std::to_string(++t), check_sweeptour(c, "examples/sweeptour.in")});
    return drawn;
}

// The largest drawn sizes, by every generator kind.
std::vector<Drawn> largest() {
    std::vector<Drawn> drawn;
    // Runs on through all three loops, so every kind gets its own number beside the fixed seed 7.
    // Inserting a kind shifts the numbers, and with them the cases, of all kinds after it.
    uint64_t test = 0;
    for (const std::string& kind : find_problem("exitorder")->kinds()) {
        Rng rng = test_rng(7, test++);
        drawn.push_back({"exitorder " + kind + " largest",
                         check_exitorder(exitorder_kind_case(rng, kind, static_cast<int32_t>(EXITORDER_PICTURE_ITEMS)),
                                         "largest exitorder " + kind)});
    }
    for (const std::string& kind : find_problem("linestrike")->kinds()) {
        Rng rng = test_rng(7, test++);
        // The limit covers rectangles and lines together, so each gets half. An odd limit is
        // rounded down: 9 would give 4 and 4.
        const int32_t half = static_cast<int32_t>(LINESTRIKE_PICTURE_ITEMS / 2);
        drawn.push_back({"linestrike " + kind + " largest",
                         check_linestrike(linestrike_kind_case(rng, kind, half, half), "largest linestrike " + kind)});
    }
    for (const std::string& kind : find_problem("sweeptour")->kinds()) {
        Rng rng = test_rng(7, test++);
        drawn.push_back({"sweeptour " + kind + " largest",
                         check_sweeptour(sweeptour_kind_case(rng, kind, static_cast<int32_t>(SWEEPTOUR_PICTURE_POINTS)),
                                         "largest sweeptour " + kind)});
    }
    return drawn;
}

constexpr int32_t MAX32 = INT32_MAX, MIN32 = INT32_MIN;

// Item 1 sits at the far end and the others at 1, 2, 3 and so on of a segment of 2147483647. Every
// label is 10 or 11 characters long, so they compete for the same room. K is 7, so the picture
// limit has to allow at least seven items for departure-7 to exist.
ExitorderCase crowded_widest_labels() {
    ExitorderCase c{MAX32, 7, {}, {}};
    for (int32_t i = 0; i < static_cast<int32_t>(EXITORDER_PICTURE_ITEMS); ++i) {
        c.positions.push_back(i == 0 ? MAX32 : i);
        c.labels.push_back(i % 2 == 0 ? MIN32 : MAX32 - i);
    }
    return c;
}

// One rectangle spans the whole range and the other is the single point at its upper corner. All
// 49 lines lie on MAX32, 25 of them with axis 0 and 24 with axis 1, so the lines of one axis share
// one place.
LinestrikeCase many_lines_on_one_value() {
    LinestrikeCase c{0, {{MIN32, MIN32, MAX32, MAX32, 4}, {MAX32, MAX32, MAX32, MAX32, -4}}, {}};
    for (int32_t j = 0; j < 49; ++j) c.lines.push_back({MAX32, j % 2});
    return c;
}

// Sizes and values at their edges: nothing to draw on an axis, one place for everything, the widest ranges.
std::vector<Drawn> edges() {
    std::vector<Drawn> drawn;
    // Each row is the length, K, the positions and the labels, whose sign gives the heading. In
    // the meeting at a half, items start from 0 and 2147483647 and meet at 1073741823.5. The
    // widest labels have positions out of order, so the order of items and the order along the
    // segment differ.
    const std::vector<std::pair<std::string, ExitorderCase>> exitorder{
        {"L = 0, heading left", {0, 1, {0}, {-5}}},
        {"L = 0, heading right", {0, 1, {0}, {5}}},
        {"both ends of the longest segment, heading out", {MAX32, 2, {0, MAX32}, {-1, 1}}},
        {"both ends of the longest segment, heading in: a meeting at a half", {MAX32, 1, {0, MAX32}, {1, -1}}},
        {"all heading right, the last to leave", {6, 4, {0, 2, 4, 6}, {3, 1, 2, 4}}},
        {"the widest labels", {MAX32, 2, {1, MAX32 - 1, 1000}, {MIN32, MAX32, MIN32}}},
        {"a label 0 heads left", {3, 2, {1, 2}, {0, 1}}},
        {"the most items, the widest labels, crowded at one end", crowded_widest_labels()},
    };
    for (const auto& [name, c] : exitorder) drawn.push_back({"exitorder: " + name, check_exitorder(c, name)});
    // A rectangle is written as two corners and a weight, a line as its value and then its axis.
    // Several rows leave one axis without any value, so a picture must not count on having a range
    // to scale.
    const std::vector<std::pair<std::string, LinestrikeCase>> linestrike{
        {"nothing at all", {0, {}, {}}},
        {"rectangles, no lines", {0, {{0, 0, 4, 2, 5}, {1, 1, 1, 1, -3}}, {}}},
        {"lines, no rectangles", {0, {}, {{3, 1}, {-2, 0}, {3, 7}}}},
        {"x lines only, no y values", {0, {}, {{5, 1}, {-5, -1}}}},
        {"one point, both lines through it", {0, {{2, 2, 2, 2, 9}}, {{2, 1}, {2, 0}}}},
        {"one rectangle, one line", {0, {{0, 0, 2, 2, 3}}, {{1, 1}}}},
        {"a rectangle on the right edge with the widest weight", {0, {{0, 0, 1, 1, 1}, {MAX32, 0, MAX32, 1, MIN32}}, {{MAX32, 1}}}},
        {"a point and a segment among wide values", {0, {{MIN32, MIN32, MAX32, MAX32, MIN32}, {0, 0, 0, 0, MAX32}, {5, MIN32, 5, MAX32, 0}}, {{0, 0}, {5, 1}, {MAX32, 1}, {MIN32, 0}}}},
        {"one line again and again", {0, {{0, 0, 3, 3, 1}}, {{1, 1}, {1, 1}, {1, 2}, {1, -7}}}},
        {"fifty lines on the greatest value of each axis", many_lines_on_one_value()},
    };
    for (const auto& [name, c] : linestrike) drawn.push_back({"linestrike: " + name, check_linestrike(c, name)});
    // Each row is the number of the start, counted from 1, and the gaps. The last has 103 gaps and
    // so 104 points; its positions reach 103 * 290000000000000, about 2.99e16, which is beyond
    // 2^53, where a double no longer holds every integer.
    const std::vector<std::pair<std::string, SweeptourCase>> sweeptour{
        {"n = 1", {1, {}}},
        {"the start shares its place with the point to its left", {2, {0, 5}}},
        {"the start shares its place with the point to its right", {2, {5, 0}}},
        {"every point in one place", {3, {0, 0, 0, 0}}},
        {"the start at the left end", {1, {1, 0, 2, 5}}},
        {"the start at the right end", {5, {1, 0, 2, 5}}},
        {"positions near 3e16, the total above the cap", {52, std::vector<int64_t>(103, 290000000000000)}},
    };
    for (const auto& [name, c] : sweeptour) drawn.push_back({"sweeptour: " + name, check_sweeptour(c, name)});
    return drawn;
}

TEST(Picture, ExamplesLargestAndEdgeCases) {
    // The returned pictures are dropped: the expectations have already run inside these calls.
    examples();
    largest();
    edges();
}

// Rectangles within 0..10 and one line or rectangle far away: the axis is cut, so every rectangle of the bulk
// stays at least 20 px across both ways instead of a few pixels.
TEST(Picture, FarValuesLeaveTheRestTheirRoom) {
    // The third rectangle runs from x 9 to 6 and from y 8 to 1, so corners given in descending
    // order are covered too.
    const std::vector<LinestrikeRect> bulk{{0, 0, 10, 10, 5}, {2, 3, 5, 4, 7}, {9, 8, 6, 1, 2}, {1, 9, 2, 10, 1}};
    const std::vector<LinestrikeRect> far{{2000000000, 2000000000, 2000000005, 2000000003, 4}};
    const std::vector<LinestrikeRect> huge{{MIN32, MIN32, MAX32, MAX32, 3}};
    const struct {
        const char* name;
        std::vector<LinestrikeRect> extra;
        std::vector<LinestrikeLine> lines;
    } rows[] = {
        {"a line at x = 2000000000", {}, {{2000000000, 1}, {4, 0}}},
        {"a line at y = 2000000000", {}, {{2000000000, 0}, {3, 1}}},
        {"lines at both ends of both axes", {}, {{MIN32, 1}, {MAX32, 1}, {MIN32, 0}, {MAX32, 0}, {4, 0}}},
        {"a rectangle far away on both axes", far, {{2000000001, 1}, {4, 0}}},
        {"a rectangle over the whole plane", huge, {{4, 0}}},
    };
    for (const auto& row : rows) {
        LinestrikeCase c{0, bulk, row.lines};
        // The extra rectangles go behind the bulk, so ids 1 to 4 are the bulk in every row. The
        // loop below runs over the extra ones as well: the far rectangle, 5 by 3 units near
        // 2000000000, must reach 20 px too.
        c.rects.insert(c.rects.end(), row.extra.begin(), row.extra.end());
        const std::string svg = check_linestrike(c, row.name);
        Picture p;
        // check_linestrike returns only the text, so it is parsed once more to measure it. ASSERT
        // ends the test here, as nothing could be found in an unusable picture.
        ASSERT_TRUE(read_picture(svg, row.name, p));
        for (size_t r = 0; r < c.rects.size(); ++r) {
            const Element* rect = find(p, "rect-" + std::to_string(r + 1), "rect", row.name);
            if (!rect) continue;
            EXPECT_GE(number(*rect, "width"), 20) << row.name << ": rectangle " << r + 1;
            EXPECT_GE(number(*rect, "height"), 20) << row.name << ": rectangle " << r + 1;
        }
    }
}

// The root's title of each picture of one thing: a count of one takes the singular.
TEST(Picture, TitlesCountOneInTheSingular) {
    const ExitorderCase one_item{0, 1, {0}, {-5}};
    const LinestrikeCase one_each{0, {{0, 0, 2, 2, 3}}, {{1, 1}}};
    const SweeptourCase one_point{1, {}};
    // The whole title is compared, so any change to its wording has to be made here as well.
    const struct {
        std::string svg;
        const char* title;
    } rows[] = {
        {exitorder_picture(one_item, exitorder_simulate(one_item.length, one_item.positions, one_item.labels)),
         "exitorder: 1 item on 0..0, K = 1"},
        {linestrike_picture(one_each, linestrike_strikes(one_each)), "linestrike: 1 rectangle, 1 line"},
        {sweeptour_picture(one_point, sweeptour_walk(one_point.start, one_point.gaps)), "sweeptour: 1 point, start at point 1"},
    };
    for (const auto& row : rows) {
        Picture p;
        ASSERT_TRUE(read_picture(row.svg, row.title, p));
        EXPECT_EQ(std::string(p.doc.document_element().child("title").child_value()), row.title);
    }
}

// A few hundred small cases of every kind, seeded.
TEST(Picture, SeededSmallCasesOfEveryKind) {
    // Fixed, so every run checks the same cases. Together with the test number, program and kind
    // in source it is enough to generate a failing text again.
    const uint64_t seed = 20250601;
    for (const Problem* problem : all_problems()) {
        const std::string& program = problem->name();
        for (const std::string& kind : problem->kinds()) {
            for (uint64_t test = 0; test < 60; ++test) {
                const std::string text = problem->generate(kind, SizeClass::small, seed, test);
                const std::string source = "seed " + std::to_string(seed) + ", test " + std::to_string(test) + ", " +
                                           program + " " + kind;
                // Chosen by the program's name. A problem added to all_problems() without a branch
                // here stops the test with a failure, so it cannot go unchecked unnoticed.
                if (program == "exitorder")
                    for (const auto& c : exitorder_cases(text, source)) check_exitorder(c, source);
                else if (program == "linestrike")
                    for (const auto& c : linestrike_cases(text, source)) check_linestrike(c, source);
                else if (program == "sweeptour")
                    for (const auto& c : sweeptour_cases(text, source)) check_sweeptour(c, source);
                else
                    FAIL() << "no check of " << program << "'s pictures here: add one";
                // Also true after a failed EXPECT, so the whole test ends at the first bad text
                // and leaves out the remaining kinds and problems.
                if (HasFailure()) return;  // one failing input says enough
            }
        }
    }
}

// Width and height from a PNG's IHDR chunk, or false when the bytes are not a PNG.
bool png_size(const std::string& png, uint32_t& width, uint32_t& height) {
    static const std::string signature = "\x89PNG\r\n\x1a\n";
    // The 24 bytes are 8 of signature, 4 of chunk length, the 4 letters IHDR and 4 each for width
    // and height. The size is tested first, so the reads below, which end at byte 23, stay inside
    // the string.
    if (png.size() < 24 || png.compare(0, 8, signature) != 0 || png.compare(12, 4, "IHDR") != 0) return false;
    // PNG stores numbers with the highest byte first: 0, 0, 3, 132 gives 3 * 256 + 132 = 900. The
    // cast to unsigned char keeps a byte above 127 from turning negative and filling the upper
    // bits.
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t b = 0; b < 4; ++b) v = (v << 8) | static_cast<unsigned char>(png[at + b]);
        return v;
    };
    width = be32(16);
    height = be32(20);
    return true;
}

// The examples, the largest and the edge cases through librsvg, whose XML reader is strict: a second opinion
// on well-formedness.
TEST(PictureRender, RsvgConvertDrawsThePictureSize) {
    // Asking for the version shows whether the program can be started at all. On a machine without
    // it the test is skipped and not failed.
    ProcessOptions version;
    version.args = {"--version"};
    if (run_process("rsvg-convert", "", version).end == RunEnd::not_started)
        GTEST_SKIP() << "rsvg-convert is missing: apt-get install --no-install-recommends librsvg2-bin";
    std::vector<Drawn> drawn = examples();
    // largest and edges are function pointers here. Calling them runs their checks again, so a
    // wrong picture is reported by this test too.
    for (auto* more : {largest, edges})
        for (Drawn& d : more()) drawn.push_back(d);
    std::vector<std::string> svg_paths;
    for (const Drawn& d : drawn) {
        const std::string svg_path = make_temp_file("picture-test");
        const std::string png_path = make_temp_file("picture-test");
        svg_paths.push_back(svg_path);
        // The temporary stream is destroyed at the end of this statement, which writes out and
        // closes the file before rsvg-convert opens it.
        std::ofstream(svg_path, std::ios::binary) << d.svg;
        ProcessOptions options;
        options.args = {svg_path, "-o", png_path};
        const ProcessResult r = run_process("rsvg-convert", "", options);
        EXPECT_EQ(r.status, 0) << d.name << ": " << r.err;
        // Any output on the error stream counts as a failure, even when the exit status is 0 and a
        // PNG was written.
        EXPECT_EQ(r.err, "") << d.name;
        // Start at 0 so that when png_size gives up without setting them, the two size checks fail
        // as well.
        uint32_t width = 0, height = 0;
        EXPECT_TRUE(png_size(slurp(png_path), width, height)) << d.name << ": no PNG";
        EXPECT_EQ(width, static_cast<uint32_t>(PICTURE_WIDTH)) << d.name;
        EXPECT_EQ(height, static_cast<uint32_t>(PICTURE_HEIGHT)) << d.name;
        std::filesystem::remove(png_path);
    }
    // The SVG files stay on disk until every picture has been rendered, while each PNG is removed
    // in its own round.
    for (const std::string& path : svg_paths) std::filesystem::remove(path);
}

}  // namespace
