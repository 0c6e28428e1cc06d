// By-name conveniences over the registry for tests that name a problem; the lookup is the registry's.
#pragma once
#include <string>
#include <vector>

#include "problem.h"
#include "rng.h"

inline std::vector<std::string> program_names() {
    std::vector<std::string> names;
    for (const Problem* p : all_problems()) names.push_back(p->name());
    return names;
}

inline std::vector<std::string> generator_kinds(const std::string& program) {
    const Problem* p = find_problem(program);
    return p ? p->kinds() : std::vector<std::string>{};
}

inline std::string generate_input(const std::string& program, const std::string& kind, SizeClass size, uint64_t seed,
                                  uint64_t test) {
    return find_problem(program)->generate(kind, size, seed, test);
}
