/*
 * Explains one case of an input text. explain_case picks the case type, validator and explainer by
 * program name, and explain_one runs them in a fixed order: validate the whole text while
 * collecting its cases, check the case number, then explain. A refusal at either check returns
 * before the explainer runs.
 */
#include "explain.h"

#include <optional>

#include "exitorder_validate.h"
#include "linestrike_validate.h"
#include "sweeptour_validate.h"
#include "words.h"

namespace {

// The named case of a valid input explained by the problem's entry, or the refusal.
template <typename Case, typename Validate, typename Entry>
Explanation explain_one(Validate validate, Entry entry, const std::string& text, const std::string& file, size_t case_no,
                        bool picture, const std::vector<std::string>* solution_answers) {
    std::vector<Case> cases;
    // A fault anywhere in the text refuses the request, even when the named case itself is well
    // formed. Only this refusal sets invalid_input here.
    if (std::optional<Fault> fault = validate(text, file, &cases)) {
        Explanation e = explanation_refused(fault->text());
        e.invalid_input = true;
        return e;
    }
    const size_t count = cases.size();
    if (count == 0) return explanation_refused(file + " announces no cases");
    // case_no counts from 1, so 0 must be refused before case_no - 1 would wrap.
    if (case_no < 1 || case_no > count)
        return explanation_refused("case " + std::to_string(case_no) + " is not in " + file + ", which has " +
                                   counted(count, "case", "cases"));
    return entry(cases[case_no - 1], case_no, picture, solution_answers);
}

}  // namespace

Explanation explain_case(const std::string& program, const std::string& text, const std::string& file, size_t case_no,
                         bool picture, const std::vector<std::string>* solution_answers) {
    if (program == "exitorder")
        return explain_one<ExitorderCase>(exitorder_validate, exitorder_explain, text, file, case_no, picture, solution_answers);
    if (program == "linestrike")
        return explain_one<LinestrikeCase>(linestrike_validate, linestrike_explain, text, file, case_no, picture,
                                           solution_answers);
    // Every name other than the two above lands here.
    return explain_one<SweeptourCase>(sweeptour_validate, sweeptour_explain, text, file, case_no, picture, solution_answers);
}
