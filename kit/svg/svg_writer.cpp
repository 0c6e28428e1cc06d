/*
 * Builds SVG text from strings that the caller joins in order: svg_document_start, then the
 * elements, then svg_document_end. Each start tag comes from open_tag, which escapes the attribute
 * values, and the callers add the ending and any escaped content. Nothing is remembered between
 * calls, so nesting and order are up to the caller.
 */
#include "svg_writer.h"

#include <cassert>

#include "number_text.h"

namespace kit {

namespace {

// Called just from asserts, hence maybe_unused for builds with NDEBUG. Accepts ASCII names alone:
// "stroke-width" passes, "2x" does not, as a digit, hyphen or dot may not come first.
[[maybe_unused]] bool xml_name(const std::string& s) {
    if (s.empty()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        const bool later = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!letter && (i == 0 || !later)) return false;
    }
    return true;
}

// Leaves the tag unclosed so that the caller can end it with "/>" or ">".
std::string open_tag(const std::string& name, const SvgAttrs& attrs) {
    assert(xml_name(name));
    std::string out = "<" + name;
    for (const SvgAttr& a : attrs) {
        assert(xml_name(a.name));
        out += " " + a.name + "=\"" + svg_escaped(a.value) + "\"";
    }
    return out;
}

}  // namespace

// Expects raw text: each character is looked at once, so text already escaped is escaped again and
// "&lt;" becomes "&amp;lt;".
std::string svg_escaped(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += ch;
        }
    }
    return out;
}

SvgAttr svg_number(const std::string& name, double v) { return {name, fixed2_text(v)}; }

std::string svg_element(const std::string& name, const SvgAttrs& attrs) { return open_tag(name, attrs) + "/>\n"; }

std::string svg_element(const std::string& name, const SvgAttrs& attrs, const std::string& text) {
    return open_tag(name, attrs) + ">" + svg_escaped(text) + "</" + name + ">\n";
}

std::string svg_titled(const std::string& name, const SvgAttrs& attrs, const std::string& tooltip) {
    return open_tag(name, attrs) + "><title>" + svg_escaped(tooltip) + "</title></" + name + ">\n";
}

std::string svg_document_start(int width, int height, const std::string& title, const SvgAttrs& root_attrs) {
    const std::string w = std::to_string(width), h = std::to_string(height);
    // root_attrs must not repeat one of these four names, since XML forbids an attribute twice in
    // one tag.
    SvgAttrs attrs{{"xmlns", "http://www.w3.org/2000/svg"}, {"width", w}, {"height", h}, {"viewBox", "0 0 " + w + " " + h}};
    attrs.insert(attrs.end(), root_attrs.begin(), root_attrs.end());
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + open_tag("svg", attrs) + ">\n" +
           svg_element("title", {}, title);
}

std::string svg_document_end() { return "</svg>\n"; }

}  // namespace kit
