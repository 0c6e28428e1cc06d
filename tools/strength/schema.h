// A mutant schema: one source text that holds many mutants of a solution, each behind a switch read at start-up
// (the variable schema_variable names; 0 or none: the original), so that one build serves them all. Each
// operator expression is rewritten as a call of a small lambda that takes its operands once, evaluated as the
// operator would (the right operand of `&&` and `||` only when it is needed), and picks the operator by the
// switch; a literal becomes a choice of its values, a deleted statement a statement under a test. Sites nest:
// an operand's own sites are rewritten inside it, and no operand's text is written twice.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "sites.h"

namespace kit {

// Whether a schema of text can hold site at all: not a narrowing (a type cannot change at run time), not a site
// whose shape libclang did not give, not `!` on what is not a bool (the mutant's value is not one), not a literal
// whose values leave `int` (each value's type would differ), not an operator whose replacement groups or reads
// the tokens around it otherwise. Cost: constant.
bool schema_may_hold(const std::string& text, const Site& site);

struct Schema {
    std::string text;
    std::vector<unsigned> switch_of;  // by site: the number that selects it (its index + 1), 0 where not held
    // Each rewritten expression, and within it each site's own choice: its bytes in text, its lines (1-based,
    // as the compiler counts them in text), the sites it holds.
    struct Rewrite {
        size_t first = 0;
        size_t last = 0;
        unsigned first_line = 0;
        unsigned last_line = 0;
        std::vector<size_t> sites;
        bool narrow = false;  // one site's choice, or a literal's rewrite: a place in it names no other site
    };
    std::vector<Rewrite> rewrites;
};

// How surely a place names the sites that broke a schema, surest first: inside a narrow rewrite; outside every
// rewrite, on the line of some (an array's size is refused at its name); inside a wider one but no narrow one
// (mostly what follows from an earlier error: a use of that array).
enum class Aim { narrow, line, rewrite, none };

struct Named {
    std::vector<size_t> sites;
    Aim aim = Aim::none;
};

// The schema of text holding each site that schema_may_hold and that left_out (by site; empty: none) does not
// leave out, with a prelude of its own lines on top. A site whose expression overlaps an outer rewrite other than
// inside its operands is not held either. Cost: linear in the text and the sites, but for sorting the sites.
Schema schema_of(const std::string& text, const std::vector<Site>& sites, const std::vector<bool>& left_out);

// The sites behind a compiler's message at line:column of schema.text (1-based; the column counted in bytes
// where the line is plain ASCII without tabs): those of the innermost rewrite that holds the place, else those of
// every rewrite on that line; none for the prelude. Cost: O(rewrites).
Named sites_at(const Schema& schema, unsigned line, unsigned column);

}  // namespace kit
