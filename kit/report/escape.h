// Hostile text as HTML or on a terminal: whatever bytes a solution writes, or a file's name holds, they are shown
// as text a reader can see.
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

// text for a terminal line: printable UTF-8 kept, a backslash doubled, newline, tab and return as \n \t \r, every
// other control byte, DEL and each byte of a malformed or invisible sequence as \xNN (lowercase). Two different
// texts never read the same.
std::string terminal_text(std::string_view text);

// Whether text is well-formed UTF-8 throughout.
bool valid_utf8(std::string_view text);
}  // namespace kit
