#include "failure_report.h"

#include "explanation.h"
#include "report.h"
#include "verdict.h"

using namespace kit;

namespace {

// Larger inputs are shown on the page but not parsed for a trace: no case that big can be traced anyway.
constexpr size_t TRACED_INPUT_BYTES = 8u << 20;

}  // namespace

std::string failure_report(const Problem& problem, const std::string& title, const std::vector<std::string>& verdict,
                           const std::string& replay, const std::string& input, const std::string& expected,
                           const std::string& received, const std::string& standard_error,
                           size_t standard_error_dropped, const TimeOut* time_out, const OutputCheck* check,
                           const KeptText* expected_lines) {
    ReportPage page;
    page.title = title;
    page.verdict = verdict;
    page.replay = replay;
    page.input = input;
    page.expected = expected;
    page.received = received;
    page.standard_error = standard_error;
    page.standard_error_dropped = standard_error_dropped;
    if (time_out) page.time_out = *time_out;
    if (check) {
        page.difference = check->difference;
        if (!check->whole) page.received_lines = check->lines;
    }
    if (expected_lines) page.expected_lines = *expected_lines;
    if (input.size() > TRACED_INPUT_BYTES) {
        page.picture_note = "the input is too large to trace";
        return report_html(page);
    }
    Problem::Parsed parsed = problem.parse(input, "input");
    if (!parsed.input || parsed.input->size().cases == 0) {
        page.picture_note = parsed.input ? "the input holds no case" : "the input is not valid: " + fault_text(parsed.fault);
        return report_html(page);
    }
    // Answers are one token a line, so the first differing token's index is its answer's index. When every
    // token agrees (the run failed otherwise), the first case is explained.
    const Difference diff = check ? check->difference : compare_answers(expected, received);
    const size_t wrong = diff.token == SIZE_MAX ? 0 : diff.token;
    const std::vector<size_t> lines = parsed.input->answer_lines();
    size_t case_no = lines.size();
    size_t first = 0;
    for (size_t c = 0, seen = 0; c < lines.size(); seen += lines[c], ++c) {
        if (wrong < seen + lines[c] || c + 1 == lines.size()) {
            case_no = c + 1;
            first = seen;
            break;
        }
    }
    // The case's answers, as far as the output's head holds them.
    std::vector<std::string> answers;
    for (std::string_view t : answer_tokens(received, first, lines[case_no - 1], !check || check->whole))
        answers.emplace_back(t);
    Explanation e = parsed.input->explain(case_no, true, &answers);
    if (e.status != 0) {
        page.picture_note = e.error;
        e = parsed.input->explain(case_no, false, &answers);
    }
    if (e.status == 0) {
        page.trace = e.trace;
        page.steps = e.steps;
        page.svg = e.svg;
    } else {
        page.picture_note = e.error;
    }
    return report_html(page);
}
