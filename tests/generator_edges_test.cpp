// The generators reach the edges of every field: over the tests of one seed, each kind draws values at and next
// to the ends of 32 bits, K at 1 and N, weights at both ends and 0; each problem draws the segment of length
// 2^31 - 1, two departures at one moment whose labels' difference wraps, sweeptour's last point at the highest
// position the validator takes and answers at its cap and just below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "exitorder_validate.h"
#include "linestrike_validate.h"
#include "problem.h"
#include "sweeptour_brute.h"
#include "sweeptour_gen.h"
#include "sweeptour_validate.h"

namespace {

using exitorder::ExitorderCase;
using linestrike::LinestrikeCase;
using sweeptour::SweeptourCase;

constexpr uint64_t SEED = 1;
constexpr uint64_t TESTS = 300;

// The inputs of `kind`: TESTS small ones and a tenth as many medium ones.
std::vector<std::string> inputs_of(const std::string& program, const std::string& kind) {
    const Problem* p = find_problem(program);
    std::vector<std::string> inputs;
    for (uint64_t test = 1; test <= TESTS; ++test) inputs.push_back(p->generate(kind, SizeClass::small, SEED, test));
    for (uint64_t test = 1; test <= TESTS / 10; ++test) inputs.push_back(p->generate(kind, SizeClass::medium, SEED, test));
    return inputs;
}

template <typename Case, typename Validate>
std::vector<Case> cases_of(const std::string& program, const std::string& kind, Validate validate) {
    std::vector<Case> all;
    for (const std::string& input : inputs_of(program, kind)) {
        std::vector<Case> cases;
        const std::optional<Fault> fault = validate(input, "gen.in", &cases);
        EXPECT_FALSE(fault) << program << " " << kind << ": " << fault->text();
        all.insert(all.end(), cases.begin(), cases.end());
    }
    return all;
}

// The facts a set of values must show, each named; a missing one fails with its name.
void expect_all(const std::set<std::string>& seen, const std::vector<std::string>& wanted, const std::string& where) {
    for (const std::string& fact : wanted) EXPECT_TRUE(seen.count(fact)) << where << ": never " << fact;
}

// At the two ends of 32 bits, and next to each (within 3, not at it).
void note_ends(std::set<std::string>& seen, int64_t v, const std::string& what) {
    if (v == INT32_MIN) seen.insert(what + " at -2^31");
    if (v == INT32_MAX) seen.insert(what + " at 2^31 - 1");
    if (v > INT32_MIN && v <= int64_t{INT32_MIN} + 3) seen.insert(what + " next to -2^31");
    if (v < INT32_MAX && v >= int64_t{INT32_MAX} - 3) seen.insert(what + " next to 2^31 - 1");
}

std::vector<std::string> ends(const std::string& what) {
    return {what + " at -2^31", what + " at 2^31 - 1", what + " next to -2^31", what + " next to 2^31 - 1"};
}

TEST(GeneratorEdges, ExitorderReachesTheEdges) {
    std::set<std::string> problem_wide;
    for (const std::string& kind : find_problem("exitorder")->kinds()) {
        std::set<std::string> seen;
        for (const ExitorderCase& c : cases_of<ExitorderCase>("exitorder", kind, exitorder::exitorder_validate)) {
            const auto n = static_cast<int32_t>(c.labels.size());
            for (int32_t l : c.labels) note_ends(seen, l, "a label");
            if (n > 1 && c.k == 1) seen.insert("K = 1");
            if (n > 1 && c.k == n) seen.insert("K = N");
            if (c.length == INT32_MAX) problem_wide.insert("L = 2^31 - 1");
            if (n > 1 && c.length == n - 1) problem_wide.insert("L = N - 1");
            for (int32_t p : c.positions) {
                if (p == 0) problem_wide.insert("a position at 0");
                if (p == c.length && p > 0) problem_wide.insert("a position at L");
            }
            // Two departures at one moment, one to each end, whose labels lie too far apart for a 32-bit difference.
            std::set<std::pair<int32_t, int64_t>> lefts;  // exit key, label
            for (size_t i = 0; i < c.labels.size(); ++i)
                if (c.labels[i] < 0) lefts.insert({c.positions[i], c.labels[i]});
            for (size_t i = 0; i < c.labels.size(); ++i) {
                if (c.labels[i] < 0) continue;
                const int32_t key = c.length - c.positions[i];
                for (auto at = lefts.lower_bound({key, INT64_MIN}); at != lefts.end() && at->first == key; ++at)
                    if (c.labels[i] - at->second > INT32_MAX) problem_wide.insert("a shared exit key with a wrapping label difference");
            }
        }
        std::vector<std::string> wanted = ends("a label");
        wanted.insert(wanted.end(), {"K = 1", "K = N"});
        expect_all(seen, wanted, "exitorder " + kind);
    }
    expect_all(problem_wide,
               {"L = 2^31 - 1", "L = N - 1", "a position at 0", "a position at L",
                "a shared exit key with a wrapping label difference"},
               "exitorder");
}

TEST(GeneratorEdges, LinestrikeReachesTheEdges) {
    std::set<std::string> problem_wide;
    for (const std::string& kind : find_problem("linestrike")->kinds()) {
        std::set<std::string> seen;
        for (const LinestrikeCase& c : cases_of<LinestrikeCase>("linestrike", kind, linestrike::linestrike_validate)) {
            note_ends(problem_wide, c.skipped, "the skipped integer");
            if (c.rects.empty()) problem_wide.insert("n = 0");
            if (c.lines.empty()) problem_wide.insert("m = 0");
            for (const auto& r : c.rects) {
                for (int32_t v : {r.x1, r.y1, r.x2, r.y2}) note_ends(seen, v, "a coordinate");
                note_ends(seen, r.weight, "a weight");
                if (r.weight == 0) seen.insert("a weight of 0");
                if (r.x1 > r.x2) problem_wide.insert("corners in reverse order");
            }
            for (const auto& l : c.lines) {
                note_ends(seen, l.coord, "a coordinate");
                if (l.axis == INT32_MIN || l.axis == INT32_MAX) problem_wide.insert("an axis at an end of 32 bits");
            }
        }
        std::vector<std::string> wanted = ends("a coordinate");
        wanted.insert(wanted.end(), {"a weight at -2^31", "a weight at 2^31 - 1", "a weight of 0"});
        expect_all(seen, wanted, "linestrike " + kind);
    }
    std::vector<std::string> wanted = ends("the skipped integer");
    wanted.insert(wanted.end(), {"n = 0", "m = 0", "corners in reverse order", "an axis at an end of 32 bits"});
    expect_all(problem_wide, wanted, "linestrike");
}

// testset's edge candidates of linestrike: valid, and between them, on both axes, a line at the least and at the
// greatest coordinate of the case's values on that axis and next to each, with a rectangle whose range ends
// exactly there and one that is only that value. The other problems have none.
TEST(GeneratorEdges, LinestrikeEdgeCandidatesHoldEachAxisEnds) {
    for (const char* other : {"exitorder", "sweeptour"}) EXPECT_TRUE(find_problem(other)->edge_candidates(1).empty()) << other;
    std::set<std::string> seen;
    for (uint64_t seed = 1; seed <= 2; ++seed) {
        const std::vector<std::string> inputs = find_problem("linestrike")->edge_candidates(seed);
        EXPECT_EQ(inputs, find_problem("linestrike")->edge_candidates(seed)) << "the same for the same seed";
        for (const std::string& input : inputs) {
            std::vector<LinestrikeCase> cases;
            const std::optional<Fault> fault = linestrike::linestrike_validate(input, "edge.in", &cases);
            ASSERT_FALSE(fault) << fault->text() << "\n" << input;
            for (const LinestrikeCase& c : cases) {
                for (int a = 0; a < 2; ++a) {
                    const char* axis = a ? "x" : "y";
                    std::vector<int32_t> values, lines;
                    for (const auto& r : c.rects) for (int32_t v : a ? std::vector{r.x1, r.x2} : std::vector{r.y1, r.y2}) values.push_back(v);
                    for (const auto& l : c.lines)
                        if ((l.axis != 0) == (a == 1)) values.push_back(l.coord), lines.push_back(l.coord);
                    if (values.empty()) continue;
                    const int32_t lo = *std::min_element(values.begin(), values.end()), hi = *std::max_element(values.begin(), values.end());
                    for (const auto& [end, name, next] : {std::tuple{lo, "least", lo + 1}, std::tuple{hi, "greatest", hi - 1}}) {
                        if (std::find(lines.begin(), lines.end(), end) == lines.end()) continue;
                        seen.insert(std::string("a line at ") + axis + "'s " + name);
                        if (std::find(lines.begin(), lines.end(), next) != lines.end()) seen.insert(std::string("a line next to ") + axis + "'s " + name);
                        for (const auto& r : c.rects) {
                            const int32_t p = a ? r.x1 : r.y1, q = a ? r.x2 : r.y2;
                            if (p == end && q == end) seen.insert(std::string("a rectangle only at ") + axis + "'s " + name);
                            else if (std::min(p, q) == end || std::max(p, q) == end) seen.insert(std::string("a range ending at ") + axis + "'s " + name);
                        }
                    }
                }
            }
        }
    }
    std::vector<std::string> wanted;
    for (const char* axis : {"x", "y"})
        for (const char* name : {"least", "greatest"})
            for (const char* what : {"a line at ", "a line next to ", "a rectangle only at ", "a range ending at "})
                wanted.push_back(std::string(what) + axis + "'s " + name);
    expect_all(seen, wanted, "linestrike's edge candidates");
}

TEST(GeneratorEdges, SweeptourReachesTheTopAndTheCap) {
    std::set<std::string> problem_wide;
    for (const std::string& kind : find_problem("sweeptour")->kinds()) {
        std::set<std::string> seen;
        for (const SweeptourCase& c : cases_of<SweeptourCase>("sweeptour", kind, sweeptour::sweeptour_validate)) {
            const auto n = static_cast<int32_t>(c.gaps.size() + 1);
            int64_t last = 0;
            for (int64_t g : c.gaps) {
                last += g;
                if (g == 0) seen.insert("a gap of 0");
            }
            if (n > 1 && last == sweeptour::sweeptour_top_position(n)) problem_wide.insert("the last point at the top");
            if (n > 1 && c.start == 1) problem_wide.insert("s = 1");
            if (n > 1 && c.start == n) problem_wide.insert("s = n");
            if (n <= 8) {  // the brute force's cost doubles with each point
                const int64_t answer = sweeptour::sweeptour_brute(c.start, c.gaps);
                if (answer == sweeptour::SWEEPTOUR_CAP) problem_wide.insert("an answer at the cap");
                if (answer == sweeptour::SWEEPTOUR_CAP - 1) problem_wide.insert("an answer just below the cap");
            }
        }
        expect_all(seen, {"a gap of 0"}, "sweeptour " + kind);
    }
    expect_all(problem_wide,
               {"the last point at the top", "s = 1", "s = n", "an answer at the cap", "an answer just below the cap"},
               "sweeptour");
}

}  // namespace
