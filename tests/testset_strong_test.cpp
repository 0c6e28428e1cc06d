// testset's default set against strength: it kills every mutant its candidates kill, its index names mutants as
// strength names them, and the same seed gives the same bytes. One problem, the one whose mutants build fastest;
// the builds are cached in the test's own folder and shared by its runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "scratch.h"

using namespace kit;
namespace fs = std::filesystem;

namespace {

struct Runs {
    ScratchDir scratch;
    Runs() {
        setenv("XDG_CACHE_HOME", (scratch.path / "cache").c_str(), 1);
        setenv("CXX", "g++", 1);
    }
    ProcessResult run(const char* tool, std::vector<std::string> args) {
        ProcessOptions options;
        options.args = std::move(args);
        options.timeout_seconds = 900;
        return run_process(tool, "", options);
    }
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// By test: the mutants its index line says it kills.
std::map<std::string, std::set<std::string>> kills_by_test(const std::string& index) {
    std::map<std::string, std::set<std::string>> kills;
    for (const std::string& line : lines_of(index)) {
        if (line.empty() || line[0] == '#') continue;
        const std::string test = line.substr(0, line.find(':'));
        kills[test];
        const size_t at = line.find("; kills ");
        if (at == std::string::npos) continue;
        std::istringstream names(line.substr(at + 8));
        for (std::string name; names >> name;)
            if (name != "no" && name != "mutant") kills[test].insert(name);
    }
    return kills;
}

// The mutants strength's lines say are killed ("m017 FILE:L:C 'a' -> 'b': killed by 07").
std::set<std::string> killed_by_strength(const std::string& out) {
    std::set<std::string> killed;
    for (const std::string& line : lines_of(out))
        if (line.find(": killed by ") != std::string::npos) killed.insert(line.substr(0, line.find(' ')));
    return killed;
}

TEST(TestsetStrong, DefaultSetKillsWhatItsCandidatesKill) {
    Runs runs;
    const fs::path a = runs.scratch.path / "a", b = runs.scratch.path / "b";
    // Whatever the jobs, the same set.
    for (const auto& [dir, jobs] : {std::pair{a, "4"}, std::pair{b, "2"}}) {
        const ProcessResult r = runs.run(TESTSET_BIN, {"sweeptour", "--out", dir.string(), "--seed", "4", "-j", jobs});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(a)) {
        names.push_back(entry.path().filename().string());
        EXPECT_EQ(slurp(entry.path()), slurp(b / entry.path().filename())) << entry.path().filename();
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(std::distance(fs::directory_iterator(b), fs::directory_iterator())));
    // Every test inside the stated range: a case count of 1 to 100000, read here apart from the validator, which
    // testset asks too (a count of -1 once slipped in where strict reading took it).
    // One of them, a max test, holds as many cases as that allows.
    long long most = 0;
    for (const std::string& name : names) {
        if (!name.ends_with(".in")) continue;
        std::istringstream in(slurp(a / name));
        long long count = 0;
        EXPECT_TRUE(in >> count) << name;
        EXPECT_GE(count, 1) << name;
        EXPECT_LE(count, 100000) << name;
        most = std::max(most, count);
    }
    EXPECT_EQ(most, 100000);

    // "# chosen by M mutants of sweeptour.cpp over C candidates: K killed by a wrong answer or a crash, ..."
    const std::string index = slurp(a / "index.txt");
    const std::vector<std::string> lines = lines_of(index);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "# written by testset sweeptour --seed 4");
    const size_t colon = lines[1].find(": ");
    ASSERT_EQ(lines[1].rfind("# chosen by ", 0), 0u) << lines[1];
    ASSERT_NE(colon, std::string::npos) << lines[1];
    const size_t candidates_killed = std::stoul(lines[1].substr(colon + 2));
    EXPECT_GT(candidates_killed, 100u) << lines[1];

    // The kept tests between them kill every mutant the candidates killed.
    const std::map<std::string, std::set<std::string>> kills = kills_by_test(index);
    std::set<std::string> named;
    for (const auto& [test, mutants] : kills) named.insert(mutants.begin(), mutants.end());
    EXPECT_EQ(named.size(), candidates_killed) << index;
    EXPECT_EQ(kills.begin()->first, "01");
    EXPECT_NE(index.find("\n01: the bundled example examples/sweeptour.in; kills "), std::string::npos) << index;

    // strength over the set kills at least those, by the same names (the max tests and time-outs may add more).
    const ProcessResult whole = runs.run(STRENGTH_BIN, {"sweeptour", a.string(), "-j", "4", "--search", "0"});
    const std::set<std::string> killed = killed_by_strength(whole.out);
    for (const std::string& m : named) EXPECT_TRUE(killed.count(m)) << m << " named in index.txt, not killed:\n" << whole.out;
    EXPECT_GE(killed.size(), candidates_killed);

    // A chosen candidate alone kills what its line names.
    std::string chosen;
    for (const auto& [test, mutants] : kills)
        if (test != "01" && !mutants.empty()) chosen = test;
    ASSERT_NE(chosen, "") << index;
    const fs::path alone = runs.scratch.path / "alone";
    fs::create_directories(alone);
    for (const char* ext : {".in", ".ans"}) fs::copy_file(a / (chosen + ext), alone / (chosen + ext));
    const std::set<std::string> by_one = killed_by_strength(runs.run(STRENGTH_BIN, {"sweeptour", alone.string(), "-j", "4", "--search", "0"}).out);
    for (const std::string& m : kills.at(chosen)) EXPECT_TRUE(by_one.count(m)) << m << " named for test " << chosen;
}

// What the candidates leave is searched as strength searches it: with seed 1, one of exitorder's survivors of the
// candidates dies on the 24th input strength's search draws for it (a medium one), which no candidate is.
// strength's own search over the set then finds nothing in the first rounds it draws.
TEST(TestsetStrong, SurvivorsAreSearchedAsStrengthSearchesThem) {
    Runs runs;
    const fs::path dir = runs.scratch.path / "set";
    const ProcessResult r = runs.run(TESTSET_BIN, {"exitorder", "--out", dir.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string index = slurp(dir / "index.txt");
    EXPECT_NE(index.find(": drawn for m"), std::string::npos) << index;
    const ProcessResult searched = runs.run(STRENGTH_BIN, {"exitorder", dir.string(), "-j", "8", "--search", "3"});
    EXPECT_EQ(searched.status, 0) << searched.out << searched.err;
    EXPECT_EQ(searched.out.find("killed by a found input"), std::string::npos) << searched.out;
}

}  // namespace
