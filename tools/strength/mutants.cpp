/*
 * Builds mutants, runs them over probes and works out which are equivalent and which probes
 * suffice to kill them. build_mutants compiles one per site and calls mark_equivalents, which
 * leaves only distinct binaries pending; run_mutants then works on the pending ones, and
 * minimal_cover reads the kills rows it filled. Probes need their expected answers before that,
 * which fill_expected takes from the original. Parallel steps share in_parallel, where each task
 * writes to its own element and a mutex guards what is shared.
 */
#include "mutants.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "signal_watch.h"
#include "verdict.h"

namespace kit {

// Three digits are a minimum width, not a limit: index 999 gives "m1000".
std::string mutant_name(size_t index) {
    char text[24];
    std::snprintf(text, sizeof text, "m%03zu", index + 1);
    return text;
}

// Threads draw indexes from one shared counter, so a slow item holds up only its own thread. Items
// finish in no fixed order, and work must stand being called from several threads at once. Zero
// jobs count as one.
void in_parallel(size_t n, size_t jobs, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < std::min(n, std::max<size_t>(jobs, 1)); ++t)
        threads.emplace_back([&] {
            for (size_t i; (i = next++) < n && !SignalWatch::stopping();) work(i);
        });
    for (std::thread& t : threads) t.join();
    while (SignalWatch::stopping()) std::this_thread::sleep_for(std::chrono::seconds(1));  // the farewell ends us
}

std::vector<std::string> mutant_command(const Mutant& m) {
    if (m.schema_switch == 0) return {m.built.binary};
    return {"/usr/bin/env", std::string(schema_variable) + "=" + std::to_string(m.schema_switch), m.built.binary};
}

namespace {

// A named input file wins over the text in memory, which is then passed as empty.
Verdict run_probe(const std::vector<std::string>& command, const Probe& p, ProcessResult& run) {
    const Limits limits;
    const Verdict v = run_and_judge(command, p.input_file.empty() ? p.input : "", p.expected, limits, run, p.input_file);
    SignalWatch::hold_if_stopping(run.end == RunEnd::stopped);
    return v;
}

}  // namespace

std::optional<std::string> original_answers(const Subject& subject, const std::string& input, std::string* why) {
    ProcessResult run = run_solution({subject.original.binary}, input, Limits{});
    SignalWatch::hold_if_stopping(run.end == RunEnd::stopped);
    if (run.end == RunEnd::exited && run.status == 0) return std::move(run.out);
    if (why) *why = run.err.empty() ? "no answer" : run.err;
    return std::nullopt;
}

std::optional<ProbeFailure> fill_expected(const Subject& subject, std::vector<Probe>& probes, size_t jobs) {
    std::mutex lock;
    std::optional<ProbeFailure> failure;
    in_parallel(probes.size(), jobs, [&](size_t i) {
        ProcessResult run;
        // Noted before the run, because expected is filled in below. An empty one makes the
        // verdict meaningless, so such a probe passes on a clean exit with status 0, whatever its
        // verdict.
        const bool given = !probes[i].expected.empty();
        const Verdict v = run_probe({subject.original.binary}, probes[i], run);
        if (!given && run.end == RunEnd::exited && run.status == 0) {
            probes[i].expected = run.out;
        } else if (!v.ok()) {
            std::lock_guard<std::mutex> guard(lock);
            // Keeps the failure that reaches the lock first, which need not be that of the
            // earliest probe.
            if (!failure) failure = ProbeFailure{probes[i].name, v.name() + (v.detail.empty() ? "" : ", " + v.detail)};
        }
    });
    return failure;
}

std::vector<Mutant> build_mutants(const Subject& subject, const std::vector<Site>& sites, size_t jobs) {
    std::vector<Mutant> mutants(sites.size());
    for (size_t i = 0; i < sites.size(); ++i) mutants[i].site = sites[i];
    in_parallel(mutants.size(), jobs, [&](size_t i) {
        mutants[i].built = build_mutant(subject.file, mutated(subject.text, mutants[i].site));
    });
    // Waits until all builds are done: "earlier" means by index, not by which build finished
    // first.
    mark_equivalents(mutants, subject.original.digest, {});
    return mutants;
}

void mark_equivalents(std::vector<Mutant>& mutants, uint64_t original, const std::vector<size_t>& places) {
    // Maps a digest to the first mutant that has it. emplace never replaces, so with digests A, B,
    // A, A both later ones name m001, not each other.
    std::map<uint64_t, size_t> first_of;
    for (size_t i = 0; i < mutants.size(); ++i) {
        Mutant& m = mutants[i];
        if (m.schema_switch != 0) {
            continue;
        } else if (!m.built.ok) {
            m.status = Status::unbuilt;
        } else if (m.built.digest == original) {
            m.status = Status::equivalent;
            m.killer.clear();
            m.kills.clear();
        } else if (auto [it, fresh] = first_of.emplace(m.built.digest, i); !fresh) {
            m.status = Status::equivalent;
            // Indexes here are into this vector; places turns them into whole-run numbers when the
            // vector holds only part of the run.
            m.killer = mutant_name(places.empty() ? it->second : places[it->second]);
            m.kills.clear();
        }
    }
}

void run_mutants(std::vector<Mutant>& mutants, const std::vector<Probe>& probes, size_t jobs, bool every_probe,
                 std::mutex& lock, const std::function<void(size_t)>& done) {
    in_parallel(mutants.size(), jobs, [&](size_t i) {
        Mutant& m = mutants[i];
        if (m.status != Status::pending) return;
        std::vector<uint8_t> kills(probes.size(), 0);
        std::string killer;
        bool timed_out = false;
        const std::vector<std::string> command = mutant_command(m);
        // Without every_probe the loop ends at the first kill, and the probes after it keep 0 in
        // the row though they were not run.
        for (size_t t = 0; t < probes.size() && (every_probe || killer.empty()); ++t) {
            ProcessResult run;
            const Verdict v = run_probe(command, probes[t], run);
            if (v.ok()) continue;
            kills[t] = 1;
            timed_out = timed_out || v.kind == VerdictKind::time_out;
            if (killer.empty()) killer = probes[t].name;
        }
        // Probes run outside the lock; only the results are stored under it, so a reader holding
        // it sees status, killer and kills together.
        std::lock_guard<std::mutex> guard(lock);
        m.kills = std::move(kills);
        m.killer = killer;
        if (m.schema_switch != 0 && (killer.empty() || timed_out)) return;
        m.status = killer.empty() ? Status::survived : Status::killed;
        done(i);
    });
}

// Takes the probe that kills most of the remaining mutants, drops those, and repeats. With rows 1
// 1 0, 0 1 0 and 0 0 1, probe 1 goes first with two kills, then probe 2, giving {1, 2}. No row may
// have a 1 at or beyond probes: each round must drop a mutant for the loop to end.
std::vector<size_t> minimal_cover(const std::vector<Mutant>& mutants, size_t probes) {
    std::vector<const Mutant*> left;
    for (const Mutant& m : mutants)
        if (std::find(m.kills.begin(), m.kills.end(), 1) != m.kills.end()) left.push_back(&m);
    std::vector<size_t> chosen;
    while (!left.empty()) {
        size_t best = 0, best_count = 0;
        for (size_t t = 0; t < probes; ++t) {
            size_t count = 0;
            for (const Mutant* m : left) count += t < m->kills.size() && m->kills[t];
            // Strictly greater, so a tie stays with the earlier probe.
            if (count > best_count) best = t, best_count = count;
        }
        chosen.push_back(best);
        std::erase_if(left, [&](const Mutant* m) { return best < m->kills.size() && m->kills[best]; });
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

}  // namespace kit
