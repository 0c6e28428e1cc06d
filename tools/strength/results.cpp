#include "results.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command_line.h"
#include "escape.h"
#include "json_text.h"

namespace kit {

std::optional<Shard> shard_of(const std::string& text) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::optional<uint64_t> k = whole_number(text.substr(0, slash)), n = whole_number(text.substr(slash + 1));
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
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
}

void fold_piece(uint64_t& h, std::string_view bytes) {
    fold(h, std::to_string(bytes.size()) + ":");
    fold(h, bytes);
}

bool fold_file(uint64_t& h, const std::string& path, std::string& why) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return why = "cannot open " + path + ": " + std::strerror(errno), false;
    fold(h, "file:");
    char buffer[1 << 16];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) fold(h, std::string_view(buffer, n));
    const bool failed = std::ferror(f);
    const int error = errno;
    std::fclose(f);
    if (failed) return why = "cannot read " + path + ": " + std::strerror(error), false;
    fold(h, ":end");
    return true;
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

bool was_run(const Mutant& m) {
    return m.status == Status::killed || m.status == Status::survived;
}

}  // namespace

std::optional<uint64_t> tests_digest(const std::vector<Test>& tests, std::string& why) {
    uint64_t h = 1469598103934665603ULL;
    for (const Test& t : tests) {
        fold_piece(h, t.name);
        if (!fold_file(h, t.input.string(), why)) return std::nullopt;
        if (t.answer.empty()) fold(h, "no answer");
        else if (!fold_file(h, t.answer.string(), why)) return std::nullopt;
    }
    return h;
}

std::string results_lines(const Ran& ran, const RunMark& mark, bool matrix) {
    const std::string run = ",\"program\":" + json_string(mark.program) + ",\"source\":\"" + digest_text(mark.source) +
                            "\",\"tests\":\"" + digest_text(mark.tests) + "\",\"original\":\"" + digest_text(mark.original) +
                            "\",\"shard\":\"" + std::to_string(mark.shard.k) + "/" + std::to_string(mark.shard.n) + "\"}\n";
    std::string text;
    for (size_t i = 0; i < ran.mutants.size(); ++i) {
        const Mutant& m = ran.mutants[i];
        const Site& s = m.site;
        text += "{\"mutant\":\"" + mutant_name(ran.places[i]) + "\"," + json_name("file", ran.file) +
                ",\"line\":" + std::to_string(s.line) + ",\"column\":" + std::to_string(s.column) + ",\"class\":\"" +
                site_class_name(s.kind) + "\",\"from\":" + json_string(s.from) + ",\"to\":" + json_string(s.to) +
                ",\"status\":\"" + status_word(m.status) + "\",";
        text += m.status == Status::killed ? json_name("killed_by", m.killer) : "\"killed_by\":null";
        text += ",\"same_binary_as\":" + (m.status == Status::equivalent && !m.killer.empty() ? json_string(m.killer) : "null");
        if (matrix && was_run(m)) {
            text += ",\"kills\":[";
            for (size_t t = 0; t < ran.tests.size(); ++t) text += (t ? "," : "") + std::string(t < m.kills.size() && m.kills[t] ? "1" : "0");
            text += "]";
        }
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
        for (size_t t = 0; t < ran.tests.size(); ++t) text += t < m.kills.size() && m.kills[t] ? 'x' : '.';
        text += "\n";
    }
    return text;
}

std::string minimal_text(const Ran& ran) {
    size_t killed = 0;
    for (const Mutant& m : ran.mutants) killed += m.status == Status::killed;
    const std::vector<size_t> chosen = minimal_cover(ran.mutants, ran.tests.size());
    std::string text = "minimal: " + std::to_string(chosen.size()) + " of " + std::to_string(ran.tests.size()) +
                       " tests kill all " + std::to_string(killed) + " killed mutants";
    for (size_t k = 0; k < chosen.size(); ++k) text += (k ? " " : ": ") + terminal_text(ran.tests[chosen[k]]);
    return text + "\n";
}

}  // namespace kit
