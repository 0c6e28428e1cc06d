/*
 * Runs each surviving mutant on generated inputs beside the original solution until their answers
 * tell them apart, then shrinks the input that did it. For each survivor, search_survivors calls
 * draw and, on a find, shrink_found, on up to plan.jobs jobs; the lock is taken just to store the
 * result and report it. The verdict kind that draw hands back is what shrinking must preserve, so
 * the two run in that order. kept_inputs then reads the finished searches and runs mutants again
 * to drop needless inputs. A stop signal ends the loops early, and a search cut short this way is
 * not stored.
 */
#include "search.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "shrink.h"
#include "signal_watch.h"
#include "tool_support.h"
#include "verdict.h"

namespace fs = std::filesystem;

namespace kit {

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

Verdict mutant_verdict(const Mutant& m, const std::string& input, const std::string& expected) {
    ProcessResult run;
    const Verdict v = run_and_judge(mutant_command(m), input, expected, Limits{}, run);
    SignalWatch::hold_if_stopping(run.end == RunEnd::stopped);
    return v;
}

std::string verdict_text(const Verdict& v) { return v.name() + (v.detail.empty() ? "" : ": " + v.detail); }

// The first of plan.draws inputs drawn for mutant index that kills it; none when none did. drawn: how many were
// drawn; capped: the clock's cap ended the draws first.
std::optional<Search> draw(const Subject& subject, const Mutant& m, size_t index, const SearchPlan& plan,
                           VerdictKind& kind, uint64_t& drawn, bool& capped) {
    const Problem& problem = *plan.problem;
    const uint64_t seed = index + 1;
    const Clock::time_point start = Clock::now();
    for (uint64_t test = 1; test <= plan.draws && !SignalWatch::stopping(); ++test) {
        // The clock is read between draws, so a draw already under way finishes even when it
        // passes the cap.
        if (since(start) >= plan.seconds) {
            capped = true;
            break;
        }
        // Counted before the input is made, so a draw skipped below for want of the original's
        // answers still uses up one of plan.draws.
        drawn = test;
        // With 3 kinds, test 5 takes kinds[4 % 3], the second kind, in size round 4 / 3 = 1; test
        // 7 starts round 2 with the first kind again.
        const auto [k, size] = search_draw(problem, test);
        std::string input = problem.generate(k, size, seed, test);
        std::optional<std::string> expected = original_answers(subject, input);
        if (!expected) continue;
        const Verdict v = mutant_verdict(m, input, *expected);
        if (v.ok()) continue;
        kind = v.kind;
        // size, drawn and capped keep their defaults here; search_survivors fills them in.
        Search s;
        s.end = SearchEnd::found;
        s.input = std::move(input);
        s.expected = std::move(*expected);
        s.verdict = verdict_text(v);
        s.origin = "test " + std::to_string(test) + " (" + k + ", " + size_class_name(size) + ") of seed " +
                   std::to_string(seed);
        return s;
    }
    return std::nullopt;
}

// found made smaller while the mutant still fails on it the same way (the same verdict), within the shrinker's
// budget of runs; true when the clock's cap (plan.seconds) ended it first.
bool shrink_found(const Subject& subject, const Mutant& m, const SearchPlan& plan, VerdictKind kind, Search& found) {
    Problem::Parsed parsed = plan.problem->parse(found.input, "-");
    if (!parsed.input) return false;  // a generator's input that its validator refuses: kept as drawn
    ShrinkGoal goal;
    goal.seconds = plan.seconds;
    goal.stop = [] { return SignalWatch::stopping(); };
    // found changes only when a candidate is accepted, and its input, answers and verdict change
    // together. Whenever the shrinker stops, found therefore holds a complete killing case, at
    // worst the one drawn.
    goal.still_fails = [&](const std::string& text) {
        std::optional<std::string> expected = original_answers(subject, text);
        if (!expected || SignalWatch::stopping()) return false;
        const Verdict v = mutant_verdict(m, text, *expected);
        // Only the kind must match: the detail after the colon may differ from one candidate to
        // the next, so the verdict text is stored anew each time.
        if (v.kind != kind || SignalWatch::stopping()) return false;
        found.input = text;
        found.expected = std::move(*expected);
        found.verdict = verdict_text(v);
        return true;
    };
    return parsed.input->shrink(goal).out_of_time;
}

}  // namespace

std::string size_text(const InputSize& size) {
    const std::string items = std::to_string(size.items) + (size.items == 1 ? " item" : " items");
    return size.cases == 1 ? items : std::to_string(size.cases) + " cases, " + items;
}

std::string search_outcome(const Search& s, const SearchBudget& b) {
    const std::string cap = "the " + b.seconds + " s cap";
    const std::string draws = std::to_string(b.draws) + (b.draws == 1 ? " draw" : " draws");
    switch (s.end) {
    case SearchEnd::found:
        // For a one-case input of 3 items found at draw 7 of 32, this reads "killed by a found
        // input (3 items, draw 7 of 32)".
        return "killed by a found input (" + size_text(s.size) +
               (b.draws == 0 ? "" : ", draw " + std::to_string(s.drawn) + " of " + std::to_string(b.draws)) +
               (s.capped ? "; " + cap + " ended its shrinking" : "") + ")";
    case SearchEnd::none_found:
        // Tested before capped: with draws at 0 there is no draw count to quote, only the seconds.
        if (b.draws == 0) return "no killing input found in " + b.seconds + " s";
        if (s.capped) return "no killing input found: " + cap + " ended the search after " + std::to_string(s.drawn) + " of " + draws;
        return "no killing input found in " + draws;
    case SearchEnd::unreached: return "not searched: no valid input we ran reaches its line";
    case SearchEnd::not_searched: break;
    }
    return "not searched";
}

void search_survivors(const Subject& subject, const std::vector<Mutant>& mutants, const std::vector<size_t>& places,
                      const SearchPlan& plan,
                      std::vector<Search>& searches, std::mutex& lock, const std::function<void(size_t)>& done) {
    std::vector<size_t> survivors;
    for (size_t i = 0; i < mutants.size(); ++i)
        if (mutants[i].status == Status::survived && searches[i].end != SearchEnd::unreached) survivors.push_back(i);
    in_parallel(survivors.size(), plan.jobs, [&](size_t n) {
        // n counts survivors, while i indexes mutants, places and searches alike. The seed comes
        // from places[i], so a mutant at place 11 draws with seed 12 however many others are
        // searched beside it.
        const size_t i = survivors[n];
        VerdictKind kind = VerdictKind::ok;
        Search s;
        s.end = SearchEnd::none_found;
        uint64_t drawn = 0;
        bool capped = false;
        if (std::optional<Search> found = draw(subject, mutants[i], places[i], plan, kind, drawn, capped)) {
            // Replaces s whole, end included, which is why drawn and capped are set only after
            // this block.
            s = std::move(*found);
            // Overwriting capped loses nothing: draw sets it only on the way to returning no find.
            capped = shrink_found(subject, mutants[i], plan, kind, s);
            // Measured after shrinking, so size describes the final input; it stays at its default
            // when the input does not parse.
            if (Problem::Parsed p = plan.problem->parse(s.input, "-"); p.input) s.size = p.input->size();
        }
        s.drawn = drawn;
        s.capped = capped;
        // searches[i] keeps its earlier value and done is not called for this mutant.
        if (SignalWatch::stopping()) return;  // half searched: the farewell says the score so far
        std::lock_guard<std::mutex> guard(lock);
        searches[i] = std::move(s);
        done(i);
    });
}

// A single greedy pass: a mutant is credited to the first kept input that kills it. If mutant 0's
// input also kills mutant 2 but not mutant 1, the result is {0, {0, 2}} and {1, {1}}. Inputs kept
// later are not tried on earlier mutants, so the set need not be the smallest. The runs go one
// after another.
std::vector<Kept> kept_inputs(const std::vector<Mutant>& mutants, const std::vector<Search>& searches) {
    std::vector<Kept> kept;
    for (size_t i = 0; i < mutants.size(); ++i) {
        if (mutants[i].status != Status::survived || searches[i].end != SearchEnd::found) continue;
        auto killer = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) {
            const Search& s = searches[k.mutant];
            return !mutant_verdict(mutants[i], s.input, s.expected).ok();
        });
        if (killer == kept.end()) kept.push_back({i, {i}});
        else killer->kills.push_back(i);
    }
    return kept;
}

std::optional<std::string> FoundFolder::save(const std::string& stem, const std::string& line, const Search& s,
                                             std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    // An empty made_ means no folder yet. A failed attempt leaves it empty, so the next save tries
    // again; once set, every later save uses the same folder.
    if (made_.empty()) {
        // mkdir is the reservation: a name another run took fails with EEXIST, and the next is tried.
        for (int n = 1; made_.empty(); ++n) {
            const fs::path name = n == 1 ? name_ : fs::path(name_.string() + "-" + std::to_string(n));
            // Only EEXIST moves on to the next name, up to the suffix -10000. Any other error,
            // such as a missing parent folder, returns at once.
            if (::mkdir(name.c_str(), 0755) == 0) made_ = name;
            else if (errno != EEXIST || n == 10000) return "cannot create " + name.string() + ": " + std::strerror(errno);
        }
    }
    const std::string verdict = line + "\n" + s.verdict + "\n" + "drawn as " + s.origin + ", then shrunk to " +
                                size_text(s.size) + "\n";
    // The .in file goes last, so under a new stem its presence means the .txt and .ans files were
    // written before it. path is set only once all three are written.
    for (const auto& [ext, text] : {std::pair{".txt", verdict}, std::pair{".ans", s.expected}, std::pair{".in", s.input}})
        if (std::optional<std::string> error = write_file(made_ / (stem + ext), text)) return error;
    path = (made_ / (stem + ".in")).string();
    return std::nullopt;
}

}  // namespace kit
