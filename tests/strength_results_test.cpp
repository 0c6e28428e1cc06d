// strength's results: the tests --minimal names kill all the set kills, a run's shards merge into the run
// itself, --results is JSON a reader takes, and bad shard and merge usage is refused; the reader of flat JSON
// objects the merge uses, and the names it reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "json_text.h"
#include "process.h"
#include "scratch.h"
#include "strength_fixture.h"

using namespace kit;
using namespace strength_fixture;
namespace fs = std::filesystem;

namespace {

TEST(JsonText, ReadsFlatObjects) {
    size_t column = 0;
    std::string why;
    const auto o = read_flat_object(
        R"( { "s" : "q\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00" , "low":-9223372036854775808,"high":9223372036854775807,)"
        R"("z":null,"t":true,"f":false,"row":[0, 1 ,-2],"none":[],"zero":0} )",
        column, why);
    ASSERT_TRUE(o) << column << ": " << why;
    EXPECT_EQ(o->at("s").text, "q\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(o->at("low").number, LLONG_MIN);
    EXPECT_EQ(o->at("high").number, LLONG_MAX);
    EXPECT_EQ(o->at("z").kind, JsonValue::Kind::null);
    EXPECT_EQ(o->at("t").number, 1);
    EXPECT_EQ(o->at("f").kind, JsonValue::Kind::boolean);
    EXPECT_EQ(o->at("row").items, (std::vector<long long>{0, 1, -2}));
    EXPECT_EQ(o->at("none").kind, JsonValue::Kind::array);
    EXPECT_EQ(o->at("zero").number, 0);
    EXPECT_TRUE(read_flat_object("{}", column, why));
}

TEST(JsonText, RefusesWhatIsNoFlatObjectSayingWhere) {
    struct Row {
        std::string line;
        size_t column;
        std::string why;
    };
    const Row rows[] = {
        {"", 1, "not an object"},
        {"[1]", 1, "not an object"},
        {R"({"a":1,"a":2})", 8, "key \"a\" given twice"},
        {R"({"a":{"b":1}})", 6, "a nested object"},
        {R"({"a":1.5})", 6, "not a whole number"},
        {R"({"a":1e3})", 6, "not a whole number"},
        {R"({"a":9223372036854775808})", 6, "a number past 64 bits"},
        {R"({"a":-9223372036854775809})", 6, "a number past 64 bits"},
        {R"({"a":01})", 6, "not a value"},
        {R"({"a":nul})", 6, "not a value"},
        {"{\"a\":\"\x01\"}", 7, "a control byte inside a string"},
        {R"({"a":"\q"})", 8, "an unknown escape"},
        {R"({"a":"\u00g0"})", 11, "\\u wants four hex digits"},
        {R"({"a":"\udc00"})", 13, "a lone low surrogate"},
        {R"({"a":"\ud800x"})", 13, "a high surrogate without its low one"},
        {R"({"a":"abc)", 10, "the line ends inside a string"},
        {R"({"a":[1,"b"]})", 9, "not a value"},
        {R"({"a":[1 2]})", 9, "an array holds whole numbers, each after a ','"},
        {R"({"a" 1})", 6, "':' wanted after a key"},
        {R"({"a":1 "b":2})", 8, "',' or '}' wanted"},
        {R"({a:1})", 2, "a key wanted"},
        {R"({"a":1} x)", 9, "more after the object"},
    };
    for (const Row& row : rows) {
        size_t column = 0;
        std::string why;
        EXPECT_FALSE(read_flat_object(row.line, column, why)) << row.line;
        EXPECT_EQ(why, row.why) << row.line;
        EXPECT_EQ(column, row.column) << row.line;
    }
}

// Whatever bytes a test's or file's name holds, the merge reads back the name that was written.
TEST(JsonText, NamesReadBackAsWritten) {
    for (const std::string name : {"plain", "q\"uote\\", "tab\tline\n\x7f", "\xff\xfe", "caf\xc3\xa9", "half\xc3", ""}) {
        const std::string line = "{" + json_name("n", name) + "}";
        size_t column = 0;
        std::string why;
        const auto o = read_flat_object(line, column, why);
        ASSERT_TRUE(o) << line << " " << column << ": " << why;
        EXPECT_EQ(name_in(*o, "n"), name) << line;
    }
}

// The lines of a run that are a mutant's.
std::vector<std::string> mutant_lines(const std::string& out) {
    std::vector<std::string> found;
    for (const std::string& line : lines_of(out))
        if (std::regex_search(line, std::regex("^m[0-9]+ [^ ]+:[0-9]+:[0-9]+ "))) found.push_back(line);
    return found;
}

// The mutant names of a run's lines that are killed.
std::set<std::string> killed_in(const std::string& out) {
    std::set<std::string> killed;
    for (const std::string& line : lines_of(out))
        if (line.find(": killed by ") != std::string::npos) killed.insert(line.substr(0, line.find(' ')));
    return killed;
}

// Several tests kill the same mutants; nothing reaches past 32 bits, so the narrowed type survives. The chosen
// tests alone, in a folder of their own, kill every mutant the whole folder kills.
TEST(StrengthResults, MinimalTestsLoseNoKill) {
    Fixture f;
    const fs::path source = f.source("two.cpp", two_numbers);
    const std::vector<std::vector<std::string>> tests{{"1", "1 2\n", "1 2\n"},   {"2", "3 3\n", "0 9\n"},
                                                      {"3", "2 1\n", "0 2\n"},   {"4", "5 7\n", "1 35\n"},
                                                      {"5", "4 4\n", "0 16\n"},  {"6", "-3 -1\n", "1 3\n"},
                                                      {"7", "7 2\n", "0 14\n"}};
    const fs::path all = f.folder("all", tests);
    const ProcessResult whole = f.strength({"exitorder", all.string(), "--source", source.string(), "-j", "4", "--search", "0", "--minimal"});
    ASSERT_EQ(whole.status, 1) << whole.out << whole.err;
    const std::vector<std::string> lines = lines_of(whole.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "score: 11 of 12 killable mutants killed (92%); 1 with no killing input found; 0 equivalent; 0 did not build");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[lines.size() - 2], m, std::regex("minimal: ([0-9]+) of 7 tests kill all 11 killed mutants: (.*)")))
        << whole.out;
    std::vector<std::vector<std::string>> chosen;
    std::istringstream names(m[2].str());
    for (std::string name; names >> name;)
        for (const auto& t : tests)
            if (t[0] == name) chosen.push_back(t);
    ASSERT_EQ(chosen.size(), std::stoul(m[1].str())) << whole.out;
    EXPECT_LT(chosen.size(), tests.size());

    const fs::path few = f.folder("few", chosen);
    const ProcessResult again = f.strength({"exitorder", few.string(), "--source", source.string(), "-j", "4", "--search", "0"});
    EXPECT_EQ(again.status, 1) << again.out << again.err;
    EXPECT_EQ(killed_in(again.out), killed_in(whole.out)) << whole.out << again.out;
    EXPECT_EQ(killed_in(whole.out).size(), 11u);
}

// The mutant's name and the rest of its line, by name.
std::map<std::string, std::string> by_name(const std::string& out) {
    std::map<std::string, std::string> lines;
    for (const std::string& line : mutant_lines(out)) lines[line.substr(0, line.find(' '))] = line;
    return lines;
}

const char* const merge_source = R"(#include <cstdio>

static int unused(int v) { return v - 3; }

int main() {
    long long a, b;
    std::scanf("%lld %lld", &a, &b);
    std::printf("%d %lld %g\n", !(a < b), a * b, a * 0.5);
}
)";

// The lines, score and exit status of a whole run come again from its shards' results, given in any order, and
// so does --results itself. A shard's lines are the whole run's, but where a mutant is the same binary as one in
// another shard: merge.cpp's '<' -> '>=' (m011) is '!' removed (m008), three places on, so in the same shard
// of three and in another of four. A shard of three over seven.cpp's two mutants holds none.
TEST(StrengthResults, ShardsMergeIntoTheWholeRun) {
    Fixture f;
    struct Row {
        std::string file;
        std::string text;
        size_t shards;
        std::set<std::string> found_again;  // run by their shard, equivalent to another shard's mutant
    };
    const Row rows[] = {
        {"merge.cpp", merge_source, 4, {"m013"}},
        {"merge.cpp", merge_source, 3, {}},
        {"seven.cpp", "#include <cstdio>\n\nint main() { std::printf(\"%d\\n\", 7); }\n", 3, {}},
    };
    // Two numbers equal and apart, judged by the original's answers; the second test's name is no UTF-8.
    const fs::path dir = f.folder("tests", {{"1", "1 2\n", ""}, {"q\"\xff", "3 3\n", ""}});
    fs::remove(dir / "1.ans");
    fs::remove(dir / "q\"\xff.ans");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file + " in " + std::to_string(row.shards));
        const std::string source = f.source(row.file, row.text).string();
        auto with = [&](std::vector<std::string> more) {
            std::vector<std::string> args{"exitorder", dir.string(), "--source", source, "-j", "4", "--search", "0", "--matrix"};
            args.insert(args.end(), more.begin(), more.end());
            return args;
        };
        const fs::path whole_results = f.scratch.path / "whole.jsonl";
        const ProcessResult whole = f.strength(with({"--minimal", "--results", whole_results.string()}));
        ASSERT_LE(whole.status, 1) << whole.out << whole.err;
        const std::map<std::string, std::string> lines = by_name(whole.out);
        std::vector<std::string> parts;
        std::set<std::string> seen, found_again;
        for (size_t k = row.shards; k >= 1; --k) {  // given last to first
            const std::string shard = std::to_string(k) + "/" + std::to_string(row.shards);
            parts.push_back((f.scratch.path / (std::to_string(k) + ".jsonl")).string());
            const ProcessResult part = f.strength(with({"--shard", shard, "--results", parts.back()}));
            ASSERT_LE(part.status, 1) << part.out << part.err;
            const std::map<std::string, std::string> own = by_name(part.out);
            for (const auto& [name, line] : own) {
                seen.insert(name);
                if (line == lines.at(name)) continue;
                const std::string& same = lines.at(name);
                const std::string earlier = same.substr(same.rfind(' ') + 1, 4);
                EXPECT_NE(same.find(": equivalent (same binary as m"), std::string::npos) << line << "\n" << same;
                EXPECT_FALSE(own.count(earlier)) << line << "\n" << same;
                EXPECT_NE(line.find(": killed by "), std::string::npos) << line;
                found_again.insert(name);
            }
            EXPECT_EQ(lines_of(part.out).back().substr(lines_of(part.out).back().rfind("; shard ")),
                      "; shard " + shard + " (" + std::to_string(own.size()) + " of " + std::to_string(lines.size()) + " mutants)");
        }
        EXPECT_EQ(seen.size(), lines.size()) << whole.out;
        EXPECT_EQ(found_again, row.found_again) << whole.out;
        std::vector<std::string> merge_args = with({"--minimal", "--results", (f.scratch.path / "merged.jsonl").string(), "--merge"});
        merge_args.insert(merge_args.end(), parts.begin(), parts.end());
        const ProcessResult merged = f.strength(merge_args);
        EXPECT_EQ(merged.status, whole.status) << merged.err;
        EXPECT_EQ(merged.out, whole.out);
        EXPECT_EQ(merged.err, "");
        EXPECT_EQ(slurp(f.scratch.path / "merged.jsonl"), slurp(whole_results));
        for (const std::string& part : parts) fs::remove(part);
    }
}

std::string run_python(const std::string& script, const std::vector<std::string>& args, int& status) {
    ProcessOptions py;
    py.args = {"-c", script};
    py.args.insert(py.args.end(), args.begin(), args.end());
    const ProcessResult r = run_process("python3", "", py);
    status = r.status;
    return r.out + r.err;
}

// --results read by a JSON reader: a line per mutant, in order, whose status, killing test and search are the
// line's, the test's name read back byte for byte (the line shows it escaped), with --matrix the kills row (the
// killing test its first kill); to '-' after the score, without --matrix no row, and there each survivor
// searched: the input found is the one saved, and the line says its size and file.
TEST(StrengthResults, ResultsAreJsonLinesOfTheLines) {
    int status = 0;
    if (run_python("pass", {}, status), status != 0) GTEST_SKIP() << "no python3 to read JSON";
    Fixture f;
    const fs::path source = f.source("two.cpp", two_numbers);
    const fs::path dir = f.folder("set", {{"1", "1 2\n", "1 2\n"}, {"q\"\xff", "3 3\n", "0 9\n"}});
    const fs::path results = f.scratch.path / "r.jsonl";
    const ProcessResult r = f.strength({"exitorder", dir.string(), "--source", source.string(), "-j", "4", "--search", "0", "--matrix", "--results", results.string()});
    EXPECT_NE(r.out.find(": killed by q\"\\xff\n"), std::string::npos) << r.out;
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    const fs::path weak = f.folder("weak", {{"1", "1 2\n", "1 2\n"}});
    const ProcessResult plain = f.strength({"exitorder", weak.string(), "--source", source.string(), "-j", "4", "--found",
                                            (f.scratch.path / "found").string(), "--results", "-"});
    ASSERT_EQ(plain.status, 1) << plain.out << plain.err;
    EXPECT_NE(plain.out.find(": survived; killed by a found input ("), std::string::npos) << plain.out;
    const std::vector<std::string> plain_lines = lines_of(plain.out);
    const auto score = std::find_if(plain_lines.begin(), plain_lines.end(), [](const std::string& l) { return l.rfind("score: ", 0) == 0; });
    ASSERT_NE(score, plain_lines.end());
    std::string after;
    for (auto it = score + 1; it != plain_lines.end(); ++it) after += *it + "\n";
    put(f.scratch.path / "plain.jsonl", after);

    // Each record as "NAME: STATUS[ by TEST]" (the name as its bytes in hex), as a mutant's line ends, and its row.
    const std::string script = R"(import json, sys
keys = {'mutant', 'file', 'line', 'column', 'class', 'from', 'to', 'status', 'killed_by', 'same_binary_as', 'binary',
        'program', 'source', 'tests', 'original', 'shard', 'search', 'search_seconds'}
budget = {'search_draws', 'search_drawn', 'search_capped'}
found = {'found_input', 'found_cases', 'found_items', 'found_verdict', 'found_saved'}
for line in open(sys.argv[1], encoding='utf-8'):
    r = json.loads(line)
    extra = set(r) - keys
    assert extra <= {'kills', 'killed_by_bytes'} | found | budget, extra
    assert (r['search'] in ('found', 'none_found')) == (extra >= budget), r
    assert ('kills' in r) == (sys.argv[2] == 'matrix'), r
    assert (r['search'] is None) == (r['status'] != 'survived'), r
    by = ''
    if r['killed_by'] is not None:
        name = bytes.fromhex(r['killed_by_bytes']) if 'killed_by_bytes' in r else r['killed_by'].encode()
        by = ' by ' + name.hex()
    elif r['search'] == 'not_searched':
        by = '; not searched'
    elif r['search'] == 'none_found':
        assert not r['search_capped'] and r['search_drawn'] == r['search_draws'], r
        by = '; no killing input found in %d draws' % r['search_draws']
    elif r['search'] == 'found':
        assert extra >= found and open(r['found_saved']).read() == r['found_input'], r
        assert r['found_verdict'].startswith('wrong answer'), r
        items = '%d item%s' % (r['found_items'], '' if r['found_items'] == 1 else 's')
        size = items if r['found_cases'] == 1 else '%d cases, %s' % (r['found_cases'], items)
        by = '; killed by a found input (%s, draw %d of %d), saved to %s' % (size, r['search_drawn'], r['search_draws'], r['found_saved'])
    where = '%s:%d:%d' % (r['file'], r['line'], r['column'])
    print("%s %s '%s' -> '%s': %s%s %s" % (r['mutant'], where, r['from'], r['to'], r['status'], by, r.get('kills', '')))
)";
    // The same from the lines, the test's name, as the line escapes it, in hex.
    const std::map<std::string, std::string> shown{{"1", "1"}, {"q\"\\xff", "q\"\xff"}};
    auto expected = [&](const std::string& out, bool matrix) {
        std::string text;
        std::map<std::string, std::string> rows;
        for (const std::string& line : lines_of(out))
            if (std::regex_match(line, std::regex("m[0-9]+ [.x]+"))) rows[line.substr(0, 4)] = line.substr(5);
        for (std::string line : mutant_lines(out)) {
            const size_t by = line.find(": killed by ");
            if (by != std::string::npos && shown.count(line.substr(by + 12))) {
                std::string hex;
                for (unsigned char c : shown.at(line.substr(by + 12))) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
                line = line.substr(0, by) + ": killed by " + hex;
            }
            std::string row;
            if (matrix)
                for (char c : rows[line.substr(0, 4)]) row += std::string(row.empty() ? "[" : ", ") + (c == 'x' ? "1" : "0");
            text += line + " " + (row.empty() ? "" : row + "]") + "\n";
        }
        return text;
    };
    std::string read = run_python(script, {results.string(), "matrix"}, status);
    ASSERT_EQ(status, 0) << read;
    EXPECT_EQ(read, expected(r.out, true));
    read = run_python(script, {(f.scratch.path / "plain.jsonl").string(), "plain"}, status);
    ASSERT_EQ(status, 0) << read;
    EXPECT_EQ(read, expected(plain.out, false));
}

// Shards that searched their survivors merge with what the searches came to: each mutant's line as its shard
// printed it, the found inputs counted as gaps (exit 1) and shown on the page, and results that are the shards'
// own as one run's.
TEST(StrengthResults, SearchedShardsMergeWithTheirFoundInputs) {
    Fixture f;
    const std::string source = f.source("two.cpp", two_numbers).string();
    const std::string weak = f.folder("weak", {{"1", "1 2\n", "1 2\n"}}).string();
    const std::vector<std::string> run{"exitorder", weak, "--source", source, "-j", "4", "--search-draws", "20", "--found",
                                       (f.scratch.path / "found").string()};
    std::vector<std::string> parts, lines, results;
    for (const char* shard : {"1/2", "2/2"}) {
        parts.push_back((f.scratch.path / (std::string(shard, 1) + ".jsonl")).string());
        std::vector<std::string> args = run;
        args.insert(args.end(), {"--shard", shard, "--results", parts.back()});
        const ProcessResult part = f.strength(args);
        ASSERT_LE(part.status, 1) << part.out << part.err;
        for (const std::string& line : mutant_lines(part.out)) lines.push_back(line);
        for (const std::string& line : lines_of(slurp(parts.back())))
            results.push_back(std::regex_replace(line, std::regex("\"shard\":\"[12]/2\""), "\"shard\":\"1/1\""));
    }
    std::sort(lines.begin(), lines.end());
    std::sort(results.begin(), results.end());
    size_t found = 0, in_vain = 0;
    for (const std::string& line : lines) {
        found += line.find(": survived; killed by a found input (") != std::string::npos;
        in_vain += line.find(": survived; no killing input found in 20 draws") != std::string::npos;
    }
    ASSERT_GT(found, 0u) << "the search found no input for a survivor";
    ASSERT_GT(in_vain, 0u) << "the narrowed type has no killing input";

    // Merged where --search-draws says otherwise: the shards' budget is what the lines say.
    const fs::path page = f.scratch.path / "merged.html", merged_results = f.scratch.path / "merged.jsonl";
    const ProcessResult merged = f.strength({"exitorder", weak, "--source", source, "--search-draws", "7", "--report", page.string(),
                                             "--results", merged_results.string(), "--merge", parts[1], parts[0]});
    EXPECT_EQ(merged.status, 1) << merged.out << merged.err;
    EXPECT_EQ(mutant_lines(merged.out), lines);
    EXPECT_EQ(lines_of(merged.out).back(), "score: " + std::to_string(lines.size() - found - in_vain) + " of " +
                                               std::to_string(lines.size()) + " killable mutants killed (" +
                                               std::to_string((100 * (lines.size() - found - in_vain) + lines.size() / 2) / lines.size()) +
                                               "%); " + std::to_string(in_vain) + " with no killing input found; 0 equivalent; 0 did not build");
    std::vector<std::string> again = lines_of(slurp(merged_results));
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, results);
    const std::string html = slurp(page);
    for (const char* m : {"m004", "m008"}) {
        const std::string saved = slurp(f.scratch.path / "found" / (std::string(m) + ".in"));
        ASSERT_FALSE(saved.empty()) << m;
        EXPECT_NE(html.find(saved.substr(0, saved.find('\n'))), std::string::npos) << m << " found " << saved;
    }
    EXPECT_NE(html.find("No killing input found"), std::string::npos);
    EXPECT_EQ(html.find("No search"), std::string::npos);

    // A line whose survivor says nothing of its search is not taken.
    const std::string bare = (f.scratch.path / "bare.jsonl").string();
    put(bare, std::regex_replace(slurp(parts[0]), std::regex(",\"search\":\"[a-z_]+\""), ""));
    const ProcessResult refused = f.strength({"exitorder", weak, "--source", source, "--merge", bare, parts[1]});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(" survived, but no search's outcome is given\n"), std::string::npos) << refused.err;
    // An older run's shards, budgeted in seconds alone, merge with their seconds; shards of two budgets do not, nor
    // a budget given in part.
    const std::regex budget(",\"search_draws\":[0-9]+,\"search_drawn\":[0-9]+,\"search_capped\":(true|false)");
    std::vector<std::string> old;
    for (size_t i = 0; i < 2; ++i) {
        old.push_back((f.scratch.path / ("old" + std::to_string(i) + ".jsonl")).string());
        put(old.back(), std::regex_replace(slurp(parts[i]), budget, ""));
    }
    const ProcessResult older = f.strength({"exitorder", weak, "--source", source, "--merge", old[0], old[1]});
    EXPECT_EQ(older.status, 1) << older.out << older.err;
    for (const std::string& line : mutant_lines(older.out)) {
        EXPECT_EQ(line.find(" draws"), std::string::npos) << line;
        EXPECT_EQ(line.find(", draw "), std::string::npos) << line;
    }
    EXPECT_NE(older.out.find(": survived; no killing input found in 30 s\n"), std::string::npos) << older.out;
    const std::string other = (f.scratch.path / "other.jsonl").string(), part = (f.scratch.path / "part.jsonl").string();
    put(other, std::regex_replace(slurp(parts[1]), std::regex("\"search_draws\":20"), "\"search_draws\":21"));
    put(part, std::regex_replace(slurp(parts[1]), std::regex(",\"search_capped\":(true|false)"), ""));
    const std::pair<std::string, std::string> mixed[] = {
        {other, ": searched with 21 draws, 30 s, not 20 draws, 30 s as "},
        {part, "'s search is not given whole (draws, drawn, capped)\n"},
        {old[1], ": searched with 30 s, not 20 draws, 30 s as "}};
    for (const auto& [file, why] : mixed) {
        const ProcessResult r = f.strength({"exitorder", weak, "--source", source, "--merge", parts[0], file});
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
    }
}

// Each refusal is one line on standard error, exit 2, and nothing on standard output: a shard that is none, a
// shard without its results file or beside a merge, a results path that cannot be written (before any build),
// and merges of shards that are missing, overlapping, of another source, folder, program, compiler or split, or
// of no results at all.
TEST(StrengthResults, BadShardAndMergeUsageExits2) {
    Fixture f;
    const std::string source = f.source("two.cpp", two_numbers).string();
    const std::string set = f.folder("set", {{"1", "1 2\n", "1 2\n"}, {"2", "3 3\n", "0 9\n"}}).string();
    const std::string other_set = f.folder("other", {{"1", "1 2\n", "1 2\n"}}).string();
    fs::create_directories(f.scratch.path / "edited");
    const std::string edited = f.source("edited/two.cpp", std::string(two_numbers) + "// edited\n").string();
    const std::vector<std::string> run{"exitorder", set, "--source", source, "-j", "4", "--search", "0"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = run;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };

    const std::string missing = (f.scratch.path / "no" / "r.jsonl").string();
    ProcessResult r = f.strength(with({"--results", missing}));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_EQ(r.err, "strength: cannot write " + missing + ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(f.scratch.path / "cache")) << "built before the output was checked";

    auto shard_file = [&](const std::string& shard, const std::string& name) {
        const std::string path = (f.scratch.path / name).string();
        const ProcessResult made = f.strength(with({"--shard", shard, "--results", path}));
        EXPECT_LE(made.status, 1) << made.out << made.err;
        return path;
    };
    const std::string a1 = shard_file("1/2", "a1.jsonl"), a2 = shard_file("2/2", "a2.jsonl"), b2 = shard_file("2/3", "b2.jsonl");
    const std::string copy = (f.scratch.path / "copy.jsonl").string();
    fs::copy_file(a1, copy);
    const std::string empty = (f.scratch.path / "empty.jsonl").string();
    put(empty, "");
    // a2 as another compiler would have built it: another unmutated binary.
    const std::string compiled = (f.scratch.path / "compiled.jsonl").string();
    put(compiled, std::regex_replace(slurp(a2), std::regex("\"original\":\"[0-9a-f]+\""), "\"original\":\"0123456789abcdef\""));
    const std::string no_object = (f.scratch.path / "no_object.jsonl").string();
    put(no_object, slurp(a2) + "not json\n");
    const std::string no_key = (f.scratch.path / "no_key.jsonl").string();
    put(no_key, "{\"mutant\":1}\n");

    const std::string takes = "strength: --shard takes K/N, whole numbers with 1 <= K <= N <= 1000000, not '";
    struct Row {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Row> rows{
        {with({"--shard", "0/2", "--results", copy}), takes + "0/2'"},
        {with({"--shard", "3/2", "--results", copy}), takes + "3/2'"},
        {with({"--shard", "1/0", "--results", copy}), takes + "1/0'"},
        {with({"--shard", "2", "--results", copy}), takes + "2'"},
        {with({"--shard", "-1/2", "--results", copy}), takes + "-1/2'"},
        {with({"--shard", "1/2/3", "--results", copy}), takes + "1/2/3'"},
        {with({"--shard", "1/1000001", "--results", copy}), takes + "1/1000001'"},
        {with({"--shard", "1/2"}), "strength: --shard needs --results FILE: its part of the run, for --merge"},
        {with({"--shard", "1/2", "--results", copy, "--merge", a1, a2}), "strength: --merge takes the shards' results: no --shard with it"},
        {with({"--merge", a1}), "strength: missing shard 2/2: no results for m002"},
        {with({"--merge", a2}), "strength: missing shard 1/2: no results for m001"},
        {with({"--merge", a1, a2, a1}), "strength: overlapping shards: " + a1 + " given twice"},
        {with({"--merge", a1, a2, copy}), "strength: overlapping shards: " + copy + " and " + a1 + " are both shard 1/2"},
        {with({"--merge", a1, a2, empty}), "strength: overlapping shards: 3 files for a run in 2 shards"},
        {with({"--merge", a1, b2}), "strength: " + b2 + ":1: shard 2/3 of a run split otherwise than " + a1 + ":1 (in 2)"},
        {with({"--merge", a1, compiled}), "strength: " + compiled + ":1: built by another compiler than " + a1 + ":1 (the unmutated binary differs)"},
        {with({"--merge", a1, no_object}), "strength: " + no_object + ":7:1: not an object"},
        {with({"--merge", no_key}), "strength: " + no_key + ":1: not a line of strength's results: no \"mutant\" string"},
        {with({"--merge", empty}), "strength: missing shard: no results for m001"},
        {with({"--minimal", "--merge", a1, a2}), "strength: " + a1 + ":1: no kill matrix (run its shard with --matrix)"},
        {{"exitorder", set, "--source", edited, "--merge", a1, a2}, "strength: " + a1 + ":1: results of another source than two.cpp"},
        {{"exitorder", other_set, "--source", source, "--merge", a1, a2}, "strength: " + a1 + ":1: results of another test folder than " + other_set},
        {{"linestrike", set, "--source", source, "--merge", a1, a2}, "strength: " + a1 + ":1: results of exitorder, not linestrike"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.err);
        r = f.strength(row.args);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_EQ(r.err, row.err + "\n");
        EXPECT_EQ(r.out, "");
    }
    // What was refused is all there was against it: the same files merge.
    r = f.strength(with({"--merge", a2, a1}));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(lines_of(r.out).back(), "score: 10 of 12 killable mutants killed (83%); 2 with no killing input found; 0 equivalent; 0 did not build");
}

}  // namespace
