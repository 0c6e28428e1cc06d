// Writing SVG as text, one element at a time. Element and attribute names are the caller's fixed SVG words and
// go out as given (they must be XML names, asserted); every attribute value and every text is escaped (& < > " '),
// so no label or tooltip can break the document. Each element ends its line. Cost: linear in what is written.
#pragma once
#include <string>
#include <vector>

namespace kit {

struct SvgAttr {
    std::string name;
    std::string value;  // as it should read, unescaped
};
using SvgAttrs = std::vector<SvgAttr>;

// s with & < > " ' as entity references, safe both as text and inside a quoted attribute value.
std::string svg_escaped(const std::string& s);

// An attribute whose value is v with two decimals (fixed2_text): the form of every coordinate and size.
SvgAttr svg_number(const std::string& name, double v);

// <NAME a="v" .../>
std::string svg_element(const std::string& name, const SvgAttrs& attrs);
// <NAME a="v" ...>TEXT</NAME>
std::string svg_element(const std::string& name, const SvgAttrs& attrs, const std::string& text);
// <NAME a="v" ...><title>TOOLTIP</title></NAME>: a shape that names itself when pointed at.
std::string svg_titled(const std::string& name, const SvgAttrs& attrs, const std::string& tooltip);

// The XML declaration, the root <svg> (the SVG namespace, width and height in pixels, a viewBox of the same
// size, then root_attrs) and the document's <title>. svg_document_end closes the root.
std::string svg_document_start(int width, int height, const std::string& title, const SvgAttrs& root_attrs = {});
std::string svg_document_end();

}  // namespace kit
