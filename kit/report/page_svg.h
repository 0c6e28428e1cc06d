// A picture made elsewhere, fit to go into the page: drawing only, nothing that runs or loads.
#pragma once
#include <string>

namespace kit {

// The picture as it goes into the page: parsed as XML and rebuilt from the drawing elements and their plain
// attributes only, so that nothing in it runs or loads (no script, no event handler, no link or reference out
// of the page, no style sheet, none of the page's own ids); without the XML declaration. Empty when svg is not
// well-formed XML or its root is not svg.
std::string page_svg(const std::string& svg);

}  // namespace kit
