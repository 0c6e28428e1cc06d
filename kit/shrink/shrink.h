// Shrinking a failing input: from a valid input on which a solution fails, a smaller valid input on which it
// still fails in the same way, by one problem's model of its case record (items that can go, values that can
// be lowered, a few bold rewrites of a whole case).
#pragma once
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fault.h"
#include "fnv1a.h"
#include "value_slot.h"

namespace kit {

// Whether a candidate input still fails as the original did; called once per candidate run. A candidate it
// holds for is kept at once, so it may keep what it saw of that run.
using StillFails = std::function<bool(const std::string&)>;

// What shrinking aims at and how long it may go on.
struct ShrinkGoal {
    StillFails still_fails;
    std::function<bool()> stop;  // true: end now and report what there is (a signal came); may be empty
    size_t runs = 2000;          // the budget, in candidate runs: what the result depends on
    double seconds = 60;         // a cap on the clock, for solutions too slow for the budget
    size_t suspect_case = SIZE_MAX;  // 0-based: the case whose answers differ, tried alone first
};

struct ShrinkReport {
    std::string input;
    int runs = 0;  // candidates run (each validated first; a refused one is not run)
    double seconds = 0;
    // The last pass found no case and no item that could go alone and no value that could be set to its least
    // or lowered by one, so the input is 1-minimal for these moves.
    bool one_minimal = false;
    bool out_of_runs = false;  // the budget of runs ended it first
    bool out_of_time = false;  // the clock's cap ended it first
    bool stopped = false;      // goal.stop ended it first
};

// One problem's model of its case record. Every candidate may still be invalid: the shrinker validates each
// before it runs it. All functions cost O(case) at most.
template <typename Case>
struct CaseMoves {
    size_t (*items)(const Case&);  // the unit of `without`; O(1)
    // The case without items from..from+count-1; false when that is not a move (nothing left, a fixed item).
    // The other items keep their values (and, where items stand on a line, their positions).
    bool (*without)(const Case&, size_t from, size_t count, Case& out);
    size_t rewrites;  // how many bold rewrites of a whole case there are
    // Rewrite `which` (0 = the boldest) of c in place, for instance every coordinate packed to its rank.
    bool (*rewrite)(Case& c, size_t which);
    // Every value scaled by 2^shift (what the answers depend on kept: order, equalities, ratios); false when a
    // value would leave its type. Used to take out an item that cannot go alone: fewer items first, larger
    // values then shrink again.
    bool (*scale)(Case& c, unsigned shift);
    size_t (*slots)(const Case&);                  // values that can be lowered; O(1)
    ValueSlot (*slot)(const Case&, size_t i);      // O(1)
    bool (*set_value)(Case& c, size_t i, int64_t value);  // false (c unchanged) when the value is out of reach
    std::string (*format_case)(const Case&);
    std::optional<Fault> (*validate)(std::string_view text, const std::string& file, std::vector<Case>* cases);
};

// Greedy shrinking: a candidate that still fails replaces the input at once (so still_fails may keep what it
// saw of the run it was last true for). First the cases (the suspect alone, then fewer in halving chunks), then
// for each case in rounds: its rewrites, fewer items in halving chunks, values set to their least in halving
// chunks, then each value by binary search toward its least (the least, 1 and 2 above it, then halving the
// distance: about 64 runs for a 64-bit value). When a round changes nothing, one pass tries every single case,
// item and value once more (see last_pass); when it too changes nothing, the input is 1-minimal. The budget of runs,
// the clock's cap and goal.stop are checked before each candidate is made, so the cap is overrun by at most one
// run; within the budget, the result depends on the runs' verdicts alone, never on how fast they were. Memory: the input,
// one candidate and a hash per candidate run.
template <typename Case>
class CaseShrinker {
public:
    CaseShrinker(std::vector<Case> cases, const CaseMoves<Case>& moves, const ShrinkGoal& goal)
        : cases_(std::move(cases)), moves_(moves), goal_(goal), start_(std::chrono::steady_clock::now()) {
        for (const Case& c : cases_) texts_.push_back(moves_.format_case(c));
        tried_.insert(hash(joined(SIZE_MAX, nullptr)));
    }

    ShrinkReport run() {
        fewer_cases();
        for (;;) {
            for (bool progress = true; progress && !halted();) {
                progress = false;
                for (size_t ci = 0; ci < cases_.size() && !halted(); ++ci)
                    progress = shrink_case(ci) || progress;
            }
            if (halted()) break;
            if (!last_pass()) {
                report_.one_minimal = !halted();
                break;
            }
        }
        report_.input = joined(SIZE_MAX, nullptr);
        report_.seconds = elapsed();
        return report_;
    }

private:
    double elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

    bool halted() {
        if (!report_.stopped && goal_.stop && goal_.stop()) report_.stopped = true;
        if (!halted_yet() && static_cast<size_t>(report_.runs) >= goal_.runs) report_.out_of_runs = true;
        if (!halted_yet() && elapsed() > goal_.seconds) report_.out_of_time = true;
        return halted_yet();
    }

    bool halted_yet() const { return report_.stopped || report_.out_of_runs || report_.out_of_time;
    }

    static uint64_t hash(const std::string& s) { return fnv1a(s); }

    // The whole input, with case `swap` replaced by the text *with` (SIZE_MAX: as it is).
    std::string joined(size_t swap, const std::string* with) const {
        std::string s = std::to_string(texts_.size()) + "\n";
        for (size_t i = 0; i < texts_.size(); ++i) s += i == swap ? *with : texts_[i];
        return s;
    }

    // Runs the candidate unless it was run before or is invalid; true when it still fails.
    bool still_fails(const std::string& text) {
        if (!tried_.insert(hash(text)).second) return false;
        ++report_.runs;
        return goal_.still_fails(text);
    }

    // Case ci replaced by c, when that still fails.
    bool attempt(size_t ci, const Case& c) {
        if (halted()) return false;
        std::string text = moves_.format_case(c);
        if (text == texts_[ci]) return false;
        // Cases are valid or not on their own, so the changed one alone is checked.
        if (moves_.validate("1\n" + text, "-", nullptr)) return false;
        if (!still_fails(joined(ci, &text))) return false;
        cases_[ci] = c;
        texts_[ci] = std::move(text);
        return true;
    }

    // Only the cases with keep[i] set, when that still fails.
    bool attempt_cases(const std::vector<bool>& keep) {
        if (halted()) return false;
        std::string s;
        size_t count = 0;
        for (size_t i = 0; i < texts_.size(); ++i)
            if (keep[i]) {
                s += texts_[i];
                ++count;
            }
        if (count == 0 || count == texts_.size()) return false;
        if (!still_fails(std::to_string(count) + "\n" + s)) return false;
        std::vector<Case> cases;
        std::vector<std::string> texts;
        for (size_t i = 0; i < texts_.size(); ++i)
            if (keep[i]) {
                cases.push_back(std::move(cases_[i]));
                texts.push_back(std::move(texts_[i]));
            }
        cases_ = std::move(cases);
        texts_ = std::move(texts);
        return true;
    }

    // Ranges of 0..count()-1 taken out while `without(from, length)` (which keeps what still fails) says so, as
    // delta debugging does: a pass over chunks of count()/parts, parts doubled after a pass that took nothing
    // out, halved after one that took out half its chunks or more, until a pass over single ones takes nothing.
    // The chunk follows the count, so a pass that went well goes on with chunks of the same share.
    template <typename Count, typename Without>
    bool in_chunks(Count count, Without without) {
        bool progress = false;
        for (size_t parts = 2; !halted();) {
            const size_t n = count();
            if (n == 0) break;
            parts = std::min(parts, n);
            const size_t chunk = (n + parts - 1) / parts;
            size_t tried = 0, taken = 0;
            for (size_t from = 0; from < count() && !halted(); ++tried) {
                if (without(from, std::min(chunk, count() - from))) ++taken;
                else from += chunk;
            }
            progress = progress || taken > 0;
            if (taken == 0 && chunk == 1) break;
            if (taken == 0) parts *= 2;
            else if (2 * taken >= tried) parts = std::max<size_t>(2, parts / 2);
        }
        return progress;
    }

    void fewer_cases() {
        if (cases_.size() > 1 && goal_.suspect_case < cases_.size()) {
            std::vector<bool> keep(cases_.size(), false);
            keep[goal_.suspect_case] = true;
            attempt_cases(keep);
        }
        in_chunks([&] { return cases_.size(); },
                  [&](size_t from, size_t count) {
                      std::vector<bool> keep(cases_.size(), true);
                      for (size_t i = from; i < from + count; ++i) keep[i] = false;
                      return attempt_cases(keep);
                  });
    }

    bool shrink_case(size_t ci) {
        bool progress = false;
        for (size_t r = 0; r < moves_.rewrites && !halted(); ++r) {
            // Repeated while it helps: a rewrite such as halving every value is not done in one step.
            for (;;) {
                Case d = cases_[ci];
                if (!moves_.rewrite(d, r) || !attempt(ci, d)) break;
                progress = true;
            }
        }
        progress = fewer_items(ci) || progress;
        progress = values_to_least(ci) || progress;
        for (size_t i = 0; i < moves_.slots(cases_[ci]) && !halted(); ++i) progress = lower_value(ci, i) || progress;
        return progress;
    }

    bool fewer_items(size_t ci) {
        return in_chunks([&] { return moves_.items(cases_[ci]); },
                         [&](size_t from, size_t count) {
                             Case fewer;
                             return moves_.without(cases_[ci], from, count, fewer) && attempt(ci, fewer);
                         });
    }

    // The candidate with slots from..from+count-1 at their least; false when none of them moves.
    bool at_least(size_t ci, size_t from, size_t count, Case& out) const {
        out = cases_[ci];
        bool moved = false;
        for (size_t i = from; i < from + count; ++i) {
            const ValueSlot s = moves_.slot(out, i);
            if (s.value != s.least && moves_.set_value(out, i, s.least)) moved = true;
        }
        return moved;
    }

    bool values_to_least(size_t ci) {
        bool progress = false;
        const size_t slots = moves_.slots(cases_[ci]);
        // Down to chunks of a 64th: below that the values are searched one by one anyway.
        for (size_t chunk = slots; chunk >= 2 && chunk >= slots / 64 && !halted(); chunk /= 2) {
            for (size_t from = 0; from < slots && !halted(); from += chunk) {
                Case d;
                if (at_least(ci, from, std::min(chunk, slots - from), d) && attempt(ci, d)) progress = true;
            }
        }
        return progress;
    }

    // How far a slot's value is from its least.
    static uint64_t distance(const ValueSlot& s) {
        return s.value > s.least ? static_cast<uint64_t>(s.value) - static_cast<uint64_t>(s.least)
                                 : static_cast<uint64_t>(s.least) - static_cast<uint64_t>(s.value);
    }

    // Slot i of case ci at `distance` from its least, toward its current value (s: the slot as it was when the
    // lowering began; a kept candidate only ever moves it toward its least, so the side stays).
    bool attempt_value(size_t ci, size_t i, const ValueSlot& s, uint64_t distance) {
        const uint64_t v = s.value > s.least ? static_cast<uint64_t>(s.least) + distance
                                             : static_cast<uint64_t>(s.least) - distance;
        Case d = cases_[ci];
        return moves_.set_value(d, i, static_cast<int64_t>(v)) && attempt(ci, d);
    }

    // Slot i of case ci lowered toward its least by moves that do not take the fault to be monotone in the
    // value (one that needs a sum past 2^53 with odd low bits is not): the least, 1 and 2 above it; the distance
    // rounded down to a power of two; the distance with each of its bits cleared, from the top one down, so
    // that a fault that needs the low bits keeps them; then halving the distance between the highest value seen
    // to pass below the value now and the value now, the least seen to fail (binary search, exact where the
    // fault is monotone). A passing candidate never makes it step through a range: each move is tried once, so
    // a 64-bit value takes about 3 * 64 runs at most.
    bool lower_value(size_t ci, size_t i) {
        const ValueSlot s = moves_.slot(cases_[ci], i);
        uint64_t now = distance(s);  // fails
        if (now == 0) return false;
        std::vector<uint64_t> passed;  // distances that passed, or were out of reach
        auto lower_to = [&](uint64_t d) {
            if (d >= now || halted()) return false;
            if (attempt_value(ci, i, s, d)) {
                now = d;
                return true;
            }
            passed.push_back(d);
            return false;
        };
        for (uint64_t small : {uint64_t{0}, uint64_t{1}, uint64_t{2}})
            if (lower_to(small)) return true;
        bool progress = lower_to(std::bit_floor(now));
        for (int bit = 63; bit >= 0; --bit)
            if ((now >> bit & 1) != 0) progress = lower_to(now - (uint64_t{1} << bit)) || progress;
        uint64_t lo = 0;
        for (uint64_t d : passed)
            if (d < now) lo = std::max(lo, d);
        while (now - lo > 1 && !halted()) {
            if (lower_to(lo + (now - lo) / 2)) progress = true;
            else lo = lo + (now - lo) / 2;
        }
        return progress;
    }

    // Every case alone out, every item alone out (and, when that passes, out with every value scaled up by 2,
    // 4, 16, 256, 2^16 or 2^32, for a fault that needs a large value), every value at its least and one below
    // where it is; true when one of them still failed (and was kept).
    bool last_pass() {
        bool changed = false;
        for (size_t j = 0; j < cases_.size() && cases_.size() > 1 && !halted();) {
            std::vector<bool> keep(cases_.size(), true);
            keep[j] = false;
            if (attempt_cases(keep)) changed = true;
            else ++j;
        }
        for (size_t ci = 0; ci < cases_.size() && !halted(); ++ci) {
            for (size_t k = 0; k < moves_.items(cases_[ci]) && !halted();) {
                if (without_one(ci, k)) changed = true;
                else ++k;
            }
            for (size_t i = 0; i < moves_.slots(cases_[ci]) && !halted(); ++i) {
                const ValueSlot s = moves_.slot(cases_[ci], i);
                if (s.value == s.least) continue;
                if (attempt_value(ci, i, s, 0)) {
                    changed = true;
                    continue;
                }
                const uint64_t now = distance(s);
                if (now > 1 && attempt_value(ci, i, s, now - 1)) changed = true;
            }
        }
        return changed;
    }

    bool without_one(size_t ci, size_t k) {
        Case fewer;
        if (!moves_.without(cases_[ci], k, 1, fewer)) return false;
        if (attempt(ci, fewer)) return true;
        for (unsigned shift : {1u, 2u, 4u, 8u, 16u, 32u}) {
            Case scaled = fewer;
            if (halted() || !moves_.scale(scaled, shift)) break;
            if (attempt(ci, scaled)) return true;
        }
        return false;
    }

    std::vector<Case> cases_;
    std::vector<std::string> texts_;  // each case formatted
    const CaseMoves<Case> moves_;
    const ShrinkGoal& goal_;
    std::chrono::steady_clock::time_point start_;
    std::unordered_set<uint64_t> tried_;  // hashes of every input run, and of the first
    ShrinkReport report_;
};

template <typename Case>
ShrinkReport shrink_cases(std::vector<Case> cases, const CaseMoves<Case>& moves, const ShrinkGoal& goal) {
    return CaseShrinker<Case>(std::move(cases), moves, goal).run();
}

}  // namespace kit
