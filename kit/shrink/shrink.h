// Shrinking a failing input: from a valid input on which a solution fails, a smaller valid input on which it
// still fails in the same way, by one problem's moves on its case records.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fault.h"
#include "problem.h"

struct ShrinkReport {
    std::string input;
    int runs = 0;  // candidates run (each validated first; a refused one is not run)
    double seconds = 0;
    bool out_of_time = false;
};

// One problem's moves on its case record. Each returns candidates that may still be invalid: the shrinker
// validates every candidate before it runs it.
template <typename Case>
struct CaseMoves {
    size_t (*items)(const Case&);  // items of a case, the unit of `without`; O(1)
    // The case without items from..from+count-1 (false when nothing would be left); O(case).
    bool (*without)(const Case&, size_t from, size_t count, Case& out);
    // Cases with smaller values, the boldest first; O(case) each.
    std::vector<Case> (*smaller)(const Case&);
    std::string (*format)(const std::vector<Case>&);
    std::optional<Fault> (*validate)(std::string_view text, const std::string& file, std::vector<Case>* cases);
};

// Greedy: a candidate that still fails replaces the input at once. First one case alone, then fewer cases in
// halving chunks, then fewer items in halving chunks, then smaller values, until no move helps or `seconds`
// have passed (checked before each candidate).
template <typename Case>
ShrinkReport shrink_cases(std::vector<Case> cases, const CaseMoves<Case>& moves, const StillFails& still_fails,
                          double seconds) {
    ShrinkReport report;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    auto out_of_time = [&] {
        if (elapsed() > seconds) report.out_of_time = true;
        return report.out_of_time;
    };
    // A move that undoes another could otherwise go round for ever.
    std::set<std::string> tried{moves.format(cases)};
    auto attempt = [&](const std::vector<Case>& candidate) {
        if (out_of_time()) return false;
        std::string text = moves.format(candidate);
        if (!tried.insert(text).second) return false;
        if (moves.validate(text, "-", nullptr)) return false;
        ++report.runs;
        if (!still_fails(text)) return false;
        cases = candidate;
        return true;
    };
    if (cases.size() > 1) {
        bool alone = false;
        for (size_t i = 0; i < cases.size() && !alone; ++i) alone = attempt({cases[i]});
        for (size_t chunk = cases.size() / 2; !alone && chunk >= 1; chunk /= 2) {
            for (size_t from = 0; from < cases.size() && cases.size() > 1;) {
                std::vector<Case> fewer;
                for (size_t i = 0; i < cases.size(); ++i)
                    if (i < from || i >= from + chunk) fewer.push_back(cases[i]);
                if (fewer.empty() || !attempt(fewer)) from += chunk;
            }
        }
    }
    for (bool progress = true; progress && !out_of_time();) {
        progress = false;
        for (size_t ci = 0; ci < cases.size(); ++ci) {
            for (size_t chunk = std::max<size_t>(1, moves.items(cases[ci]) / 2); chunk >= 1; chunk /= 2) {
                for (size_t from = 0; from < moves.items(cases[ci]);) {
                    Case fewer;
                    std::vector<Case> candidate = cases;
                    const size_t count = std::min(chunk, moves.items(cases[ci]) - from);
                    if (moves.without(cases[ci], from, count, fewer)) {
                        candidate[ci] = fewer;
                        if (attempt(candidate)) {
                            progress = true;
                            continue;
                        }
                    }
                    from += chunk;
                }
            }
            for (bool again = true; again && !out_of_time();) {
                again = false;
                for (const Case& d : moves.smaller(cases[ci])) {
                    std::vector<Case> candidate = cases;
                    candidate[ci] = d;
                    if (attempt(candidate)) {
                        again = progress = true;
                        break;
                    }
                }
            }
        }
    }
    report.input = moves.format(cases);
    report.seconds = elapsed();
    return report;
}
