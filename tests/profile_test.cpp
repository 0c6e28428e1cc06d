// profile end to end: a quadratic exitorder solution fitted as quadratic and ours as linear, a time-out marked
// with the time predicted at the largest size, wrong and crashing solutions, a stop by signal, bad usage; and in
// process, each problem's sizes, inputs of exactly those sizes, the fit on exact power laws, the plot.
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "growth.h"
#include "our_programs.h"
#include "plot.h"
#include "problem.h"
#include "process.h"
#include "scratch.h"

using namespace kit;

namespace {

const std::string QUADRATIC = std::string(PLANTED_DIR) + "/planted_exitorder_quadratic";
const std::string NO_TIE = std::string(PLANTED_DIR) + "/planted_exitorder_no_tie";
const std::string SCAN = std::string(PLANTED_DIR) + "/planted_linestrike_scan";

ProcessResult profile(const std::vector<std::string>& args) {
    ProcessOptions options;
    options.args = args;
    options.timeout_seconds = 300;
    return run_process(PROFILE_BIN, "", options);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The table's row of one size: the line that starts with it, right-aligned.
// The table's row of that size (and, where two phases share a size, of that step's label).
std::string row_of(const std::string& out, const std::string& size, const std::string& label = "") {
    for (const std::string& line : lines_of(out))
        if (line.size() > 11 && line.substr(0, 11).find_first_not_of(' ') != std::string::npos &&
            line.substr(line.find_first_not_of(' '), size.size() + 2) == size + "  " &&
            line.find(label) != std::string::npos)
            return line;
    return "";
}

void write_script(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Whether the process is there and not a zombie (a container's first process may never reap what it inherits).
bool running(const std::string& pid) {
    for (int tries = 0; tries < 40; ++tries) {
        const std::string stat = slurp("/proc/" + pid + "/stat");
        const size_t paren = stat.rfind(") ");
        if (paren == std::string::npos || stat[paren + 2] == 'Z' || stat[paren + 2] == 'X') return false;
        usleep(50000);
    }
    return true;
}

// ---- The fit and the sizes, in process ----

// On exact power laws the fit is the exponent and its line goes through every point; points without a time
// above 0 are left out; too few sizes, or too narrow a span, are not to be trusted.
TEST(ProfileFit, ExactPowerLaws) {
    for (double exponent : {0.5, 1.0, 2.0, 3.0}) {
        std::vector<SizeTime> points;
        for (double s = 1000; s <= 64000; s *= 2) points.push_back({s, 3e-9 * std::pow(s, exponent)});
        points.push_back({128000, 0});
        points.push_back({256000, -1});
        const GrowthFit f = fit_growth(points);
        ASSERT_TRUE(f.fitted);
        EXPECT_NEAR(f.exponent, exponent, 1e-9);
        EXPECT_TRUE(f.trusted);
        EXPECT_EQ(f.points, 7u);
        EXPECT_EQ(f.largest, 64000);
        EXPECT_NEAR(predicted_seconds(f, 100000) / (3e-9 * std::pow(100000, exponent)), 1, 1e-9);
    }
    const struct {
        std::vector<SizeTime> points;
        bool fitted, trusted;
    } rows[] = {
        {{}, false, false},
        {{{1000, 0.01}}, false, false},
        {{{1000, 0.01}, {1000, 0.02}}, false, false},               // one size twice: no slope
        {{{1000, 0.01}, {4000, 0.04}}, true, false},                // two sizes
        {{{1000, 0.01}, {1500, 0.015}, {2000, 0.02}}, true, false},  // three, over a factor of two only
        {{{1000, 0.01}, {2000, 0.02}, {3000, 0.03}}, true, true},
    };
    for (const auto& row : rows) {
        const GrowthFit f = fit_growth(row.points);
        EXPECT_EQ(f.fitted, row.fitted) << row.points.size();
        EXPECT_EQ(f.trusted, row.trusted) << row.points.size();
    }
    EXPECT_EQ(median({3, 1, 2}), 2);
    EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
    EXPECT_EQ(fit_threshold(0.0001), 0.002);
    EXPECT_EQ(fit_threshold(0.001), 0.005);
    EXPECT_EQ(fit_threshold(0.015), 0.02);
}

// Each problem's sizes double up to the programs' limits, and every input of every kind has exactly the size
// and the cases its step names, passes the validator, and depends on the seed alone.
TEST(ProfilePlan, InputsOfExactlyTheSizeUpToTheLimits) {
    const struct {
        const char* program;
        size_t last_of_first_phase;  // items of the largest run of the first phase
        size_t phases;
    } rows[] = {{"exitorder", 100000, 2}, {"linestrike", 200008, 2}, {"sweeptour", 104 * 1000, 3}};
    for (const Problem* problem : all_problems()) {
        SCOPED_TRACE(problem->name());
        const auto row = std::find_if(std::begin(rows), std::end(rows), [&](const auto& r) { return problem->name() == r.program; });
        ASSERT_NE(row, std::end(rows)) << "no row for " << problem->name() << ": say what its plan reaches";
        const ProfilePlan plan = problem->profile_plan();
        ASSERT_EQ(plan.phases.size(), row->phases);
        ASSERT_GE(plan.steps.size(), 6u);
        size_t last_of_first = 0;
        for (size_t i = 0; i < plan.steps.size(); ++i) {
            const ProfileStep& step = plan.steps[i];
            if (step.phase == 0) last_of_first = step.size;
            if (i > 0 && plan.steps[i - 1].phase == step.phase) {
                EXPECT_GT(step.size, plan.steps[i - 1].size);
                EXPECT_LE(step.size, 2 * plan.steps[i - 1].size) << "sizes double at most";
            }
            for (const std::string& kind : problem->kinds()) {
                SCOPED_TRACE(kind + ", " + step.label);
                const std::string input = problem->profile_input(kind, step, 2);
                Problem::Parsed parsed = problem->parse(input, "profile");
                ASSERT_TRUE(parsed.input) << parsed.fault->text();
                EXPECT_EQ(parsed.input->size().items, step.size);
                EXPECT_EQ(parsed.input->size().cases, step.cases);
                if (i == 0) {
                    EXPECT_EQ(input, problem->profile_input(kind, step, 2));
                    EXPECT_NE(input, problem->profile_input(kind, step, 3));
                }
            }
        }
        EXPECT_EQ(last_of_first, row->last_of_first_phase);
        // Its last phase ends at as many cases as a judge's input may hold.
        EXPECT_TRUE(plan.many_cases_phase);
        EXPECT_EQ(plan.steps.back().cases, 100000u);
        EXPECT_EQ(plan.steps.back().phase + 1, plan.phases.size());
        Problem::Parsed tiny = problem->parse(problem->startup_input(), "start-up");
        ASSERT_TRUE(tiny.input);
        EXPECT_EQ(tiny.input->size().items, 1u);
        // A kind the problem does not have is an error, never another kind's input.
        EXPECT_THROW(problem->profile_input("nosuch", plan.steps[0], 2), std::invalid_argument);
        EXPECT_THROW(problem->generate("nosuch", SizeClass::small, 1, 1), std::invalid_argument);
    }
}

// The plot is well-formed XML with both curves, the limit and the prediction, even for a title that holds
// markup and bytes XML does not allow.
TEST(ProfilePlot, WellFormedWithBothCurvesAndTheLimit) {
    PlotData data;
    data.title = "profile exitorder: ./a<b>&\x01\xff";
    data.size_unit = "items";
    data.time_limit = 2;
    data.ours.name = "ours";
    data.solution.name = "solution";
    std::vector<SizeTime> theirs;
    for (double s = 1000; s <= 16000; s *= 2) {
        data.ours.points.push_back({s, 1e-7 * s, PlotPoint::measured, s >= 4000});
        data.solution.points.push_back({s, 5e-9 * s * s, PlotPoint::measured, true});
        theirs.push_back({s, 5e-9 * s * s});
    }
    data.solution.points.push_back({32000, 2, PlotPoint::timed_out, false});
    data.solution.points.push_back({64000, 0.5, PlotPoint::failed, false});
    data.solution.fits = {fit_growth(theirs)};
    data.predicted = SizeTime{100000, predicted_seconds(data.solution.fits[0], 100000)};
    for (bool far_off : {false, true}) {
        if (far_off) data.predicted->seconds = 1e9;
        pugi::xml_document doc;
        const std::string svg = profile_svg(data);
        ASSERT_TRUE(doc.load_string(svg.c_str())) << svg;
        for (const char* id : {"ours", "solution", "time-limit", "predicted"})
            EXPECT_TRUE(doc.find_node([&](pugi::xml_node n) { return std::string(n.attribute("id").value()) == id; }))
                << id;
        EXPECT_NE(svg.find("exponent 2.00"), std::string::npos);
        EXPECT_NE(svg.find("<title>time-out</title>"), std::string::npos);
        EXPECT_NE(svg.find("<title>failed</title>"), std::string::npos);
        EXPECT_EQ(svg.find('\x01'), std::string::npos);
        EXPECT_EQ(svg.find('\xff'), std::string::npos);
        EXPECT_EQ(svg.find("off the plot") != std::string::npos, far_off);
    }
}

// ---- The tool ----

// The goal: a quadratic solution of exitorder is fitted with an exponent near 2, ours near 1, at the default
// time limit; the plot has both curves and renders.
TEST(ProfileTool, QuadraticSolutionIsFittedAsQuadratic) {
    ScratchDir dir;
    const std::filesystem::path svg = dir.path / "profile.svg";
    ProcessResult r = profile({"exitorder", "--svg", svg.string(), "--", QUADRATIC});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "") << "no progress line when standard error is not a terminal";
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_FALSE(lines.empty());
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines.back(), m, std::regex(R"(exponent: solution (\d+\.\d\d), ours (\d+\.\d\d|n/a))")))
        << r.out;
#ifndef SOLVERS_SANITIZE
    EXPECT_NEAR(std::stod(m[1]), 2, 0.3) << r.out;
    EXPECT_NEAR(std::stod(m[2]), 1, 0.3) << r.out;
#else
    std::cout << "sanitizer build: our program's times are the sanitizer's, its exponent is not checked\n";
#endif
    for (const char* size : {"1,000", "2,000", "4,000", "8,000", "16,000", "32,000", "64,000", "100,000"})
        EXPECT_NE(row_of(r.out, size), "") << size << " in\n" << r.out;
    EXPECT_EQ(r.out.find("wrong answer"), std::string::npos);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(svg.c_str())) << slurp(svg);
    const std::string picture = slurp(svg);
    for (const char* id : {"id=\"ours\"", "id=\"solution\"", "id=\"time-limit\""})
        EXPECT_NE(picture.find(id), std::string::npos) << id;
    EXPECT_NE(picture.find("solution, exponent " + std::string(m[1])), std::string::npos) << "the legend says the fit";
    if (access("/usr/bin/rsvg-convert", X_OK) == 0) {
        ProcessOptions options;
        options.args = {"-o", (dir.path / "profile.png").string(), svg.string()};
        EXPECT_EQ(run_process("/usr/bin/rsvg-convert", "", options).status, 0);
    }
}

// Without --kind, profile runs the problem's kind against slow solutions: a linestrike that tries each line on
// every rectangle still present keeps up on the random kinds, and on lines that meet no rectangle it is fitted
// with an exponent near 2 and stops at the time limit before the largest size.
TEST(ProfileTool, SlowLinestrikeIsFittedAsQuadraticOnItsSlowKind) {
    ProcessResult r = profile({"linestrike", "--", SCAN});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("profile linestrike, kind miss, ", 0), 0u) << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(\nexponent: solution (\d+\.\d\d), ours (\d+\.\d\d|n/a)\n$)"))) << r.out;
    EXPECT_NEAR(std::stod(m[1]), 2, 0.3) << r.out;
    EXPECT_NE(r.out.find("the solution stopped at the time limit (2 s) at "), std::string::npos) << r.out;
}

// A solution that never ends from some size on: that size is marked, no larger one is run, and the fit of the
// sizes before it predicts the time at the largest. The hang is planted by size, so the test does not depend
// on how fast the machine is.
TEST(ProfileTool, TimeOutIsMarkedAndTheLargestSizePredicted) {
    ScratchDir dir;
    const std::filesystem::path hangs = dir.path / "hangs-from-64000";
    write_script(hangs, "#!/bin/sh\nread t\nread n rest\nif [ \"$n\" -ge 64000 ]; then exec sleep 1000; fi\n"
                        "{ printf '%s\\n%s %s\\n' \"$t\" \"$n\" \"$rest\"; cat; } | " + QUADRATIC + "\n");
    const std::filesystem::path svg = dir.path / "profile.svg";
    ProcessResult r = profile({"exitorder", "--timeout", "5", "--svg", svg.string(), "--", hangs.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(row_of(r.out, "64,000").find("time-out"), std::string::npos) << r.out;
    for (const char* size : {"100,000"}) {
        const std::string row = row_of(r.out, size);
        EXPECT_EQ(row.substr(row.size() - 2), " -") << "not run: " << row;
    }
    EXPECT_NE(r.out.find("N = 64,000, input 1: time-out: still running after 5 s"), std::string::npos) << r.out;
    const std::string picture = slurp(svg);
    EXPECT_NE(picture.find("<title>time-out</title>"), std::string::npos);
#ifndef SOLVERS_SANITIZE
    EXPECT_TRUE(std::regex_search(r.out, std::regex("the solution stopped at the time limit \\(5 s\\) at N = 64,000; "
                                                    "its fit predicts [0-9.]+ m?s at N = 100,000"
                                                    "( \\(from a fit not to be trusted\\))?\n")))
        << r.out;
    EXPECT_NE(picture.find("id=\"predicted\""), std::string::npos);
#else
    // A sanitizer's start-up may leave too few sizes above it for a fit.
    EXPECT_NE(r.out.find("the solution stopped at the time limit (5 s) at N = 64,000; "), std::string::npos) << r.out;
#endif
}

// A solution that fails an input is reported as stress reports it, and profile exits 1; one that cannot even
// answer the smallest input has nothing to profile.
TEST(ProfileTool, FailingSolutionsExitOne) {
    ScratchDir dir;
    const std::filesystem::path crashes = dir.path / "crashes-from-4000";
    write_script(crashes, "#!/bin/sh\nread t\nread n rest\nif [ \"$n\" -ge 4000 ]; then kill -SEGV $$; fi\n"
                          "{ printf '%s\\n%s %s\\n' \"$t\" \"$n\" \"$rest\"; cat; } | " + QUADRATIC + "\n");
    const struct {
        std::string solution;
        std::string said;
    } rows[] = {
        {NO_TIE, ": wrong answer: line 1: expected "},
        {crashes.string(), "N = 4,000, input 1: crash: SIGSEGV"},
        {"/bin/false", "smallest input (one item): crash: exit status 1"},
        {"/bin/true", "smallest input (one item): wrong answer: line 1: expected 1, got end of output"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.solution);
        ProcessResult r = profile({"exitorder", "--", row.solution});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find(row.said), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// Stopped by a signal, profile ends the solution's processes, says how far it got and exits 128 + N: once while
// it checks that the command starts, once while it times the start-up.
TEST(ProfileTool, StoppedBySignalEndsEverything) {
    for (int starts : {1, 2}) {
        SCOPED_TRACE(starts);
        ScratchDir dir;
        const std::filesystem::path pid_file = dir.path / "pids";
        const std::filesystem::path sleeper = dir.path / "sleeper";
        write_script(sleeper, "#!/bin/sh\necho $$ >> " + pid_file.string() + "\nexec sleep 1000\n");
        ProcessOptions options;
        options.args = {"-c", std::string(PROFILE_BIN) + " exitorder --timeout 60 -- " + sleeper.string() +
                                  " & p=$!; until [ \"$(wc -l < " + pid_file.string() + " 2>/dev/null)\" -ge " +
                                  std::to_string(starts) + " ]; do sleep 0.05; done; kill -TERM $p; wait $p; echo status $?"};
        options.timeout_seconds = 60;
        ProcessResult r = run_process("/bin/sh", "", options);
        EXPECT_NE(r.out.find("status 143"), std::string::npos) << r.out << r.err;
        EXPECT_NE(r.err.find("profile: stopped by SIGTERM after 0 rounds"), std::string::npos) << r.err;
        for (const std::string& pid : lines_of(slurp(pid_file)))
            EXPECT_FALSE(running(pid)) << "the solution's sleep " << pid << " still runs";
    }
}

// Bad usage: one line, exit status 2, nothing run.
TEST(ProfileTool, BadUsageExitsTwo) {
    ScratchDir dir;
    const struct {
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {{"exitorder"}, "missing `--`"},
        {{"exitorder", "--"}, "no command after `--`"},
        {{"nosuch", "--", "cat"}, "nosuch"},
        {{"exitorder", "--kind", "wide", "--", "cat"}, "unknown kind 'wide' for exitorder (ties, spread, oneway, ends, crossing, drain)"},
        {{"exitorder", "--timeout", "nan", "--", "cat"}, "--timeout"},
        {{"exitorder", "--timeout", "inf", "--", "cat"}, "--timeout"},
        {{"exitorder", "--timeout", "-1", "--", "cat"}, "--timeout"},
        {{"exitorder", "--timeout", "0", "--", "cat"}, "--timeout"},
        {{"exitorder", "--timeout", "1e400", "--", "cat"}, "--timeout"},
        {{"exitorder", "--timeout", "1e9", "--", "cat"}, "--timeout"},
        {{"exitorder", "--timeout", "two", "--", "cat"}, "--timeout"},
        {{"exitorder", "--svg", (dir.path / "no" / "such.svg").string(), "--", "cat"}, "no such folder"},
        {{"exitorder", "--svg", dir.path.string(), "--", "cat"}, "a folder"},
        {{"exitorder", "--", (dir.path / "nothing").string()}, "cannot start"},
        {{"exitorder", "extra", "--", "cat"}, "extra"},
        {{"exitorder", "--tests", "3", "--", "cat"}, "--tests"},
    };
    for (const auto& row : rows) {
        std::string joined;
        for (const std::string& a : row.args) joined += " " + a;
        SCOPED_TRACE(joined);
        ProcessResult r = profile(row.args);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("profile: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    }
    ProcessResult help = profile({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("profile PROGRAM [--kind K] [--timeout S] [--svg FILE] -- COMMAND"), std::string::npos) << help.out;
}

// Our own programs as the solution, on the two other problems: every size runs, and sweeptour's two phases each
// get a fit.
TEST(ProfileTool, OurProgramsProfileThemselves) {
    for (const char* program : {"linestrike", "sweeptour"}) {
        SCOPED_TRACE(program);
        const std::string ours = program_bin(program);
        ProcessResult r = profile({program, "--timeout", "30", "--", ours});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const ProfilePlan plan = find_problem(program)->profile_plan();
        for (const ProfileStep& step : plan.steps) {
            std::ostringstream size;
            size << step.size;
            std::string commas = size.str();
            for (int at = static_cast<int>(commas.size()) - 3; at > 0; at -= 3) commas.insert(static_cast<size_t>(at), ",");
            const std::string row = row_of(r.out, commas, "  " + step.label + " ");
            EXPECT_NE(row.find(step.label), std::string::npos) << commas << " in\n" << r.out;
            EXPECT_EQ(row.find("time-out"), std::string::npos) << row;
        }
        EXPECT_TRUE(std::regex_search(r.out, std::regex("\nexponent: solution \\d+\\.\\d\\d, ours \\d+\\.\\d\\d\n$"))) << r.out;
        for (const std::string& phase : plan.phases)
            EXPECT_NE(r.out.find("growth of the time with " + phase), std::string::npos) << phase;
    }
}

}  // namespace
