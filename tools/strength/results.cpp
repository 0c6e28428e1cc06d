/*
 * Turns a finished run into text: JSON Lines with one object per mutant, a kill matrix, and a line
 * naming a small set of tests that still kills every killed mutant. It also parses shard
 * specifications and computes the tests' digest, both of which go into the mark that ends each
 * JSON line. The writers walk the mutants by index and take their names from the parallel places
 * list, so a mutant keeps its whole-run name even when a shard holds only some of them.
 */
#include "results.h"

#include <cstdio>

#include "command_line.h"
#include "escape.h"
#include "json_text.h"

namespace kit {

std::optional<Shard> shard_of(const std::string& text) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::optional<uint64_t> k = whole_number(text.substr(0, slash)), n = whole_number(text.substr(slash + 1));
    // Since 1 <= k <= n, n is never 0 here, which Shard::holds needs for its modulo; "0/4" and
    // "5/4" are both refused.
    if (!k || !n || *k < 1 || *n > 1000000 || *k > *n) return std::nullopt;
    return Shard{static_cast<size_t>(*k), static_cast<size_t>(*n)};
}

std::string digest_text(uint64_t digest) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}

namespace {

// FNV-1a (fnv1a.h) carried on from h over more bytes, each piece after its length, so that no two lists of
// pieces fold alike by where they split.
void fold(uint64_t& h, std::string_view bytes) {
    for (char c : bytes) {
        // The cast keeps a byte above 127 from being sign-extended into the high bits where char
        // is signed, so the digest is the same on either kind of platform.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
}

void fold_piece(uint64_t& h, std::string_view bytes) {
    // The length goes first: "ab","c" folds as 2:ab1:c and "a","bc" as 1:a2:bc, though their bytes
    // joined are equal.
    fold(h, std::to_string(bytes.size()) + ":");
    fold(h, bytes);
}

void fold_file(uint64_t& h, std::string_view text) {
    fold(h, "file:");
    fold(h, text);
    fold(h, ":end");
}

const char* status_word(Status s) {
    switch (s) {
    case Status::killed: return "killed";
    case Status::survived: return "survived";
    case Status::equivalent: return "equivalent";
    case Status::unbuilt: return "unbuilt";
    case Status::pending: break;
    }
    return "not run";
}

// Only these two statuses come from running tests, so only they get a row in the matrix; a row of
// zeros for an unbuilt mutant would read as a survivor.
bool was_run(const Mutant& m) {
    return m.status == Status::killed || m.status == Status::survived;
}

const char* search_word(SearchEnd end) {
    switch (end) {
    case SearchEnd::found: return "found";
    case SearchEnd::none_found: return "none_found";
    case SearchEnd::unreached: return "unreached";
    case SearchEnd::not_searched: break;
    }
    return "not_searched";
}

// A survivor's search: its outcome, the budget it had and how much of it it took, and what it found.
std::string search_fields(const Search& found, const SearchBudget& budget) {
    // The text starts with a comma and ends without one, since the caller appends it straight
    // after a finished value.
    std::string text = ",\"search\":\"" + std::string(search_word(found.end)) + "\"";
    if (found.end == SearchEnd::not_searched || found.end == SearchEnd::unreached) return text + ",\"search_seconds\":null";
    text += ",\"search_seconds\":" + json_string(budget.seconds);
    // A budget of 0 draws leaves the three draw fields out altogether rather than writing zeros.
    if (budget.draws)
        text += ",\"search_draws\":" + std::to_string(budget.draws) + ",\"search_drawn\":" + std::to_string(found.drawn) +
                ",\"search_capped\":" + (found.capped ? "true" : "false");
    if (found.end != SearchEnd::found) return text;
    text += "," + json_name("found_input", found.input) + ",\"found_cases\":" + std::to_string(found.size.cases) +
            ",\"found_items\":" + std::to_string(found.size.items) + "," + json_name("found_verdict", found.verdict) + ",";
    return text + (found.saved.empty() ? "\"found_saved\":null," + json_name("found_not_saved", found.not_saved)
                                       : json_name("found_saved", found.saved));
}

}  // namespace

std::optional<uint64_t> tests_digest(const std::vector<Test>& tests, const std::vector<HeldFile>& inputs,
                                     const std::vector<std::string>& answers, std::string& why) {
    uint64_t h = 1469598103934665603ULL;
    for (size_t i = 0; i < tests.size(); ++i) {
        fold_piece(h, tests[i].name);
        std::string input;
        // inputs runs parallel to tests. One unreadable input gives up the whole digest, as a
        // partial one could be mistaken for that of another set.
        if (std::optional<std::string> error = inputs[i].read(input)) return why = *error, std::nullopt;
        fold_file(h, input);
        // A missing answer folds differently from an empty one, which would go in as file::end.
        if (tests[i].answer.empty()) fold(h, "no answer");
        else fold_file(h, answers[i]);
    }
    return h;
}

std::string results_lines(const Ran& ran, const Searched& searched, const RunMark& mark, bool matrix) {
    // The mark is the same for every mutant, so it is built once; it also carries the closing
    // brace and newline, and must therefore be appended last.
    const std::string run = ",\"program\":" + json_string(mark.program) + ",\"source\":\"" + digest_text(mark.source) +
                            "\",\"tests\":\"" + digest_text(mark.tests) + "\",\"original\":\"" + digest_text(mark.original) +
                            "\",\"shard\":\"" + std::to_string(mark.shard.k) + "/" + std::to_string(mark.shard.n) + "\"" +
                            (mark.schema ? ",\"schema\":\"" + digest_text(mark.schema) + "\"" : "") + "}\n";
    std::string text;
    for (size_t i = 0; i < ran.mutants.size(); ++i) {
        const Mutant& m = ran.mutants[i];
        const Site& s = m.site;
        text += "{\"mutant\":\"" + mutant_name(ran.places[i]) + "\"," + json_name("file", ran.file) +
                ",\"line\":" + std::to_string(s.line) + ",\"column\":" + std::to_string(s.column) + ",\"class\":\"" +
                site_class_name(s.kind) + "\",\"from\":" + json_string(s.from) + ",\"to\":" + json_string(s.to) +
                ",\"status\":\"" + status_word(m.status) + "\",";
        // The killer field has two meanings: for a killed mutant the test that killed it, for an
        // equivalent one the mutant whose binary it shares. The status decides which key it fills,
        // and the other is null.
        text += m.status == Status::killed ? json_name("killed_by", m.killer) : "\"killed_by\":null";
        text += ",\"same_binary_as\":" + (m.status == Status::equivalent && !m.killer.empty() ? json_string(m.killer) : "null");
        if (m.status == Status::survived)
            text += search_fields(i < searched.searches.size() ? searched.searches[i] : Search{}, searched.budget);
        else text += ",\"search\":null,\"search_seconds\":null";
        if (matrix && was_run(m)) {
            text += ",\"kills\":[";
            // A kills row may be shorter than the test list; tests beyond its end are written as
            // 0, so each row has one entry per test.
            for (size_t t = 0; t < ran.tests.size(); ++t) text += (t ? "," : "") + std::string(t < m.kills.size() && m.kills[t] ? "1" : "0");
            text += "]";
        }
        if (m.schema_switch) text += ",\"switch\":" + std::to_string(m.schema_switch);
        text += ",\"binary\":" + (m.built.ok ? "\"" + digest_text(m.built.digest) + "\"" : std::string("null")) + run;
    }
    return text;
}

std::string matrix_text(const Ran& ran) {
    std::string text = "matrix (columns:";
    for (const std::string& name : ran.tests) text += " " + terminal_text(name);
    text += "):\n";
    for (size_t i = 0; i < ran.mutants.size(); ++i) {
        const Mutant& m = ran.mutants[i];
        if (!was_run(m)) continue;
        text += mutant_name(ran.places[i]) + " ";
        // With four tests and kills 1, 0, 1 this gives "x.x.", the absent last entry counting as
        // no kill.
        for (size_t t = 0; t < ran.tests.size(); ++t) text += t < m.kills.size() && m.kills[t] ? 'x' : '.';
        text += "\n";
    }
    return text;
}

std::string minimal_text(const Ran& ran) {
    size_t killed = 0;
    for (const Mutant& m : ran.mutants) killed += m.status == Status::killed;
    // The cover holds indices into ran.tests, which the loop below turns back into names.
    const std::vector<size_t> chosen = minimal_cover(ran.mutants, ran.tests.size());
    std::string text = "minimal: " + std::to_string(chosen.size()) + " of " + std::to_string(ran.tests.size()) +
                       " tests kill all " + std::to_string(killed) + " killed mutants";
    // The colon comes with the first name, so an empty cover ends the line after "mutants".
    for (size_t k = 0; k < chosen.size(); ++k) text += (k ? " " : ": ") + terminal_text(ran.tests[chosen[k]]);
    return text + "\n";
}

}  // namespace kit
