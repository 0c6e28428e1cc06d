// strength --schemata: the mutants a schema holds run from its one build, the others built apart as without it.
// A schema the compiler refuses loses the sites its messages point to, and is built again, a few rounds at
// most; a mutant it holds that a time-out kills gets a build of its own afterwards (the schema binary is slower
// than its own would be), and so does a survivor that is to be searched (its bytes may show it equivalent).
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "mutants.h"
#include "schema.h"

namespace kit {

struct SchemaBuild {
    Built built;                      // the schema binary; not ok: no schema, every mutant is built apart
    std::vector<unsigned> switch_of;  // by site: its number in the built schema, 0 where it is built apart
    size_t rounds = 0;                // builds tried
};

// The sites named by a compiler's messages on file (each "...file:LINE:COLUMN: ..." line) in schema's text: by
// its error lines, or where those name none, by every line with a place (notes, instantiation contexts); of
// those, the ones of the surest Aim.
// Cost: linear in the messages, O(rewrites) a place.
std::vector<size_t> sites_named(const std::string& messages, const std::string& file, const Schema& schema);

// The schema of text (its file name as the compiler sees it) over every site, built through the cache with the
// compiler the mutants use (a variable-length array refused: a literal bound made a run-time value would make
// one, laid out otherwise than the mutant's array), up to rounds builds. Cost: one compile a round, the first
// served by the cache when the schema is the same as before.
SchemaBuild build_schema(const std::string& file, const std::string& text, const std::vector<Site>& sites, size_t rounds = 8);

// The mutants of sites' places (places[i]: mutant i's place in the whole run, sites holding the whole run's):
// each the schema holds runs from it (its switch set, its built the schema's), the rest built apart, jobs at a
// time; the schema is built meanwhile on one of the jobs. Equivalents are not marked (mark_equivalents). Cost:
// build_schema's rounds, and a build for each mutant built apart.
std::vector<Mutant> build_with_schema(const Subject& subject, const std::vector<Site>& sites,
                                      const std::vector<size_t>& places, size_t jobs, SchemaBuild& schema);

// After run_mutants, under lock: each schema mutant it left pending that a time-out killed, and with
// own_survivors each that survived, built apart (jobs at a time, outside lock) and marked as without a schema:
// equivalent or unbuilt by its bytes, survived when it survived the schema run (it is no slower alone), else
// pending, to be run again; the other survivors marked survived. own_survivors is for a search: it runs on the
// mutant's own binary, and none is spent on a mutant with the original's bytes. Cost: a build for each such
// mutant.
void settle_schema_mutants(const Subject& subject, std::vector<Mutant>& mutants, const std::vector<size_t>& places,
                           size_t jobs, bool own_survivors, std::mutex& lock);

}  // namespace kit
