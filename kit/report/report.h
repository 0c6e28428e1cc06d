// One failure on one page: a self-contained HTML file (its style, its picture and its one small script inline;
// nothing fetched from elsewhere, so it opens offline and can be mailed) with the verdict, the replay line, the
// input, our answers and the solution's side by side with the first difference marked, the trace and the picture.
// Every text is treated as hostile: escaped (escape.h), with non-printing bytes shown as \xNN, and cut down when
// huge; the picture is kept to its drawing (page_svg.h).
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explanation.h"
#include "kept_text.h"
#include "verdict.h"

namespace kit {

// A run stopped at its time limit: its page says how far it got, not how its unfinished output differs.
struct TimeOut {
    double seconds = 0;  // how long it ran
    double limit = 0;    // its time limit
    // The largest input of its kind that passed, as the tool names it ("test 12 (miss, medium), 1 case, 2000
    // items, in 0.05 s"); empty when the tool names none.
    std::string largest_passed;
};

struct ReportPage {
    std::string title;                 // names the failure, e.g. its folder: "exitorder-seed-5-test-1"
    std::vector<std::string> verdict;  // the verdict's lines, the verdict itself first
    std::string replay;                // the command line that replays the failure
    std::string input;                 // the input it failed on
    std::string expected;              // our answers
    std::string received;              // what the solution wrote
    std::string standard_error;        // what it wrote on standard error, or the tail of it that was kept
    size_t standard_error_dropped = 0; // bytes of its standard error before that tail, not kept
    std::string trace;                 // explain's trace of the input; may be empty
    std::vector<TraceStep> steps;      // the trace's lines that light elements of the picture, in their order
    std::string svg;                   // explain's picture, a whole SVG document; may be empty
    std::string picture_note;          // why there is no picture, shown in its place
    std::optional<TimeOut> time_out;   // set for a time-out
    // When the answers were judged as they came (answer_stream.h): the difference the verdict found, and what was
    // kept of a side too large to keep whole (expected or received then holds only its head, or nothing).
    std::optional<Difference> difference;
    std::optional<KeptText> expected_lines, received_lines;
};

// The whole page. The first difference marked is the one the verdict's compare_answers finds. Texts longer than
// the page shows are cut, with a note of what was left out; around the first difference the answers are always
// shown, wherever it lies. For a time-out, the answers that came before the stop beside ours, and whether they
// match so far (a last answer cut short by the stop is no difference). Each shown trace line that is a step
// carries its ids (data-ids), for the page's script.
std::string report_html(const ReportPage& page);

// SHA-256 of data, as the base64 text a Content-Security-Policy hash source takes.
std::string sha256_base64(std::string_view data);

}  // namespace kit
