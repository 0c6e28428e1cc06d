// profile PROGRAM [--kind K] [--timeout S] [--svg FILE] -- COMMAND [ARGS...]: how a solution's time grows with
// the size of its input, beside our program's, on generated inputs of doubling size up to the programs' limits.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <thread>

#include "command_line.h"
#include "source_build.h"
#include "growth.h"
#include "plot.h"
#include "signal_watch.h"
#include "tool_support.h"
#include "answer_stream.h"
#include "verdict.h"

using namespace kit;

namespace {

// Inputs per size, a size's time being the median of theirs, and an input's time the least of its runs. On a
// shared machine one run in two or three may take half as long again as the others (the same code, another
// core's neighbours), so a single run per input leaves a median that jumps between the two; an input runs again
// while its runs are short: run R + 1 when they take less than RUN_AGAIN_UNDER[R] seconds (and half the limit).
constexpr size_t SEEDS = 3;
constexpr double RUN_AGAIN_UNDER[] = {INFINITY, 1, 0.25, 0.1, 0.1};
constexpr size_t MOST_RUNS = std::size(RUN_AGAIN_UNDER);
constexpr size_t FIT_SIZES = 4;
// Runs on the smallest input; the least of them, taken as an input's time is, is subtracted from every time.
constexpr int STARTUP_RUNS = 11;

[[noreturn]] void die(ExitStatus status, const std::string& message) {
    stop("profile", status, message);
}

struct Settings {
    const Problem* problem = nullptr;
    std::string program;
    std::string kind;
    std::string svg_path;
    Limits limits;
    std::vector<std::string> command;
    std::vector<std::string> shown_command;  // as given: a source, not its build
    std::vector<std::string> sanitized;      // a C++ source's sanitized build (judge's and stress's rule); else empty
    std::string ours;
};

// The settings, or the tool ends: 0 for --help, 2 for a command line it cannot use.
Settings parse_settings(int argc, char** argv) {
    Settings s;
    const int options = split_at_command(argc, argv, "profile", "profile PROGRAM [OPTIONS] -- COMMAND [ARGS...]", s.command);
    CLI::App app{"Times a solution beside our program on generated inputs of doubling size and fits how each grows.",
                 "profile"};
    app.footer("Usage: profile PROGRAM [--kind K] [--timeout S] [--svg FILE] -- COMMAND [ARGS...]\n"
               "The solution reads one input on standard input and writes its answers on standard output.");
    add_program(app, s.program);
    app.add_option("--kind", s.kind, "generator kind (default: the problem's kind against slow solutions)");
    std::string timeout_text = "2";
    app.add_option("--timeout", timeout_text, "seconds per run, then the process group is killed")
        ->capture_default_str()
        ->type_name("FLOAT");
    app.add_option("--svg", s.svg_path, "draw both curves on log-log axes into this SVG file");
    parse_command_line(app, options, argv, "profile");
    s.problem = &problem_or_stop("profile", s.program);
    if (s.kind.empty()) s.kind = s.problem->slow_kind();
    kind_or_stop("profile", *s.problem, s.kind);
    s.limits.timeout_seconds = decimal_option("profile", "--timeout", timeout_text, true, 86400,
                                              {"a number of seconds above 0 and at most 86400", false});
    if (app.count("--svg")) {
        const std::filesystem::path folder = std::filesystem::path(s.svg_path).parent_path();
        if (s.svg_path.empty() || !std::filesystem::is_directory(folder.empty() ? "." : folder))
            die(ExitStatus::usage, "cannot write " + s.svg_path + ": no such folder");
        if (std::filesystem::is_directory(s.svg_path)) die(ExitStatus::usage, "cannot write " + s.svg_path + ": a folder");
        if (std::optional<std::string> error = check_output(s.svg_path)) die(ExitStatus::usage, *error);
    }
    if (s.command.empty()) die(ExitStatus::usage, "no command after `--`");
    s.shown_command = s.command;
    s.command = resolve_command("profile", s.command);
    if (is_cpp_source(s.shown_command.front())) {
        s.sanitized = s.shown_command;
        s.sanitized.front() = built_source("profile", s.shown_command.front(), BuildKind::sanitized);
    }
    s.ours = our_program_path(s.program);
    if (s.ours.empty()) die(ExitStatus::usage, "cannot find our " + s.program + " beside this tool");
    return s;
}

// One program's runs at one size.
struct Cell {
    std::vector<double> times;  // CPU seconds of each run that passed
    std::vector<double> best = std::vector<double>(SEEDS, 0);  // per seed, the least CPU seconds of its runs; 0: none
    Verdict failure;            // of the first run that did not pass; ok when none
    uint64_t failed_seed = 0;
    bool skipped = false;       // not run: the solution stopped at a smaller size
    double net = 0;             // median of the seeds' best less the start-up, once every seed passed
    bool in_fit = false;
    bool complete() const {
        return !skipped && failure.ok() && std::find(best.begin(), best.end(), 0.0) == best.end();
    }
    void passed(uint64_t seed, double seconds) {
        times.push_back(seconds);
        double& b = best[seed - 1];
        b = b == 0 ? seconds : std::min(b, seconds);
    }
};

struct Row {
    ProfileStep step;
    Cell ours;
    Cell solution;
};

std::atomic<size_t> rounds_done{0};

std::string with_commas(double value) {
    std::string digits = std::to_string(static_cast<unsigned long long>(std::llround(value))), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string seconds_text(double s) {
    char text[32];
    if (s >= 100) std::snprintf(text, sizeof text, "%.0f s", s);
    else if (s >= 1) std::snprintf(text, sizeof text, "%.2f s", s);
    else if (s >= 0.1) std::snprintf(text, sizeof text, "%.0f ms", s * 1e3);
    else if (s >= 0.01) std::snprintf(text, sizeof text, "%.1f ms", s * 1e3);
    else std::snprintf(text, sizeof text, "%.2f ms", s * 1e3);
    return text;
}

std::string limit_text(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", s);
    return text;
}

std::string command_text(const std::vector<std::string>& command) {
    std::string text;
    for (const std::string& w : command) text += (text.empty() ? "" : " ") + shell_word(w);
    return text;
}

// Our answers; our program failing on a valid input is a fault of ours.
ProcessResult run_ours(const Settings& s, const std::string& input) {
    ProcessOptions options;
    options.timeout_seconds = 60;
    ProcessResult r = run_process(s.ours, input, options);
    SignalWatch::hold_if_stopping(r.end == RunEnd::stopped);
    if (r.status != 0) die(ExitStatus::fault_of_ours, "internal error: " + s.program + " failed on a valid input: " + r.err.substr(0, r.err.find('\n')));
    return r;
}

ProcessResult run_theirs(const Settings& s, const std::string& input) {
    ProcessResult r = run_solution(s.command, input, s.limits);
    SignalWatch::hold_if_stopping(r.end == RunEnd::stopped);
    return r;
}

// v of a plain run of input, judged against expected, as judge and stress take a source: where it passed, the
// sanitized build's verdict (untimed); where it crashed telling nothing, with the line the sanitized build quotes.
// Nothing for any other command.
Verdict with_sanitized(const Settings& s, const std::string& input, const std::string& expected, const ProcessResult& plain,
                       Verdict v) {
    if (s.sanitized.empty() || !(v.ok() || bare_crash(plain))) return v;
    // Under the plain build's time limit, not five times it: near the limit a size would cost six limits, and that
    // build's time-out is no failure anyway.
    Limits slower = sanitized_limits(s.limits);
    slower.timeout_seconds = s.limits.timeout_seconds;
    ExpectedAnswers answers(expected);
    OutputCheck check;
    const ProcessResult r = run_solution(s.sanitized, input, slower, answers, check);
    SignalWatch::hold_if_stopping(r.end == RunEnd::stopped);
    if (!v.ok()) {
        add_sanitized_cause(v, r);
        return v;
    }
    return sanitized_verdict(r, check, slower);
}

// What a run cost: CPU time, user and system, of the program and what it waited for. Wall time would count the
// time it waited for a core, which on a loaded machine (a test suite run in parallel) is most of the difference
// between two runs of the same input; the time limit is wall time all the same.
double cpu_time(const ProcessResult& r) {
    return r.cpu_seconds;
}

void progress(const std::string& what) {
    static const bool on_terminal = isatty(2) != 0;
    if (!on_terminal) return;
    if (what.empty()) std::fprintf(stderr, "\r%70s\r", "");
    else std::fprintf(stderr, "\r%-70s", what.c_str());
}

std::string verdict_text(const Verdict& v) {
    return v.name() + (v.detail.empty() ? "" : ": " + v.detail);
}

// The fits of one program, one per phase, over the largest FIT_SIZES sizes whose time is well above its start-up:
// a cost such as a n + b n^2 grows as its largest term only where that term dominates, which is also where the
// time limit is met.
std::vector<GrowthFit> fits_of(std::vector<Row>& rows, Cell Row::*cell, size_t phases, double threshold) {
    std::vector<std::vector<Cell*>> chosen(phases);
    std::vector<std::vector<SizeTime>> points(phases);
    for (Row& row : rows) {
        Cell& c = row.*cell;
        if (!c.complete() || c.net < threshold) continue;
        chosen[row.step.phase].push_back(&c);
        points[row.step.phase].push_back({static_cast<double>(row.step.size), c.net});
    }
    std::vector<GrowthFit> fits;
    for (size_t p = 0; p < phases; ++p) {
        const size_t drop = points[p].size() > FIT_SIZES ? points[p].size() - FIT_SIZES : 0;
        for (size_t k = drop; k < chosen[p].size(); ++k) chosen[p][k]->in_fit = true;
        fits.push_back(fit_growth(std::vector<SizeTime>(points[p].begin() + static_cast<std::ptrdiff_t>(drop), points[p].end())));
    }
    return fits;
}

std::string fit_line(const char* who, const GrowthFit& f, const std::string& unit) {
    char text[256];
    if (!f.fitted) {
        std::snprintf(text, sizeof text, "  %-9s none: fewer than two sizes above start-up\n", who);
        return text;
    }
    std::snprintf(text, sizeof text, "  %-9s %.2f over %zu sizes, %s to %s %s%s\n", who, f.exponent, f.points,
                  with_commas(f.smallest).c_str(), with_commas(f.largest).c_str(), unit.c_str(),
                  f.trusted ? "" : " (not to be trusted: too few sizes above start-up)");
    return text;
}

std::string exponent_text(const GrowthFit& f) {
    if (!f.fitted) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", f.exponent);
    return text;
}

PlotSeries series_of(const std::vector<Row>& rows, Cell Row::*cell, const char* name, const std::vector<GrowthFit>& fits,
                     double limit, double startup) {
    PlotSeries series;
    series.name = name;
    series.fits = fits;
    for (const Row& row : rows) {
        const Cell& c = row.*cell;
        const auto size = static_cast<double>(row.step.size);
        const size_t phase = row.step.phase;
        if (c.complete()) series.points.push_back({size, c.net, PlotPoint::measured, c.in_fit, phase});
        else if (c.failure.kind == VerdictKind::time_out) series.points.push_back({size, limit, PlotPoint::timed_out, false, phase});
        else if (!c.failure.ok())
            series.points.push_back({size, std::max(median(c.times) - startup, 1e-6), PlotPoint::failed, false, phase});
    }
    return series;
}

// What starting takes each program, in CPU seconds: the least of its runs on the smallest input.
struct Startup {
    double ours = 0;
    double theirs = 0;
};

// Start-up: the smallest input, runs alternating between the two programs. A solution that fails there has
// nothing to profile: none, after printing why.
std::optional<Startup> measure_startup(const Settings& s) {
    const std::string tiny = s.problem->startup_input();
    const std::string tiny_expected = run_ours(s, tiny).out;
    std::vector<double> ours_startup, their_startup;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < STARTUP_RUNS; ++i) {
        progress("start-up: run " + std::to_string(i + 1) + " of " + std::to_string(STARTUP_RUNS));
        ProcessResult theirs, ours;
        if (i % 2 == 0) ours = run_ours(s, tiny);
        theirs = run_theirs(s, tiny);
        if (i % 2 == 1) ours = run_ours(s, tiny);
        ours_startup.push_back(cpu_time(ours));
        Verdict v = judge(theirs, tiny_expected, s.limits);
        if (i == 0) v = with_sanitized(s, tiny, tiny_expected, theirs, v);
        if (!v.ok()) {
            progress("");
            std::printf("smallest input (one item): %s\n", verdict_text(v).c_str());
            std::printf("input:\n%s", tiny.c_str());
            return std::nullopt;
        }
        their_startup.push_back(cpu_time(theirs));
        // A solution that is slow to start gets fewer start-up runs, so that they do not take longer than a size.
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (i >= 2 && spent > 2 * s.limits.timeout_seconds) break;
    }
    const Startup startup{*std::min_element(ours_startup.begin(), ours_startup.end()),
                          *std::min_element(their_startup.begin(), their_startup.end())};
    progress("");
    std::printf("start-up, subtracted from every time: ours %s, solution %s (the least of %zu runs on one item)\n",
                seconds_text(startup.ours).c_str(), seconds_text(startup.theirs).c_str(), their_startup.size());
    std::fflush(stdout);
    return startup;
}

}  // namespace

int main(int argc, char** argv) {
    const Settings s = parse_settings(argc, argv);
    const double timeout = s.limits.timeout_seconds;

    // What a solution starts ends with its run, also when this tool is stopped: the signals wait for a thread
    // that ends every run and then says how far it got.
    become_subreaper();
    SignalWatch signals;
    signals.watch([](int sig) {
        progress("");
        die(ended_by_signal(sig), "stopped by " + signal_name(sig) + " after " + std::to_string(rounds_done.load()) +
                                      " rounds over the sizes; every process it started has ended");
    });
    const std::string why = start_check(s.command);
    SignalWatch::hold_if_stopping(false);
    if (!why.empty()) die(ExitStatus::usage, "cannot start " + s.command.front() + ": " + why);

    const ProfilePlan plan = s.problem->profile_plan();
    std::printf("profile %s, kind %s, time limit %s, %zu inputs a size: %s\n", s.program.c_str(), s.kind.c_str(),
                limit_text(timeout).c_str(), SEEDS, command_text(s.shown_command).c_str());
    std::fflush(stdout);

    const std::optional<Startup> startup = measure_startup(s);
    if (!startup) return exit_code(ExitStatus::finding);
    const double ours_start = startup->ours;
    const double their_start = startup->theirs;

    // Rounds over every size, each round one run a size, so that a change in the machine's load over the run hits
    // every size alike instead of bending the curve; within a round the two programs take turns to go first. The
    // first rounds run each input once, the later ones again where the runs are short.
    std::vector<Row> rows;
    for (const ProfileStep& step : plan.steps) rows.push_back(Row{step, {}, {}});
    // The solution runs below the row of its group: at a time-out or a failure, larger sizes would only repeat
    // it. A phase of many small cases is a group of its own: its cost is another, so it runs whatever the rest did.
    size_t solution_end[2] = {rows.size(), rows.size()};
    auto group_of = [&](size_t i) { return plan.many_cases_phase && rows[i].step.phase + 1 == plan.phases.size() ? 1 : 0; };
    auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return v.empty() ? 0 : sum / static_cast<double>(v.size());
    };
    for (size_t round = 1; round <= SEEDS * MOST_RUNS; ++round) {
        rounds_done = round - 1;
        const uint64_t seed = (round - 1) % SEEDS + 1;
        const size_t run = (round - 1) / SEEDS;  // 0: the first run of each input
        const double short_run = run == 0 ? INFINITY : std::min(timeout / 2, RUN_AGAIN_UNDER[run]);
        bool ran = false;
        for (size_t i = 0; i < rows.size(); ++i) {
            Row& row = rows[i];
            const bool solution_runs = i < solution_end[group_of(i)] && mean(row.solution.times) < short_run;
            // Ours runs whenever the solution does, for the answers, and alone while its runs are short.
            if (!solution_runs && !(mean(row.ours.times) < short_run)) continue;
            ran = true;
            progress("round " + std::to_string(round) + ": " + row.step.label);
            const std::string input = s.problem->profile_input(s.kind, row.step, seed);
            if (std::optional<Fault> fault = s.problem->validate(input, row.step.label))
                die(ExitStatus::fault_of_ours, "internal error: the generator made an invalid input (a bug of ours): " + fault->text());
            const bool theirs_first = (round + i) % 2 == 0;
            ProcessResult theirs;
            if (solution_runs && theirs_first) theirs = run_theirs(s, input);
            ProcessResult ours = run_ours(s, input);
            if (solution_runs && !theirs_first) theirs = run_theirs(s, input);
            row.ours.passed(seed, cpu_time(ours));
            if (!solution_runs) continue;
            Verdict v = judge(theirs, ours.out, s.limits);
            // The sanitized build once a size, on its first input's first run (one more start per size, not per
            // run), and once on a failure that tells nothing of itself.
            if (round == 1 || !v.ok()) v = with_sanitized(s, input, ours.out, theirs, v);
            if (v.ok()) {
                row.solution.passed(seed, cpu_time(theirs));
                continue;
            }
            row.solution.failure = v;
            row.solution.failed_seed = seed;
            solution_end[group_of(i)] = i;
        }
        if (!ran) break;
    }
    progress("");
    for (size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        row.solution.skipped = i >= solution_end[group_of(i)] && row.solution.failure.ok();
        row.ours.net = std::max(median(row.ours.best) - ours_start, 1e-6);
        if (row.solution.complete()) row.solution.net = std::max(median(row.solution.best) - their_start, 1e-6);
    }
    const size_t phases = plan.phases.size();
    std::vector<GrowthFit> ours_fits = fits_of(rows, &Row::ours, phases, fit_threshold(ours_start));
    std::vector<GrowthFit> their_fits = fits_of(rows, &Row::solution, phases, fit_threshold(their_start));

    std::printf("* marks a time left out of the fit: below five times the start-up (at most 20 ms, at least 2 ms: %s "
                "for ours, %s for the solution), or below the %zu largest sizes above that\n\n",
                seconds_text(fit_threshold(ours_start)).c_str(), seconds_text(fit_threshold(their_start)).c_str(), FIT_SIZES);
    std::printf("%11s  %-22s %11s  %11s\n", "size", "input", "ours", "solution");
    for (const Row& row : rows) {
        auto shown = [](const Cell& c) {
            if (c.skipped) return std::string("-");
            if (!c.failure.ok()) return c.failure.name();
            return seconds_text(c.net) + (c.in_fit ? " " : "*");
        };
        std::printf("%11s  %-22s %11s  %11s\n", with_commas(static_cast<double>(row.step.size)).c_str(),
                    row.step.label.c_str(), shown(row.ours).c_str(), shown(row.solution).c_str());
        if (!row.solution.failure.ok())
            std::printf("%13s%s, input %llu: %s\n", "", row.step.label.c_str(),
                        static_cast<unsigned long long>(row.solution.failed_seed), verdict_text(row.solution.failure).c_str());
    }
    std::printf("\n");
    for (size_t p = 0; p < phases; ++p) {
        std::printf("growth of the time with %s (slope on log-log axes over the sizes not marked *):\n",
                    plan.phases[p].c_str());
        std::fputs(fit_line("solution", their_fits[p], plan.size_unit).c_str(), stdout);
        std::fputs(fit_line("ours", ours_fits[p], plan.size_unit).c_str(), stdout);
    }

    // Where the solution stopped at the time limit, the fit of that phase says what the largest size would take.
    // Later phases of a plan only add cases, so they scale the time in proportion; a phase of many small cases
    // stands alone, and predicts to its own end.
    std::optional<SizeTime> predicted;
    for (const Row& row : rows) {
        if (row.solution.failure.kind != VerdictKind::time_out) continue;
        const GrowthFit& f = their_fits[row.step.phase];
        const bool alone = plan.many_cases_phase && row.step.phase + 1 == plan.phases.size();
        const ProfileStep* phase_end = nullptr;
        const ProfileStep* chain_end = nullptr;
        for (const ProfileStep& st : plan.steps) {
            if (st.phase == row.step.phase) phase_end = &st;
            if (alone || !plan.many_cases_phase || st.phase + 1 < plan.phases.size()) chain_end = &st;
        }
        const ProfileStep& largest = alone ? *phase_end : *chain_end;
        std::string line = "the solution stopped at the time limit (" + limit_text(timeout) + ") at " + row.step.label;
        if (!f.fitted) {
            line += "; too few sizes above start-up to predict its time at " + largest.label;
        } else {
            double seconds = predicted_seconds(f, static_cast<double>(phase_end->size));
            if (phase_end != &largest) {
                line += "; its fit predicts " + seconds_text(seconds) + " at " + phase_end->label + ", and so ";
                seconds *= static_cast<double>(largest.size) / static_cast<double>(phase_end->size);
            } else {
                line += "; its fit predicts ";
            }
            line += seconds_text(seconds) + " at " + largest.label + (f.trusted ? "" : " (from a fit not to be trusted)");
            predicted = SizeTime{static_cast<double>(largest.size), seconds};
        }
        std::printf("%s\n", line.c_str());
        break;
    }
    // The failure reported is that of the smallest size, as stress reports its lowest-numbered failing test.
    bool failed = false;
    for (const Row& row : rows) {
        const Verdict& v = row.solution.failure;
        if (v.ok() || v.kind == VerdictKind::time_out) continue;
        std::printf("the solution failed: %s, input %llu: %s\n", row.step.label.c_str(),
                    static_cast<unsigned long long>(row.solution.failed_seed), verdict_text(v).c_str());
        std::printf("to find a small input that fails and shrink it: stress %s --kind %s -- %s\n", s.program.c_str(),
                    s.kind.c_str(), command_text(s.shown_command).c_str());
        failed = true;
        break;
    }

    if (!s.svg_path.empty()) {
        PlotData plot;
        plot.title = "profile " + s.program + " (kind " + s.kind + "): " + command_text(s.shown_command);
        plot.size_unit = plan.size_unit;
        plot.time_limit = timeout;
        plot.ours = series_of(rows, &Row::ours, "ours", ours_fits, timeout, ours_start);
        plot.solution = series_of(rows, &Row::solution, "solution", their_fits, timeout, their_start);
        plot.predicted = predicted;
        if (std::optional<std::string> error = write_output(s.svg_path, profile_svg(plot))) die(ExitStatus::usage, *error);
    }
    std::printf("exponent: solution %s, ours %s\n", exponent_text(their_fits.front()).c_str(),
                exponent_text(ours_fits.front()).c_str());
    std::fflush(stdout);
    return exit_code(failed ? ExitStatus::finding : ExitStatus::ok);
}
