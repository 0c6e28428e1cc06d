#include "explain.h"

#include <cstdio>

#include "exitorder_brute.h"
#include "exitorder_validate.h"
#include "linestrike_brute.h"
#include "linestrike_validate.h"
#include "picture.h"
#include "sweeptour_validate.h"
#include "sweeptour_walk.h"

namespace {

std::string wide_text(Wide v) {
    if (v == 0) return "0";
    const bool negative = v < 0;
    std::string digits;
    for (Wide x = negative ? -v : v; x > 0; x /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(x % 10)));
    return negative ? "-" + digits : digits;
}

// A doubled time as the time itself, halves shown as .5.
std::string half_text(int64_t twice) {
    return std::to_string(twice / 2) + (twice % 2 != 0 ? ".5" : "");
}

std::string padded(const std::string& s, size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string solution_note(const std::vector<std::string>* answers, size_t i) {
    if (!answers) return "";
    if (i >= answers->size()) return " (the solution wrote nothing here)";
    return " (the solution answered " + (*answers)[i] + ")";
}

std::string too_big(size_t case_no, size_t size, const char* what, size_t limit, const char* made) {
    return "case " + std::to_string(case_no) + " has " + std::to_string(size) + " " + what + "; " + made +
           " up to " + std::to_string(limit);
}

Explanation explain_exitorder(const ExitorderCase& c, size_t case_no, bool picture,
                              const std::vector<std::string>* answers) {
    Explanation e;
    const size_t n = c.positions.size();
    if (n > EXITORDER_TRACE_ITEMS) return {1, false, too_big(case_no, n, "items", EXITORDER_TRACE_ITEMS, "traces are made"), "", ""};
    if (picture && n > EXITORDER_PICTURE_ITEMS)
        return {1, false, too_big(case_no, n, "items", EXITORDER_PICTURE_ITEMS, "pictures are drawn"), "", ""};
    ExitorderRun run = exitorder_simulate(c.length, c.positions, c.labels);
    e.trace = "exitorder, case " + std::to_string(case_no) + ": N = " + std::to_string(n) + ", L = " +
              std::to_string(c.length) + ", K = " + std::to_string(c.k) + "\n";
    e.trace += "departures in the order they count (time, end, label):\n";
    for (size_t d = 0; d < run.departures.size(); ++d) {
        const ExitDeparture& x = run.departures[d];
        std::string line = "  " + padded(std::to_string(d + 1) + ".", 5) + padded("t = " + half_text(x.time2), 16) +
                           padded(x.at_right_end ? "right end (L)" : "left end (0)", 15) + "label " + std::to_string(x.label);
        if (static_cast<int64_t>(d + 1) == c.k) line += "   <- the K-th";
        e.trace += line + "\n";
    }
    e.trace += "answer: " + std::to_string(run.departures[static_cast<size_t>(c.k - 1)].label) + solution_note(answers, 0) + "\n";
    if (picture) e.svg = exitorder_picture(c, run);
    return e;
}

std::string line_name(const LinestrikeLine& line) {
    return std::string(line.axis != 0 ? "x = " : "y = ") + std::to_string(line.coord);
}

std::string rect_list(const LinestrikeCase& c, const std::vector<size_t>& rects, bool weights) {
    std::string s;
    for (size_t k : rects) {
        if (!s.empty()) s += ", ";
        s += "rectangle " + std::to_string(k + 1);
        if (weights) s += " (weight " + std::to_string(c.rects[k].weight) + ")";
    }
    return s;
}

Explanation explain_linestrike(const LinestrikeCase& c, size_t case_no, bool picture,
                               const std::vector<std::string>* answers) {
    Explanation e;
    const size_t items = c.rects.size() + c.lines.size();
    const long long work = static_cast<long long>(c.rects.size()) * static_cast<long long>(c.lines.size());
    if (work > LINESTRIKE_TRACE_WORK)
        return {1, false, "case " + std::to_string(case_no) + " has " + std::to_string(c.rects.size()) + " rectangles and " +
                       std::to_string(c.lines.size()) + " lines; traces are made up to " +
                       std::to_string(LINESTRIKE_TRACE_WORK) + " rectangles times lines",
                "", ""};
    if (picture && items > LINESTRIKE_PICTURE_ITEMS)
        return {1, false, too_big(case_no, items, "rectangles and lines", LINESTRIKE_PICTURE_ITEMS, "pictures are drawn"), "", ""};
    std::vector<LineStrike> strikes = linestrike_strikes(c);
    e.trace = "linestrike, case " + std::to_string(case_no) + ": " + std::to_string(c.rects.size()) + " rectangles, " +
              std::to_string(c.lines.size()) + " lines\n";
    for (size_t k = 0; k < c.rects.size(); ++k) {
        const LinestrikeRect& r = c.rects[k];
        e.trace += "  rectangle " + std::to_string(k + 1) + ": x " + std::to_string(std::min(r.x1, r.x2)) + ".." +
                   std::to_string(std::max(r.x1, r.x2)) + ", y " + std::to_string(std::min(r.y1, r.y2)) + ".." +
                   std::to_string(std::max(r.y1, r.y2)) + ", weight " + std::to_string(r.weight) + "\n";
    }
    for (size_t j = 0; j < c.lines.size(); ++j) {
        const LineStrike& s = strikes[j];
        std::string line = "line " + std::to_string(j + 1) + " (" + line_name(c.lines[j]) + "): ";
        line += s.removed.empty() ? "removes nothing" : "removes " + rect_list(c, s.removed, true);
        if (s.already_gone_count > 0) {
            line += "; meets " + rect_list(c, s.already_gone, false);
            if (s.already_gone_count > s.already_gone.size())
                line += " and " + std::to_string(s.already_gone_count - s.already_gone.size()) + " more";
            line += ", already removed";
        }
        line += "; answer " + std::to_string(s.answer) + solution_note(answers, j);
        e.trace += line + "\n";
    }
    if (picture) e.svg = linestrike_picture(c, strikes);
    return e;
}

Explanation explain_sweeptour(const SweeptourCase& c, size_t case_no, bool picture,
                              const std::vector<std::string>* answers) {
    Explanation e;
    const size_t n = c.gaps.size() + 1;
    if (picture && n > SWEEPTOUR_PICTURE_POINTS)
        return {1, false, too_big(case_no, n, "points", SWEEPTOUR_PICTURE_POINTS, "pictures are drawn"), "", ""};
    SweeptourWalk walk = sweeptour_walk(c.start, c.gaps);
    e.trace = "sweeptour, case " + std::to_string(case_no) + ": n = " + std::to_string(n) + ", start at point " +
              std::to_string(c.start) + " (position " + wide_text(walk.visits.front().position) + ")\n";
    e.trace += "first arrivals in order (point, position, time):\n";
    for (const SweeptourVisit& v : walk.visits)
        e.trace += "  " + padded("point " + std::to_string(v.point), 11) + padded("at " + wide_text(v.position), 24) +
                   "t = " + wide_text(v.time) + (v.time == 0 && v.point == c.start ? " (the start)" : "") + "\n";
    std::string turns;
    for (const SweeptourVisit& v : walk.turns)
        turns += (turns.empty() ? "" : ", ") + std::string("point ") + std::to_string(v.point) + " at " + wide_text(v.position) +
                 " (t = " + wide_text(v.time) + ")";
    e.trace += "turning points: " + turns + "\n";
    std::string total = "total: " + std::to_string(walk.answer);
    if (walk.total != walk.answer) total += " (the least total, " + wide_text(walk.total) + ", is above the cap)";
    e.trace += total + solution_note(answers, 0) + "\n";
    if (picture) e.svg = sweeptour_picture(c, walk);
    return e;
}

}  // namespace

Explanation explain_case(const std::string& program, const std::string& text, const std::string& file, size_t case_no,
                         bool picture, const std::vector<std::string>* solution_answers) {
    auto refuse = [](const std::string& why) { return Explanation{1, false, why, "", ""}; };
    auto invalid = [](const std::string& fault) { return Explanation{1, true, fault, "", ""}; };
    auto no_case = [&](size_t count) {
        return refuse(count == 0 ? file + " announces no cases"
                                 : "case " + std::to_string(case_no) + " is not in " + file + ", which has " +
                                       std::to_string(count) + (count == 1 ? " case" : " cases"));
    };
    if (program == "exitorder") {
        std::vector<ExitorderCase> cases;
        if (std::optional<Fault> fault = exitorder_validate(text, file, &cases)) return invalid(fault->text());
        if (case_no < 1 || case_no > cases.size()) return no_case(cases.size());
        return explain_exitorder(cases[case_no - 1], case_no, picture, solution_answers);
    }
    if (program == "linestrike") {
        std::vector<LinestrikeCase> cases;
        if (std::optional<Fault> fault = linestrike_validate(text, file, &cases)) return invalid(fault->text());
        if (case_no < 1 || case_no > cases.size()) return no_case(cases.size());
        return explain_linestrike(cases[case_no - 1], case_no, picture, solution_answers);
    }
    std::vector<SweeptourCase> cases;
    if (std::optional<Fault> fault = sweeptour_validate(text, file, &cases)) return invalid(fault->text());
    if (case_no < 1 || case_no > cases.size()) return no_case(cases.size());
    return explain_sweeptour(cases[case_no - 1], case_no, picture, solution_answers);
}
