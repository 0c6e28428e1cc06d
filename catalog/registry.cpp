// Every problem the kit knows, by name: the one place a name is looked up. all_problems() is generated from the
// problem list (cmake/problems.cmake).
#include "problem.h"

const Problem* find_problem(std::string_view name) {
    for (const Problem* p : all_problems())
        if (p->name() == name) return p;
    return nullptr;
}

std::string problem_names() {
    const std::vector<const Problem*>& all = all_problems();
    std::string names;
    for (size_t i = 0; i < all.size(); ++i)
        names += (i == 0 ? "" : i + 1 == all.size() ? " or " : ", ") + all[i]->name();
    return names;
}

std::string unknown_problem(std::string_view name) {
    return "unknown program '" + std::string(name) + "' (" + problem_names() + ")";
}
