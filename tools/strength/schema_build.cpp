#include "schema_build.h"

#include <algorithm>
#include <cctype>

namespace kit {

namespace {

// A whole number at text[at...], moving at past it; 0 when there is none.
unsigned number_at(const std::string& text, size_t& at) {
    unsigned n = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && n < 100000000; ++at) n = n * 10 + unsigned(text[at] - '0');
    return n;
}

}  // namespace

std::vector<size_t> sites_named(const std::string& messages, const std::string& file, const Schema& schema) {
    // The errors' places first; where they name no site (a translated word, or a place only a note gives), every
    // place's. Of those, only the surest (Aim): an error that follows from another (a table whose size was
    // refused, then its use) is left for the next round, where it has gone with its cause.
    Named best[2];  // errors, notes
    const std::string marker = file + ":";
    for (size_t start = 0; start < messages.size();) {
        size_t end = messages.find('\n', start);
        if (end == std::string::npos) end = messages.size();
        const std::string line = messages.substr(start, end - start);
        start = end + 1;
        // The file as the compiler names it: after a folder's '/', or at the start of the line.
        for (size_t at = line.find(marker); at != std::string::npos; at = line.find(marker, at + 1)) {
            if (at > 0 && line[at - 1] != '/') continue;
            size_t p = at + marker.size();
            const unsigned row = number_at(line, p);
            if (row == 0 || p >= line.size() || line[p] != ':') continue;
            ++p;
            const unsigned column = number_at(line, p);
            if (column == 0 || p >= line.size() || line[p] != ':') continue;
            const bool error = line.compare(p, 8, ": error:") == 0 || line.compare(p, 14, ": fatal error:") == 0;
            Named here = sites_at(schema, row, column);
            Named& kept = best[error ? 0 : 1];
            if (here.aim < kept.aim) kept = Named{{}, here.aim};
            if (here.aim == kept.aim) kept.sites.insert(kept.sites.end(), here.sites.begin(), here.sites.end());
            break;
        }
    }
    std::vector<size_t> named = std::move(best[best[0].sites.empty() ? 1 : 0].sites);
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    return named;
}

SchemaBuild build_schema(const std::string& file, const std::string& text, const std::vector<Site>& sites, size_t rounds) {
    SchemaBuild out;
    std::vector<bool> left_out(sites.size(), false);
    while (out.rounds < rounds) {
        const Schema schema = schema_of(text, sites, left_out);
        if (schema.rewrites.empty()) break;
        ++out.rounds;
        out.built = build_mutant(file, schema.text, {"-Werror=vla"});
        if (out.built.ok) {
            out.switch_of = schema.switch_of;
            return out;
        }
        // A refusal that names no rewrite is not the rewrites' doing: no schema.
        const std::vector<size_t> named = sites_named(out.built.messages, file, schema);
        if (named.empty()) break;
        for (size_t s : named) left_out[s] = true;
    }
    out.built = Built{};
    out.switch_of.assign(sites.size(), 0);
    return out;
}

std::vector<Mutant> build_with_schema(const Subject& subject, const std::vector<Site>& sites,
                                      const std::vector<size_t>& places, size_t jobs, SchemaBuild& schema) {
    std::vector<Mutant> mutants(places.size());
    std::vector<size_t> apart;  // built apart whatever the schema comes to
    for (size_t i = 0; i < places.size(); ++i) {
        mutants[i].site = sites[places[i]];
        if (!schema_may_hold(subject.text, mutants[i].site)) apart.push_back(i);
    }
    auto build_apart = [&](size_t i) { mutants[i].built = build_mutant(subject.file, mutated(subject.text, mutants[i].site)); };
    in_parallel(apart.size() + 1, jobs, [&](size_t n) {
        if (n == 0) schema = build_schema(subject.file, subject.text, sites);
        else build_apart(apart[n - 1]);
    });
    std::vector<size_t> left;  // the schema could not hold them after all
    for (size_t i = 0; i < places.size(); ++i) {
        if (!schema_may_hold(subject.text, mutants[i].site)) continue;
        if (schema.built.ok && schema.switch_of[places[i]] != 0) {
            mutants[i].built = schema.built;
            mutants[i].schema_switch = schema.switch_of[places[i]];
        } else {
            left.push_back(i);
        }
    }
    in_parallel(left.size(), jobs, [&](size_t n) { build_apart(left[n]); });
    return mutants;
}

void settle_schema_mutants(const Subject& subject, std::vector<Mutant>& mutants, const std::vector<size_t>& places,
                           size_t jobs, bool own_survivors, std::mutex& lock) {
    std::vector<size_t> again;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (size_t i = 0; i < mutants.size(); ++i) {
            Mutant& m = mutants[i];
            if (m.schema_switch == 0 || m.status != Status::pending) continue;
            if (m.killer.empty() && !own_survivors) m.status = Status::survived;
            else again.push_back(i);
        }
    }
    std::vector<Built> own(again.size());
    in_parallel(again.size(), jobs, [&](size_t n) { own[n] = build_mutant(subject.file, mutated(subject.text, mutants[again[n]].site)); });
    std::lock_guard<std::mutex> guard(lock);
    for (size_t n = 0; n < again.size(); ++n) {
        mutants[again[n]].built = std::move(own[n]);
        mutants[again[n]].schema_switch = 0;
    }
    mark_equivalents(mutants, subject.original.digest, places);
    for (size_t i : again) {
        Mutant& m = mutants[i];
        if (m.status == Status::pending && m.killer.empty()) m.status = Status::survived;
    }
}

}  // namespace kit
