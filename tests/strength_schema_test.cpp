// strength's schema in process: each mutant it holds, switched on, does what the mutant built alone does (the
// operands evaluated once, `&&` and `||` short-circuiting, `++` on table elements, nested sites, a deleted
// statement); a schema that the compiler refuses at first holds every site but those its messages point to.
// strength --schemata end to end: every mutant's fate as separate builds give it, a time-out kill confirmed by
// a build of the mutant's own, and shards of a schema run merged only with their like.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "mutants.h"
#include "process.h"
#include "schema.h"
#include "schema_build.h"
#include "scratch.h"
#include "strength_fixture.h"

using namespace kit;
using namespace strength_fixture;
namespace fs = std::filesystem;

namespace {

// Every mutant of it is free of undefined behaviour on the inputs below (the indexes stay inside the tables),
// so that a mutant's answers are the same however its code is laid out. `calls` tells how often the operands of
// `&&` and `||` were evaluated. The literals of the table's bound, the array's size, the case label and the
// constant cannot switch at run time; nor can the 0 that is a null pointer. `spare` is never read: its mutants
// are the original's bytes.
const char* const nested = R"(#include <array>
#include <cstdio>

static int calls = 0;
static bool touch(bool v) {
    ++calls;
    return v;
}

int main() {
    long long a, b;
    if (std::scanf("%lld %lld", &a, &b) != 2) return 1;
    int table[8] = {};
    std::array<int, 3> small{};
    constexpr int width = 2;
    const char* none = 0;
    int spare = 4;
    int k = static_cast<int>(a % 3) & 3;
    ++table[k];
    table[(k + 1) & 3]++;
    small[0] = 7;
    calls = 0;
    bool both = touch(a > 0) && touch(b > 0);
    bool either = touch(a < b) || !touch(b == 2);
    long long mix = (a + b * 2) * (a - (b + 1)) + width;
    switch (k) {
    case 2:
        mix += 5;
        break;
    default: break;
    }
    std::printf("%d %d %d %d %lld %d %d %d %d\n", table[0], table[1], both, either, mix, calls, small[0], !k, none == nullptr);
}
)";

const std::vector<std::string> inputs = {"1 2\n", "0 5\n", "-4 7\n", "5 2\n", "2 -1\n", "3 0\n"};

struct Answer {
    int status;
    std::string out;
    bool operator==(const Answer&) const = default;
};

Answer run(const std::vector<std::string>& command, const std::string& input) {
    ProcessOptions options;
    options.args.assign(command.begin() + 1, command.end());
    options.timeout_seconds = 60;
    const ProcessResult r = run_process(command.front(), input, options);
    return {r.end == RunEnd::exited ? r.status : -1, r.out};
}

struct SchemaFixture : ::testing::Test {
    ScratchDir scratch;
    std::vector<Site> sites;
    void SetUp() override {
        // Builds cached apart from the user's, by the compiler the build flags are written for.
        setenv("XDG_CACHE_HOME", (scratch.path / "cache").c_str(), 1);
        setenv("CXX", "g++", 1);
        std::string error;
        sites = find_sites("nested.cpp", nested, error);
        ASSERT_EQ(error, "");
    }
    // The lines of nested holding text, from 1.
    unsigned line_of(const std::string& text) const {
        const std::string source = nested;
        const size_t at = source.find(text);
        return 1 + static_cast<unsigned>(std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    }
};

// A fault in the rewrite (an operand evaluated twice, `&&` evaluating its right operand always, the switch
// numbers off by one, a deletion that deletes in the original too) shows here as a mutant whose answers are not
// its own build's.
TEST_F(SchemaFixture, EachHeldMutantAnswersAsItsOwnBuild) {
    const SchemaBuild schema = build_schema("nested.cpp", nested, sites);
    ASSERT_TRUE(schema.built.ok) << schema.built.messages;
    const Built original = build_mutant("nested.cpp", nested);
    ASSERT_TRUE(original.ok);
    std::vector<size_t> held;
    for (size_t i = 0; i < sites.size(); ++i)
        if (schema.switch_of[i] != 0) held.push_back(i);
    ASSERT_GT(held.size(), sites.size() / 2);
    for (const std::string& input : inputs)
        EXPECT_EQ(run({schema.built.binary}, input), run({original.binary}, input)) << "the original, on " << input;

    std::mutex lock;
    std::vector<std::string> faults;
    in_parallel(held.size(), 4, [&](size_t n) {
        const size_t i = held[n];
        Mutant alone;
        alone.built = build_mutant("nested.cpp", mutated(nested, sites[i]));
        Mutant from_schema;
        from_schema.built = schema.built;
        from_schema.schema_switch = schema.switch_of[i];
        for (const std::string& input : inputs) {
            const Answer own = alone.built.ok ? run(mutant_command(alone), input) : Answer{-2, alone.built.error};
            const Answer switched = run(mutant_command(from_schema), input);
            if (own == switched) continue;
            std::lock_guard<std::mutex> guard(lock);
            faults.push_back(mutant_name(i) + " line " + std::to_string(sites[i].line) + " '" + sites[i].from + "' -> '" +
                             sites[i].to + "' on " + input + ": alone " + std::to_string(own.status) + " " + own.out +
                             ", in the schema " + std::to_string(switched.status) + " " + switched.out);
        }
    });
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

// The literals in constant expressions and the null pointer break the first schema; they, and only they, are
// built apart, with the narrowings and the `!` on an int that no schema holds.
TEST_F(SchemaFixture, RefusedSchemaLeavesOutExactlyTheSitesThatBrokeIt) {
    const SchemaBuild schema = build_schema("nested.cpp", nested, sites);
    ASSERT_TRUE(schema.built.ok) << schema.built.messages;
    EXPECT_GE(schema.rounds, 2u);
    const std::set<unsigned> constant_lines = {line_of("int table[8]"), line_of("std::array<int, 3>"),
                                               line_of("constexpr int width"), line_of("const char* none"),
                                               line_of("case 2:")};
    for (size_t i = 0; i < sites.size(); ++i) {
        const Site& s = sites[i];
        const bool apart = s.kind == SiteClass::narrowing || (s.kind == SiteClass::literal && constant_lines.count(s.line)) ||
                           (s.from == "!" && s.line == line_of("!k, none"));
        // Each of these regroups: '+' made '*', '/' or '%' before a product, '*' made '+' or '-' inside a sum.
        const size_t plus = std::string(nested).find("a + b * 2") + 2, times = plus + 4;
        const bool regroups = (s.offset == plus && s.to != "-") || (s.offset == times && (s.to == "+" || s.to == "-"));
        // A pointer is no number to order: the '==' stays, its orderings are built apart (and do not build).
        const bool ordered = s.line == line_of("none == nullptr") && s.kind == SiteClass::relational && s.to != "!=";
        SCOPED_TRACE(mutant_name(i) + " line " + std::to_string(s.line) + ":" + std::to_string(s.column) + " '" + s.from + "' -> '" + s.to + "'");
        EXPECT_EQ(schema.switch_of[i] == 0, apart || regroups || ordered);
        EXPECT_TRUE(schema.switch_of[i] == 0 || schema.switch_of[i] == i + 1);
    }
}

// The compiler's places back to the sites: the innermost rewrite that holds the column, else the line's.
TEST(SchemaPlaces, MessagesNameTheSitesOfTheirPlaces) {
    const std::string text = "int f(int a) {\n    return a + 1;\n}\n";
    std::string error;
    const std::vector<Site> sites = find_sites("f.cpp", text, error);
    ASSERT_EQ(error, "");
    const Schema schema = schema_of(text, sites, {});
    std::vector<size_t> plus, one;
    for (size_t i = 0; i < sites.size(); ++i) (sites[i].kind == SiteClass::literal ? one : plus).push_back(i);
    const size_t prelude = static_cast<size_t>(std::count(schema.text.begin(), schema.text.begin() + static_cast<std::ptrdiff_t>(schema.text.find("int f(")), '\n'));
    const unsigned line = static_cast<unsigned>(prelude + 2);
    const std::string shown = schema.text.substr(schema.text.find("    return"));
    const unsigned at_one = static_cast<unsigned>(shown.find("? (") + 1), at_plus = static_cast<unsigned>(shown.find("[]") + 1);
    std::vector<size_t> all = plus;
    all.insert(all.end(), one.begin(), one.end());
    std::sort(all.begin(), all.end());
    for (const auto& [messages, named] : std::vector<std::pair<std::string, std::vector<size_t>>>{
             {"/x/f.cpp:" + std::to_string(line) + ":" + std::to_string(at_one) + ": error: e\n", one},
             {"f.cpp:" + std::to_string(line) + ":" + std::to_string(at_plus) + ": error: e\n", plus},
             {"/x/f.cpp:" + std::to_string(line) + ":2: error: e\n", all},      // before the rewrites: the line's
             {"/x/f.cpp:1:1: error: e\n", {}},                                      // the prelude
             {"/x/of.cpp:" + std::to_string(line) + ":2: error: e\n", {}},          // another file
             {"In file included from f.cpp\n", {}}}) {
        SCOPED_TRACE(messages);
        EXPECT_EQ(sites_named(messages, "f.cpp", schema), named);
    }
}

// "mNNN" -> what follows "mNNN PLACE 'FROM' -> 'TO': " in a run's lines; and each matrix row.
std::map<std::string, std::string> fates_of(const std::string& out) {
    std::map<std::string, std::string> fates;
    for (const std::string& line : lines_of(out)) {
        if (line.size() > 5 && line[0] == 'm' && line[4] == ' ' && line.find("': ") != std::string::npos)
            fates[line.substr(0, 4)] = line.substr(line.find("': ") + 3);
        else if (line.size() > 5 && line[0] == 'm' && line[4] == ' ')
            fates[line.substr(0, 4) + " row"] = line.substr(5);
    }
    return fates;
}

// A fault of the rewrite or of the runs from the schema (a wrong switch, an operand evaluated twice, a kill
// matrix row of another mutant) shows as a fate that the mutant's own build does not have. Separate builds call
// a mutant equivalent to another with the same bytes; from the schema, such a mutant has the other's fate (and
// kill matrix row) when that one was killed, and survives when it is not searched. two_numbers' deleted read
// leaves its numbers undefined, so its rows (not its first kills) may differ with the layout of the code.
TEST(StrengthSchemata, EveryMutantHasTheFateOfItsOwnBuild) {
    struct Row {
        std::string name;
        std::string text;
        bool defined;  // every mutant's behaviour is defined on the inputs: the rows must match too
    };
    for (const auto& [name, text, defined] : {Row{"two.cpp", two_numbers, false}, Row{"nested.cpp", nested, true}}) {
        SCOPED_TRACE(name);
        Fixture f;
        const fs::path source = f.source(name, text);
        const fs::path dir = f.scratch.path / "tests";
        fs::create_directories(dir);
        for (size_t i = 0; i < inputs.size(); ++i) put(dir / (std::to_string(i + 1) + ".in"), inputs[i]);
        const std::vector<std::string> args = {"exitorder", dir.string(), "--source", source.string(), "-j", "4", "--search", "0", "--matrix"};
        std::vector<std::string> with_schemata = args;
        with_schemata.push_back("--schemata");
        const ProcessResult plain = f.strength(args);
        const ProcessResult schema = f.strength(with_schemata);
        ASSERT_EQ(schema.status, plain.status) << plain.out << schema.out << schema.err;
        const std::map<std::string, std::string> own = fates_of(plain.out), from_schema = fates_of(schema.out);
        ASSERT_FALSE(own.empty());
        for (const auto& [mutant, fate] : own) {
            if (!defined && mutant.size() > 4) continue;
            const std::string got = from_schema.count(mutant) ? from_schema.at(mutant) : "none";
            if (fate.rfind("equivalent (same binary", 0) != 0) {
                EXPECT_EQ(got, fate) << mutant;
                continue;
            }
            // Built apart it is equivalent as before; from the schema, unsearched, it survives, or dies as its twin.
            const std::string twin = fate.size() > 27 ? fate.substr(27, 4) : "";
            const bool twin_killed = !twin.empty() && own.at(twin).rfind("killed by ", 0) == 0;
            if (got == fate) continue;
            EXPECT_EQ(got, twin_killed ? own.at(twin) : "survived; not searched") << mutant;
            if (twin_killed && defined) {
                EXPECT_EQ(from_schema.at(mutant + " row"), own.at(twin + " row")) << mutant;
            }
        }
    }
}

// The schema binary is slower than the mutant's own: a mutant that a time-out kills in it is killed only once
// its own build is, and so runs from its own binary (no switch in its results line), as do the survivors that
// are searched: one with the original's bytes is found equivalent, and not searched.
TEST(StrengthSchemata, TimeOutKillIsConfirmedByTheMutantsOwnBuild) {
    Fixture f;
    const fs::path source = f.source("loop.cpp", R"(#include <cstdio>

int main() {
    unsigned long long n;
    if (std::scanf("%llu", &n) != 1) return 1;
    volatile unsigned long long sink = 0;
    for (unsigned long long i = 0; i != n; ++i) sink = i;
    std::printf("%llu\n", n);
}
)");
    const fs::path dir = f.folder("tests", {{"1", "3\n", "3\n"}});
    const fs::path results = f.scratch.path / "results.jsonl";
    const ProcessResult r = f.strength({"exitorder", dir.string(), "--source", source.string(), "-j", "4", "--search", "0.2",
                                        "--schemata", "--results", results.string(), "--found", (f.scratch.path / "found").string()});
    ASSERT_TRUE(r.status == 0 || r.status == 1) << r.out << r.err;
    EXPECT_EQ(line_with(r.out, "loop.cpp:7:44", "'++' -> '--'"), "m020 loop.cpp:7:44 '++' -> '--': killed by 1") << r.out;
    EXPECT_EQ(line_with(r.out, "loop.cpp:7:38", "'!=' -> '<'"), "m015 loop.cpp:7:38 '!=' -> '<': equivalent (same binary)") << r.out;
    size_t from_schema = 0;
    for (const std::string& line : lines_of(slurp(results))) {
        const bool own = line.find("\"switch\":") == std::string::npos;
        from_schema += !own;
        if (line.find("\"to\":\"--\"") != std::string::npos || line.find("\"status\":\"survived\"") != std::string::npos) {
            EXPECT_TRUE(own) << line;
        }
    }
    EXPECT_GT(from_schema, 0u);
}

// The merge takes a schema run's shards together, as the whole schema run; with a shard run without a schema
// (whose equivalents rest on bytes the schema mutants have not) it refuses.
TEST(StrengthSchemata, ShardsMergeOnlyWithShardsOfTheirKind) {
    Fixture f;
    const fs::path source = f.source("two.cpp", two_numbers);
    const fs::path dir = f.folder("weak", {{"1", "1 2\n", "1 2\n"}});
    const std::vector<std::string> args = {"exitorder", dir.string(), "--source", source.string(), "-j", "4", "--search", "0"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = args;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const ProcessResult whole = f.strength(with({"--schemata"}));
    std::vector<std::string> parts;
    for (const std::string shard : {"1/2", "2/2"}) {
        parts.push_back((f.scratch.path / ("part" + shard.substr(0, 1))).string());
        f.strength(with({"--schemata", "--shard", shard, "--results", parts.back()}));
    }
    const fs::path plain_part = f.scratch.path / "plain2";
    f.strength(with({"--shard", "2/2", "--results", plain_part.string()}));
    std::vector<std::string> merge = with({"--merge"});
    merge.insert(merge.end(), parts.begin(), parts.end());
    const ProcessResult merged = f.strength(merge);
    EXPECT_EQ(merged.out, whole.out) << merged.err;
    merge.back() = plain_part.string();
    const ProcessResult mixed = f.strength(merge);
    EXPECT_EQ(mixed.status, 2);
    EXPECT_NE(mixed.err.find(": run without --schemata, unlike " + parts[0] + ":1"), std::string::npos) << mixed.err;
}

}  // namespace
