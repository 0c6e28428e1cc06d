// One failure on one page: a self-contained HTML file (its style, its picture and its one small script inline;
// nothing fetched from elsewhere, so it opens offline and can be mailed) with the verdict, the replay line, the
// input, our answers and the solution's side by side with the first difference marked, the trace and the picture.
// Every text is treated as hostile: escaped, with non-printing bytes shown as \xNN, and cut down when huge.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ReportPage {
    std::string title;                 // names the failure, e.g. its folder: "exitorder-seed-5-test-1"
    std::string program;               // exitorder, linestrike or sweeptour: how trace lines point into the picture
    std::vector<std::string> verdict;  // the verdict's lines, the verdict itself first
    std::string replay;                // the command line that replays the failure
    std::string input;                 // the input it failed on
    std::string expected;              // our answers
    std::string received;              // what the solution wrote
    std::string trace;                 // explain's trace of the input; may be empty
    std::string svg;                   // explain's picture, a whole SVG document; may be empty
    std::string picture_note;          // why there is no picture, shown in its place
};

// The first answer token where the two texts differ, white space aside (the same token first_difference of
// kit/verdict names). Offsets and lengths are bytes; lines are 1-based. A text that ends before the other has
// length 0 there, its offset at its end, and the other text's line.
struct AnswerDifference {
    bool differs = false;
    size_t token = 0;  // 0-based
    size_t expected_offset = 0;
    size_t expected_length = 0;
    size_t expected_line = 0;
    size_t received_offset = 0;
    size_t received_length = 0;
    size_t received_line = 0;
};

// Linear in the two texts; keeps nothing of them.
AnswerDifference answer_difference(std::string_view expected, std::string_view received);

// text as HTML character data and attribute values: & < > " ' as references, tab and newline kept, every other
// control byte, DEL, each byte of a malformed or invisible UTF-8 sequence (C1 controls, bidirectional and zero-width
// marks) as <span class="esc">\xNN</span>; printable UTF-8 kept.
std::string html_text(std::string_view text);

// The picture as it goes into the page: parsed as XML and rebuilt from the drawing elements and their plain
// attributes only, so that nothing in it runs or loads (no script, no event handler, no link or reference out
// of the page, no style sheet); without the XML declaration. Empty when svg is not well-formed XML.
std::string page_svg(const std::string& svg);

// The ids of the picture's elements that a trace line is about: exitorder "departure-D"; linestrike "rect-R" for a
// rectangle's line, "line-J" and the rectangles it removes for a line's; sweeptour "point-P" and "arrival-P" for a
// first arrival, "walk" for the turning points. Empty for any other line.
std::vector<std::string> trace_line_ids(const std::string& program, std::string_view line);

// The whole page. Texts longer than the page shows are cut, with a note of what was left out; around the first
// difference the answers are always shown, wherever it lies.
std::string report_html(const ReportPage& page);

// SHA-256 of data, as the base64 text a Content-Security-Policy hash source takes.
std::string sha256_base64(std::string_view data);
