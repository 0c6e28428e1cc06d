// What a package says in words, made from what the descriptor carries: the statement in LaTeX, the inputs a
// validator must refuse, YAML strings and the title.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The statement in LaTeX, as the legacy format carries it: \problemname{TITLE} and the Markdown's sections,
// lists, code and paragraphs.
std::string latex_statement(const std::string& markdown);

// Inputs a strict validator must refuse, made from the example (a valid input, its first case's header on
// line 2) by the faults a judge's checker looks for: a count and a value past their limits, a case cut short, a
// stray token, white space out of place, a number not in its shortest form, an empty file. Each comes as its
// name and the ways to make it, to be tried in turn: the first that the validator refuses is the one to keep.
std::vector<std::pair<std::string, std::vector<std::string>>> invalid_candidates(const std::string& example);

// s as a double-quoted YAML string.
std::string yaml_string(const std::string& s);

// The title of a statement, its first line "# TITLE".
std::string title_of(std::string_view statement);
