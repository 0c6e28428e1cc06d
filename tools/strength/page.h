// strength's page: one self-contained HTML file (style inline, no script, nothing fetched) with the score, the
// source with every site marked by what became of its mutants, the kill matrix drawn as SVG, every mutant's line,
// and the survivors with the killing inputs a search found. Every text is treated as hostile (escape.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mutants.h"

namespace kit {

struct StrengthPage {
    std::string title;                // e.g. "strength exitorder tests/"
    std::string file;                 // the source's name, as the lines give it
    std::string text;                 // the source the sites' offsets point into
    std::vector<Mutant> mutants;      // in their order; kills rows by test (none: only the killer is known)
    std::vector<size_t> places;       // by mutant, its place in the whole run (its name); empty: its index
    std::vector<std::string> lines;   // by mutant: its line as the tool printed it
    std::vector<std::string> tests;   // the tests' names, in the order of the kills rows
    bool every_test = false;          // a killed mutant ran every test; else it stopped at its first kill
    std::string score;                // the score line
    // By mutant, a killing input a search found for it ("" none); empty when no search ran.
    std::vector<std::string> found;
    std::vector<uint8_t> unreached;  // by mutant: a survivor on a line no valid input reaches (empty: none known)
};

// The whole page. A site's mark takes the colour of its worst mutant (survived, not run, killed, equivalent,
// did not build, in that order) and its title names each of its mutants' lines; each mark links to its first
// mutant's row. Linear in the source and the matrix.
std::string strength_page_html(const StrengthPage& page);

}  // namespace kit
