/*
 * Parses an SVG text into a pugixml tree, strips the tree in place by allowlist and prints what is
 * left. page_svg checks the root and filters its attributes itself, because keep_drawing judges
 * only what lies below the node it is given. keep_drawing then goes down the tree, asking
 * attribute_kept about the attributes of the elements it keeps. An element missing from DRAWING
 * goes with its whole subtree.
 */
#include "page_svg.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string_view>

#include <pugixml.hpp>

namespace kit {

namespace {

// Picture elements that only draw; anything else (script, foreignObject, image, style, a, animation) goes.
const std::set<std::string> DRAWING = {"svg",      "g",     "title", "desc",     "rect",           "line",
                                       "polyline", "polygon", "path", "circle",   "ellipse",        "text",
                                       "tspan",    "defs",  "marker", "clipPath", "linearGradient", "radialGradient",
                                       "stop",     "pattern", "symbol", "use"};

bool starts_with(std::string_view s, std::string_view head) {
    // substr stops at the end of s, so a text shorter than head compares unequal.
    return s.substr(0, head.size()) == head;
}

bool attribute_kept(std::string_view name, std::string_view value) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (starts_with(lower, "on") || lower == "style") return false;
    // A prefixed name goes whatever its prefix, xml:space too; xlink:href passes here to be judged
    // by its value next.
    if (lower.find(':') != std::string::npos && lower != "xmlns:xlink" && lower != "xlink:href") return false;
    // "#arrow" stays; "other.svg#arrow" and an empty value go.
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
        // Taken first, since child may be removed below.
        pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_cdata) {
            // An ordinary text node is printed escaped, unlike CDATA; it goes in before the
            // removal because child marks its place.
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

}  // namespace

std::string page_svg(const std::string& svg) {
    pugi::xml_document doc;
    // The parser decodes character references, so the filters see the values themselves.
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
    // Raw format adds no indentation or line breaks; printing from the root leaves out whatever
    // stood outside it.
    root.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

}  // namespace kit
