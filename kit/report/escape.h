// Hostile text as HTML: whatever bytes a solution writes, the page shows them as text a reader can see.
#pragma once
#include <string>
#include <string_view>

namespace kit {

// text as HTML character data and attribute values: & < > " ' as references, tab and newline kept, every other
// control byte, DEL, each byte of a malformed or invisible UTF-8 sequence (C1 controls, bidirectional and zero-width
// marks) as <span class="esc">\xNN</span>; printable UTF-8 kept. Linear in text.
std::string html_text(std::string_view text);

// html_text(text) appended to out.
void append_html(std::string& out, std::string_view text);

}  // namespace kit
