// strength's schema in process: each mutant it holds, switched on, does what the mutant built alone does (the
// operands evaluated once, `&&` and `||` short-circuiting, `++` on table elements, nested sites, a deleted
// statement); a schema that the compiler refuses at first holds every site but those its messages point to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "mutants.h"
#include "process.h"
#include "schema.h"
#include "schema_build.h"
#include "scratch.h"

using namespace kit;
namespace fs = std::filesystem;

namespace {

// Every mutant of it is free of undefined behaviour on the inputs below (the indexes stay inside the tables),
// so that a mutant's answers are the same however its code is laid out. `calls` tells how often the operands of
// `&&` and `||` were evaluated. The literals of the table's bound, the array's size, the case label and the
// constant cannot switch at run time; nor can the 0 that is a null pointer.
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

}  // namespace
