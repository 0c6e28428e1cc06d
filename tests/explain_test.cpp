// explain: the traces of the problems' own examples line by line, the steps of a trace and the picture's
// elements they light, the traces' answers against our programs on many random cases with their internal
// consistency, and bad usage and oversized cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "exitorder_explain.h"
#include "exitorder_validate.h"
#include "explanation.h"
#include "linestrike_explain.h"
#include "linestrike_validate.h"
#include "our_programs.h"
#include "problem.h"
#include "process.h"
#include "sweeptour_explain.h"
#include "sweeptour_validate.h"

using exitorder::ExitorderCase;
using exitorder::ExitorderRun;
using exitorder::exitorder_simulate;
using exitorder::exitorder_validate;
using linestrike::LineStrike;
using linestrike::LinestrikeCase;
using linestrike::linestrike_strikes;
using linestrike::linestrike_validate;
using sweeptour::SweeptourCase;
using sweeptour::SweeptourVisit;
using sweeptour::SweeptourWalk;
using sweeptour::Wide;
using sweeptour::sweeptour_brute;
using sweeptour::sweeptour_validate;
using sweeptour::sweeptour_walk;

using namespace kit;

namespace {

// Case case_no of a valid text input explained by its problem's descriptor.
Explanation explain_text(const std::string& program, const std::string& text, size_t case_no,
                         const std::vector<std::string>* answers = nullptr) {
    // The "-" is the name that faults give for the input, as for standard input. EXPECT does not
    // leave the function, and ASSERT cannot be used in one that returns a value, so the null input
    // is tested again: the caller then gets a refused Explanation instead of a null dereference
    // here. The false passed to explain asks for the trace without the picture.
    Problem::Parsed parsed = find_problem(program)->parse(text, "-");
    EXPECT_NE(parsed.input, nullptr) << fault_text(parsed.fault);
    if (!parsed.input) return explanation_refused(fault_text(parsed.fault));
    return parsed.input->explain(case_no, false, answers);
}

// getline drops the line ends, so a text with a final newline gives no extra empty line, and an
// empty text gives no lines at all.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each input holds one case, since the test explains case 1 only. The lines are compared in full,
// spaces included.
struct Example {
    const char* program;
    const char* input;
    std::vector<std::string> lines;  // the whole trace
};

TEST(ExplainTrace, ExamplesOfTheProblems) {
    // In the first row the items at 4 and 5 meet at 4.5 and turn, so label 2 leaves by the left
    // end at t = 5 and label -3 by the right end at t = 6. A linestrike answer is the greatest
    // removed weight, not the sum: weights 5 and 8 give 8. A sweeptour total adds up the arrival
    // times: with gaps 1 2 0 0 0 from position 1, going right first costs 4 * 2 + 5 = 13, while
    // left first would cost 1 + 4 * 4 = 17. A total above the cap prints as 9999999999999999.
    const Example examples[] = {
        {"exitorder", "1\n3 10 3\n1 -1\n4 2\n5 -3\n",
         {"exitorder, case 1: N = 3, L = 10, K = 3", "departures in the order they count (time, end, label):",
          "  1.   t = 1           left end (0)   label -1", "  2.   t = 5           left end (0)   label 2",
          "  3.   t = 6           right end (L)  label -3   <- the K-th", "answer: -3"}},
        // A shared exit key: the smaller label counts first, whichever end it leaves by.
        {"exitorder", "1\n2 10 1\n2 5\n8 -3\n",
         {"exitorder, case 1: N = 2, L = 10, K = 1", "departures in the order they count (time, end, label):",
          "  1.   t = 8           right end (L)  label -3   <- the K-th", "  2.   t = 8           left end (0)   label 5",
          "answer: -3"}},
        {"exitorder", "1\n2 10 2\n3 -1\n7 2\n",
         {"exitorder, case 1: N = 2, L = 10, K = 2", "departures in the order they count (time, end, label):",
          "  1.   t = 3           left end (0)   label -1", "  2.   t = 3           right end (L)  label 2   <- the K-th",
          "answer: 2"}},
        // Two items one apart meet half a unit in, turn, and leave together by the far ends.
        {"exitorder", "1\n2 3 2\n1 1\n2 -1\n",
         {"exitorder, case 1: N = 2, L = 3, K = 2", "departures in the order they count (time, end, label):",
          "  1.   t = 2           right end (L)  label -1", "  2.   t = 2           left end (0)   label 1   <- the K-th",
          "answer: 1"}},
        {"linestrike", "1\n0 2 3\n0 0 4 2 5\n2 1 6 5 8\n3 1\n1 1\n4 0\n",
         {"linestrike, case 1: 2 rectangles, 3 lines",
          "rectangles, corners as given (x1 y1 x2 y2) -> the ranges they cover:",
          "  rectangle 1: 0 0 4 2 -> x 0..4, y 0..2, weight 5", "  rectangle 2: 2 1 6 5 -> x 2..6, y 1..5, weight 8",
          "line 1 (x = 3): removes rectangle 1 (weight 5), rectangle 2 (weight 8); answer 8",
          "line 2 (x = 1): removes nothing; meets rectangle 1, already removed; answer 0",
          "line 3 (y = 4): removes nothing; meets rectangle 2, already removed; answer 0"}},
        // Corners given greater first, on one axis or both: the trace shows them as given and ordered.
        {"linestrike", "1\n7 2 1\n6 5 -2 1 8\n0 9 1 3 4\n3 1\n",
         {"linestrike, case 1: 2 rectangles, 1 line",
          "rectangles, corners as given (x1 y1 x2 y2) -> the ranges they cover:",
          "  rectangle 1: 6 5 -2 1 -> x -2..6 (swapped), y 1..5 (swapped), weight 8",
          "  rectangle 2: 0 9 1 3 -> x 0..1, y 3..9 (swapped), weight 4",
          "line 1 (x = 3): removes rectangle 1 (weight 8); answer 8"}},
        {"linestrike", "1\n0 1 1\n1 1 1 1 -2\n0 0\n",
         {"linestrike, case 1: 1 rectangle, 1 line",
          "rectangles, corners as given (x1 y1 x2 y2) -> the ranges they cover:",
          "  rectangle 1: 1 1 1 1 -> x 1..1, y 1..1, weight -2", "line 1 (y = 0): removes nothing; answer 0"}},
        {"linestrike", "1\n5 0 2\n3 0\n-3 1\n",
         {"linestrike, case 1: 0 rectangles, 2 lines", "line 1 (y = 3): removes nothing; answer 0",
          "line 2 (x = -3): removes nothing; answer 0"}},
        {"sweeptour", "1\n3 2\n1 10\n",
         {"sweeptour, case 1: n = 3, start at point 2 (position 1)", "first arrivals in order (point, position, time):",
          "  point 2    at 1                    t = 0 (the start)", "  point 1    at 0                    t = 1",
          "  point 3    at 11                   t = 12",
          "turning points: point 2 at 1 (t = 0), point 1 at 0 (t = 1), point 3 at 11 (t = 12)", "total: 13"}},
        {"sweeptour", "1\n6 2\n1 2 0 0 0\n",
         {"sweeptour, case 1: n = 6, start at point 2 (position 1)", "first arrivals in order (point, position, time):",
          "  point 2    at 1                    t = 0 (the start)", "  point 3    at 3                    t = 2",
          "  point 4    at 3                    t = 2", "  point 5    at 3                    t = 2",
          "  point 6    at 3                    t = 2", "  point 1    at 0                    t = 5",
          "turning points: point 2 at 1 (t = 0), point 6 at 3 (t = 2), point 1 at 0 (t = 5)", "total: 13"}},
        {"sweeptour", "1\n5 5\n1 2 3 4\n",
         {"sweeptour, case 1: n = 5, start at point 5 (position 10)", "first arrivals in order (point, position, time):",
          "  point 5    at 10                   t = 0 (the start)", "  point 4    at 6                    t = 4",
          "  point 3    at 3                    t = 7", "  point 2    at 1                    t = 9",
          "  point 1    at 0                    t = 10", "turning points: point 5 at 10 (t = 0), point 1 at 0 (t = 10)",
          "total: 30"}},
        {"sweeptour", "1\n2 1\n10000000000000000\n",
         {"sweeptour, case 1: n = 2, start at point 1 (position 0)", "first arrivals in order (point, position, time):",
          "  point 1    at 0                    t = 0 (the start)", "  point 2    at 10000000000000000    t = 10000000000000000",
          "turning points: point 1 at 0 (t = 0), point 2 at 10000000000000000 (t = 10000000000000000)",
          "total: 9999999999999999 (the least total, 10000000000000000, is above the cap)"}},
        // A step onto a point in the same place is no turn: the walk turns where it has moved.
        {"sweeptour", "1\n3 2\n0 5\n",
         {"sweeptour, case 1: n = 3, start at point 2 (position 0)", "first arrivals in order (point, position, time):",
          "  point 2    at 0                    t = 0 (the start)", "  point 1    at 0                    t = 0",
          "  point 3    at 5                    t = 5", "turning points: point 2 at 0 (t = 0), point 3 at 5 (t = 5)",
          "total: 5"}},
        {"sweeptour", "1\n3 2\n5 0\n",
         {"sweeptour, case 1: n = 3, start at point 2 (position 5)", "first arrivals in order (point, position, time):",
          "  point 2    at 5                    t = 0 (the start)", "  point 3    at 5                    t = 0",
          "  point 1    at 0                    t = 5", "turning points: point 2 at 5 (t = 0), point 1 at 0 (t = 5)",
          "total: 5"}},
        {"sweeptour", "1\n2 2\n0\n",
         {"sweeptour, case 1: n = 2, start at point 2 (position 0)", "first arrivals in order (point, position, time):",
          "  point 2    at 0                    t = 0 (the start)", "  point 1    at 0                    t = 0",
          "turning points: point 2 at 0 (t = 0)", "total: 0"}},
    };
    for (const Example& x : examples) {
        SCOPED_TRACE(x.input);
        Explanation e = explain_text(x.program, x.input, 1);
        ASSERT_EQ(e.status, 0) << e.error;
        EXPECT_EQ(lines_of(e.trace), x.lines);
    }
}

TEST(ExplainTrace, SolutionAnswersNotedBesideOurs) {
    // One entry per answer line of the solution. The first line at x = 0 removes the rectangle of
    // weight 5 and the second finds it gone, so ours are 5 and 0. The note is written for a wrong
    // answer and for a matching one alike.
    const std::vector<std::string> got{"7", "0"};
    Explanation e = explain_text("linestrike", "1\n0 1 2\n0 0 1 1 5\n0 1\n0 1\n", 1, &got);
    ASSERT_EQ(e.status, 0) << e.error;
    EXPECT_NE(e.trace.find("answer 5 (the solution answered 7)"), std::string::npos) << e.trace;
    EXPECT_NE(e.trace.find("answer 0 (the solution answered 0)"), std::string::npos) << e.trace;
    // An empty list is not the same as a null pointer: the solution ran but gave no line for this
    // case, and the trace says so. With null, as in the table of examples, the trace has no note.
    const std::vector<std::string> short_output;
    e = explain_text("sweeptour", "1\n3 2\n1 10\n", 1, &short_output);
    EXPECT_NE(e.trace.find("total: 13 (the solution wrote nothing here)"), std::string::npos) << e.trace;
}

// The ids a trace's line lights, found through the steps' offsets; lines that are no step are left out.
std::map<std::string, std::vector<std::string>> lit_lines(const Explanation& e) {
    // The key is the text from the step's offset up to the next newline. Two steps with the same
    // text would share one entry and the later would win, so look up only lines that occur once in
    // their trace.
    std::map<std::string, std::vector<std::string>> lit;
    for (const TraceStep& step : e.steps)
        lit[e.trace.substr(step.offset, e.trace.find('\n', step.offset) - step.offset)] = step.ids;
    return lit;
}

// A step lights the picture's elements that its line is about; a line about none is no step.
TEST(ExplainSteps, LightWhatTheirLinesAreAbout) {
    // Each input is shared by several rows, so one trace is checked both on lines that are steps
    // and on lines that are not.
    const char* const exitorder = "1\n3 10 3\n1 -1\n4 2\n5 -3\n";
    const char* const linestrike = "1\n0 2 3\n0 0 4 2 5\n2 1 6 5 8\n3 1\n1 1\n4 0\n";
    const char* const sweeptour = "1\n3 2\n1 10\n";
    const struct {
        const char* program;
        const char* input;
        std::string line;
        std::vector<std::string> ids;
    } rows[] = {
        {"exitorder", exitorder, "  3.   t = 6           right end (L)  label -3   <- the K-th", {"departure-3"}},
        {"exitorder", exitorder, "answer: -3", {}},
        {"exitorder", exitorder, "exitorder, case 1: N = 3, L = 10, K = 3", {}},
        {"linestrike", linestrike, "  rectangle 2: 2 1 6 5 -> x 2..6, y 1..5, weight 8", {"rect-2"}},
        {"linestrike", linestrike, "line 1 (x = 3): removes rectangle 1 (weight 5), rectangle 2 (weight 8); answer 8",
         {"line-1", "rect-1", "rect-2"}},
        // What a line meets that was removed before is not its doing.
        {"linestrike", linestrike, "line 2 (x = 1): removes nothing; meets rectangle 1, already removed; answer 0", {"line-2"}},
        {"linestrike", linestrike, "rectangles, corners as given (x1 y1 x2 y2) -> the ranges they cover:", {}},
        {"sweeptour", sweeptour, "  point 2    at 1                    t = 0 (the start)", {"point-2", "arrival-2"}},
        {"sweeptour", sweeptour, "turning points: point 2 at 1 (t = 0), point 1 at 0 (t = 1), point 3 at 11 (t = 12)", {"walk"}},
        {"sweeptour", sweeptour, "total: 13", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        const Explanation e = explain_text(row.program, row.input, 1);
        // The line must be in the trace before its ids are compared. Otherwise a misspelt row that
        // expects no ids would pass, because a line missing from the map counts as lighting
        // nothing.
        ASSERT_NE(e.trace.find(row.line + "\n"), std::string::npos) << e.trace;
        const auto lit = lit_lines(e);
        const auto it = lit.find(row.line);
        // The ids are compared in order: a line's own id comes first, then the rectangles it
        // removes.
        EXPECT_EQ(it == lit.end() ? std::vector<std::string>{} : it->second, row.ids);
    }
}

// Every step begins a line of its trace, in order, and lights only elements its picture has; each problem's
// example has steps to take. Every kind's small cases, and the bundled examples.
TEST(ExplainSteps, LightElementsOfThePicture) {
    for (const Problem* problem : all_problems()) {
        // The bundled example goes in first, so index 0 marks it in the loop below, where it is
        // held to more than the generated inputs.
        std::vector<std::string> inputs{std::string(problem->example())};
        for (const std::string& kind : problem->kinds())
            for (uint64_t test = 1; test <= 40; ++test) inputs.push_back(problem->generate(kind, SizeClass::small, 5, test));
        for (size_t k = 0; k < inputs.size(); ++k) {
            // Moves the parsed input out of the temporary result, so it stays alive for the loop
            // over its cases.
            const std::unique_ptr<ParsedInput> parsed = problem->parse(inputs[k], "-").input;
            ASSERT_NE(parsed, nullptr) << inputs[k];
            for (size_t c = 1; c <= parsed->size().cases; ++c) {
                const std::string context = problem->name() + " case " + std::to_string(c) + " of:\n" + inputs[k];
                const Explanation e = parsed->explain(c, true, nullptr);
                // Only generated inputs may be refused, since pictures have a size limit that
                // traces alone do not share. The example, at index 0, goes on to the assertion and
                // must be explained with its picture.
                if (e.status != 0 && k > 0) continue;  // a generated case too large to draw
                ASSERT_EQ(e.status, 0) << e.error << context;
                // Offsets must fall inside the trace, stand right after a newline or at its very
                // start, and strictly increase, so no two steps begin on the same line. A step
                // without ids is a failure too: such a line should not be listed as a step.
                for (size_t s = 0; s < e.steps.size(); ++s) {
                    const size_t at = e.steps[s].offset;
                    ASSERT_LT(at, e.trace.size()) << context;
                    ASSERT_TRUE(at == 0 || e.trace[at - 1] == '\n') << at << "\n" << e.trace << context;
                    if (s > 0) {
                        ASSERT_LT(e.steps[s - 1].offset, at) << context;
                    }
                    ASSERT_FALSE(e.steps[s].ids.empty()) << context;
                    // Looks for the whole attribute with its closing quote, so that rect-1 is not
                    // taken as found where only rect-10 exists.
                    for (const std::string& id : e.steps[s].ids)
                        ASSERT_NE(e.svg.find("id=\"" + id + "\""), std::string::npos) << id << "\n" << e.trace << context;
                }
                if (k == 0) {
                    EXPECT_GE(e.steps.size(), 2u) << e.trace << context;
                }
            }
        }
    }
}

// The last number of the answer line of a trace ("answer: -3", "total: 13 ...").
std::string trace_answer(const std::string& trace, const std::string& head) {
    // The last occurrence counts, and reading one word stops at the blank before any note: "total:
    // 13 (the solution ...)" gives 13. Without the head the result is empty, which matches no
    // answer line.
    const size_t at = trace.rfind(head);
    if (at == std::string::npos) return "";
    std::istringstream in(trace.substr(at + head.size()));
    std::string word;
    in >> word;
    return word;
}

// The positions of a sweeptour trace's turning points, in order.
std::vector<Wide> turn_positions(const std::string& trace) {
    std::vector<Wide> positions;
    // Only this one line is searched. For "point 2 at 1 (t = 0), point 1 at 0 (t = 1), point 3 at
    // 11 (t = 12)" the positions are 1, 0 and 11. The line has to stay a named string, because the
    // regex iterator points into it for the whole loop.
    const size_t at = trace.find("turning points: ");
    if (at == std::string::npos) return positions;
    const std::string line = trace.substr(at, trace.find('\n', at) - at);
    static const std::regex turn(" at (-?[0-9]+) \\(t = ");
    for (auto m = std::sregex_iterator(line.begin(), line.end(), turn); m != std::sregex_iterator(); ++m) {
        const std::string digits = (*m)[1];
        Wide v = 0;
        // Builds the number digit by digit in Wide itself, so no narrower type limits it on the
        // way. The sign is skipped here and applied once at the end.
        for (char d : digits.substr(digits[0] == '-' ? 1 : 0)) v = v * 10 + (d - '0');
        positions.push_back(digits[0] == '-' ? -v : v);
    }
    return positions;
}

// A count of one with its noun in the plural ("1 rectangles"), or "".
std::string plural_after_one(const std::string& text) {
    // The character before the 1 may be neither a digit nor a dot, so "11 items" and a range such
    // as "0..1 lines" do not match while "1 items" does. The match returned includes that
    // preceding character.
    static const std::regex wrong("(^|[^0-9.])1 (items|points|rectangles|lines|cases)\\b");
    std::smatch m;
    return std::regex_search(text, m, wrong) ? m.str(0) : "";
}

// Every kind's small cases: the trace answers as our program does, and holds together.
TEST(ExplainTrace, AgreesWithOurProgramsAndHoldsTogether) {
    const uint64_t seed = 1222;
    for (const Problem* problem : all_problems()) {
        const std::string& program = problem->name();
        for (const std::string& kind : problem->kinds()) {
            size_t cases_seen = 0;
            for (uint64_t test = 1; test <= 900; ++test) {
                const std::string input = problem->generate(kind, SizeClass::small, seed, test);
                // The program answers the whole input in one run, one line per answer. answer_line
                // then moves through these lines across all cases of the input: one step per case
                // for exitorder and sweeptour, one per line of the case for linestrike.
                const std::vector<std::string> ours = lines_of(run_process(program_bin(program), input).out);
                const std::string context = program + " kind " + kind + " seed " + std::to_string(seed) + " test " +
                                            std::to_string(test) + ":\n" + input;
                size_t answer_line = 0;
                const std::unique_ptr<ParsedInput> parsed_input = problem->parse(input, "-").input;
                ASSERT_NE(parsed_input, nullptr) << context;
                for (size_t c = 1; c <= parsed_input->size().cases; ++c, ++cases_seen) {
                    Explanation e = parsed_input->explain(c, false, nullptr);
                    ASSERT_EQ(e.status, 0) << e.error << context;
                    ASSERT_EQ(plural_after_one(e.trace), "") << e.trace << context;
                    if (program == "exitorder") {
                        std::vector<ExitorderCase> parsed;
                        // The validator returns something that tests false when the input is valid
                        // and fills in the parsed cases, which the checks below need beside the
                        // trace.
                        ASSERT_FALSE(exitorder_validate(input, "-", &parsed)) << input;
                        const ExitorderCase& x = parsed[c - 1];
                        ExitorderRun run = exitorder_simulate(x.length, x.positions, x.labels);
                        std::vector<size_t> items;
                        // Departures must come in order of time, where equal times are allowed.
                        // Once sorted, the item indices must read 0, 1, 2 and so on, which proves
                        // that none leaves twice and none of a lower index is skipped.
                        for (size_t d = 0; d < run.departures.size(); ++d) {
                            items.push_back(run.departures[d].item);
                            if (d > 0) {
                                ASSERT_LE(run.departures[d - 1].time2, run.departures[d].time2) << context;
                            }
                        }
                        std::sort(items.begin(), items.end());
                        for (size_t i = 0; i < items.size(); ++i) ASSERT_EQ(items[i], i) << "each item leaves once\n" << context;
                        ASSERT_EQ(trace_answer(e.trace, "answer: "), ours.at(answer_line++)) << context;
                    } else if (program == "linestrike") {
                        std::vector<LinestrikeCase> parsed;
                        ASSERT_FALSE(linestrike_validate(input, "-", &parsed)) << input;
                        const LinestrikeCase& x = parsed[c - 1];
                        std::vector<int> removals(x.rects.size(), 0);
                        std::vector<LineStrike> strikes = linestrike_strikes(x);
                        for (size_t j = 0; j < strikes.size(); ++j) {
                            // Starts at 0, so a line that removes nothing, or only rectangles of
                            // negative weight, must answer 0: a single removed weight of -2 leaves
                            // best at 0.
                            int64_t best = 0;
                            for (size_t k : strikes[j].removed) {
                                ++removals[k];
                                best = std::max<int64_t>(best, x.rects[k].weight);
                            }
                            ASSERT_EQ(strikes[j].answer, best) << context;
                            ASSERT_EQ(std::to_string(strikes[j].answer), ours.at(answer_line++)) << context;
                            const std::string head = "line " + std::to_string(j + 1) + " (";
                            const std::string line = e.trace.substr(e.trace.find(head));
                            ASSERT_EQ(trace_answer(line.substr(0, line.find('\n')), "; answer "), std::to_string(best)) << context;
                        }
                        // A rectangle is gone once a line has removed it, so it may appear under
                        // one line at most; one that no line meets keeps its count of 0.
                        for (int r : removals) ASSERT_LE(r, 1) << "removed at most once\n" << context;
                    } else if (program == "sweeptour") {
                        std::vector<SweeptourCase> parsed;
                        ASSERT_FALSE(sweeptour_validate(input, "-", &parsed)) << input;
                        const SweeptourCase& x = parsed[c - 1];
                        SweeptourWalk walk = sweeptour_walk(x.start, x.gaps);
                        std::vector<int32_t> points;
                        Wide sum = 0;
                        // Collects the points and adds up the arrival times. The points, once
                        // sorted, must be 1, 2, 3 and so on, each visited once, and the sum must
                        // equal the walk's own total, which is not the same as its capped answer.
                        for (const SweeptourVisit& v : walk.visits) {
                            points.push_back(v.point);
                            sum += v.time;
                        }
                        std::sort(points.begin(), points.end());
                        for (size_t i = 0; i < points.size(); ++i) ASSERT_EQ(points[i], static_cast<int32_t>(i + 1)) << context;
                        ASSERT_EQ(sum, walk.total) << context;
                        // The brute force is asked only for up to 7 gaps, that is 8 points. Larger
                        // cases rest on the comparison with our program's output.
                        if (x.gaps.size() <= 7) {
                            ASSERT_EQ(walk.answer, sweeptour_brute(x.start, x.gaps)) << context;
                        }
                        ASSERT_EQ(trace_answer(e.trace, "total: "), ours.at(answer_line++)) << context;
                        // The turning points go from the start to the last arrival, each a move away from
                        // the one before, in alternating directions.
                        const std::vector<Wide> turns = turn_positions(e.trace);
                        ASSERT_FALSE(turns.empty()) << e.trace << context;
                        ASSERT_EQ(turns.front(), walk.visits.front().position) << e.trace << context;
                        ASSERT_EQ(turns.back(), walk.visits.back().position) << e.trace << context;
                        // Two neighbours must differ, and each move must go the other way from the
                        // one before. For 1, 0, 11 the first move goes down and the second up, so
                        // the two comparisons give false and true and the check passes; 1, 5, 11
                        // would fail, as 5 is no turn.
                        for (size_t t = 1; t < turns.size(); ++t) {
                            ASSERT_NE(turns[t], turns[t - 1]) << "a turn of no length\n" << e.trace << context;
                            if (t >= 2) {
                                ASSERT_NE(turns[t] > turns[t - 1], turns[t - 1] > turns[t - 2])
                                    << "no turn at turning point " << t << "\n" << e.trace << context;
                            }
                        }
                    } else {
                        // A program that is added to all_problems stops here until it has a branch
                        // of its own, so it cannot go through unchecked.
                        FAIL() << "no check of " << program << "'s trace here: add one";
                    }
                }
                // at() throws when our program wrote too few lines; this catches the opposite,
                // lines left over that no case accounts for.
                ASSERT_EQ(answer_line, ours.size()) << context;
            }
            // 900 inputs must give at least 2000 cases, more than two each on average. A generator
            // that began to write nearly empty inputs would otherwise make the checks above pass
            // on very little.
            EXPECT_GE(cases_seen, 2000u) << program << " kind " << kind;
        }
    }
}

// The walk reaches the largest point count, where only our program can check it.
TEST(ExplainTrace, WalkAtTheLargestPointCount) {
    // The walk is called directly and no trace is made. The two sizes are asserted equal before
    // the loop, which indexes our answers by case number.
    for (const char* kind : {"zeros", "short", "cap", "wide"}) {
        for (uint64_t test = 1; test <= 20; ++test) {
            const std::string input = find_problem("sweeptour")->generate(kind, SizeClass::medium, 77, test);
            const std::vector<std::string> ours = lines_of(run_process(program_bin("sweeptour"), input).out);
            std::vector<SweeptourCase> parsed;
            ASSERT_FALSE(sweeptour_validate(input, "-", &parsed)) << input;
            ASSERT_EQ(parsed.size(), ours.size());
            for (size_t c = 0; c < parsed.size(); ++c)
                ASSERT_EQ(std::to_string(sweeptour_walk(parsed[c].start, parsed[c].gaps).answer), ours[c])
                    << kind << " test " << test << " case " << c + 1;
        }
    }
}

TEST(ExplainTool, BadUsageAndOversizedCases) {
    // 60 items are above the limit of 50 for pictures but below the 1000 for traces, so only the
    // run with --svg is refused. The 3000 items are too many even for a trace.
    std::string big_exitorder = "1\n60 100 1\n";
    for (int i = 0; i < 60; ++i) big_exitorder += std::to_string(i) + " 1\n";
    std::string huge_exitorder = "1\n3000 3000 1\n";
    for (int i = 0; i < 3000; ++i) huge_exitorder += std::to_string(i) + " -1\n";
    // 60 rectangles and 60 lines are each below 100, but the limit applies to their sum of 120.
    std::string wide_linestrike = "1\n0 60 60\n";
    for (int i = 0; i < 60; ++i) wide_linestrike += "0 0 1 1 1\n";
    for (int i = 0; i < 60; ++i) wide_linestrike += "0 1\n";
    const std::string example = std::string(EXAMPLES_DIR) + "/exitorder.in";
    // Status 2 stands for a wrong command line or a file that cannot be opened, status 1 for input
    // that was read but cannot be explained. In "-:4:1" the numbers are line and column: the
    // second item, "3 -1", starts the fourth line of the input and repeats position 3.
    struct Row {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string err;  // the whole of standard error
    } rows[] = {
        {{"nosuch"}, "", 2, "explain: unknown program 'nosuch' (" + problem_names() + ")\n"},
        {{"exitorder", "--case", "0"}, "1\n1 1 1\n0 1\n", 2, "explain: --case takes a case number from 1\n"},
        {{"exitorder", "/no/such/file"}, "", 2, "explain: cannot open /no/such/file: No such file or directory\n"},
        {{"exitorder", example, "--case", "5"}, "", 1, "explain: case 5 is not in " + example + ", which has 4 cases\n"},
        {{"exitorder"}, "0\n", 1, "explain: - announces no cases\n"},
        {{"exitorder"}, "1\n2 10 1\n3 1\n3 -1\n", 1, "-:4:1: case 1: position of item 2 = 3 is shared with item 1\n"},
        {{"exitorder", "--svg", "/dev/null"}, big_exitorder, 1, "explain: case 1 has 60 items; pictures are drawn up to 50\n"},
        {{"exitorder"}, huge_exitorder, 1, "explain: case 1 has 3000 items; traces are made up to 1000\n"},
        {{"linestrike", "--svg", "/dev/null"}, wide_linestrike, 1,
         "explain: case 1 has 120 rectangles and lines; pictures are drawn up to 100\n"},
        {{"exitorder", "--bogus"}, "", 2, "explain: The following argument was not expected: --bogus\n"},
    };
    for (const Row& row : rows) {
        ProcessOptions options;
        options.args = row.args;
        ProcessResult r = run_process(EXPLAIN_BIN, row.input, options);
        SCOPED_TRACE(row.args.front() + " " + row.args.back());
        EXPECT_EQ(r.status, row.status) << r.err;
        // The whole text is compared, so a second message or a usage text after the error fails
        // the row. Nothing may reach standard output either, not even part of a trace.
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(r.out, "");
    }
    // Within the limits, with the picture beside the trace.
    std::string svg = make_temp_file("explain-test");
    // The checks from here on are EXPECTs, which do not leave the test, so the temporary file is
    // removed even when one of them fails.
    ProcessOptions options;
    options.args = {"exitorder", example, "--case", "2", "--svg", svg};
    ProcessResult r = run_process(EXPLAIN_BIN, "", options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("answer: -3"), std::string::npos) << r.out;
    std::remove(svg.c_str());
}

}  // namespace
