#include "leaders.h"

#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cassert>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "process.h"

namespace kit {

namespace runner {

namespace {

thread_local bool holding_lock = false;
thread_local bool holding_starts = false;
thread_local bool holding_starts_shared = false;

}  // namespace

std::atomic<bool> subreaper_on{false};

namespace {

// Both change together at a pause's end: read apart, a run would lose the pause from its clock for a moment.
std::mutex pause_lock;
int64_t paused_ns = 0;        // pauses that ended
int64_t paused_since_ns = 0;  // the start of the pause going on, 0 for none

int64_t clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

double paused_seconds() {
    std::lock_guard<std::mutex> guard(pause_lock);
    return static_cast<double>(paused_ns + (paused_since_ns != 0 ? clock_ns() - paused_since_ns : 0)) / 1e9;
}

std::atomic<bool> stopping_now{false};

namespace {

// The leaders' numbers for is_leader_unlocked, changed under `lock`: 0 for a free place, those in use below
// `leader_places`. A tool with more leaders at once than the table holds keeps the rest in the map alone.
constexpr int max_leader_places = 1024;
std::atomic<pid_t> leader_numbers[max_leader_places];
std::atomic<int> leader_places{0};

void note_leader_locked(pid_t pid) {
    const int used = leader_places;
    for (int i = 0; i < used; ++i)
        if (leader_numbers[i] == 0) {
            leader_numbers[i] = pid;
            return;
        }
    if (used < max_leader_places) {
        leader_numbers[used] = pid;
        leader_places = used + 1;
    }
}

void forget_leader_locked(pid_t pid) {
    const int used = leader_places;
    for (int i = 0; i < used; ++i)
        if (leader_numbers[i] == pid) leader_numbers[i] = 0;
}

}  // namespace

bool is_leader_unlocked(pid_t pid) {
    const int used = leader_places;
    for (int i = 0; i < used; ++i)
        if (leader_numbers[i] == pid) return true;
    return false;
}

Registry& registry() {
    static Registry r;
    return r;
}

LeadersLocked::LeadersLocked() {
    assert(!holding_lock);
    registry().lock.lock();
    holding_lock = true;
}

LeadersLocked::~LeadersLocked() {
    holding_lock = false;
    registry().lock.unlock();
}

StartsHeld::StartsHeld(bool try_only) {
    assert(!holding_lock && !holding_starts && !holding_starts_shared);
    Registry& reg = registry();
    if (try_only) {
        owns_ = reg.starting.try_lock();
    } else {
        reg.starting.lock();
        owns_ = true;
    }
    holding_starts = owns_;
}

StartsHeld::~StartsHeld() {
    if (!owns_) return;
    holding_starts = false;
    registry().starting.unlock();
}

StartsShared::StartsShared() {
    assert(!holding_lock && !holding_starts && !holding_starts_shared);
    registry().starting.lock_shared();
    holding_starts_shared = true;
}

StartsShared::~StartsShared() {
    holding_starts_shared = false;
    registry().starting.unlock_shared();
}

bool holds_leaders_lock() {
    return holding_lock;
}

bool holds_starts() {
    return holding_starts;
}

bool holds_starts_shared() {
    return holding_starts_shared;
}

void register_leader(pid_t pid, Leader entry) {
    assert(holding_starts_shared && pid > 0);
    Registry& reg = registry();
    LeadersLocked locked;
    if (reg.stopping) {
        entry.stopped = entry.group_killed = true;
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    }
    reg.leaders[pid] = entry;
    note_leader_locked(pid);
}

// The leader is not reaped yet (only its own run reaps it, after this), so neither number can be another's.
void kill_group(pid_t pid) {
    Registry& reg = registry();
    LeadersLocked locked;
    const auto it = reg.leaders.find(pid);
    assert(it != reg.leaders.end());
    Leader& leader = it->second;
    if (leader.lost) return;
    leader.group_killed = true;
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);  // it may have moved to another group
}

LeaderState leader_state(pid_t pid) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD ? LeaderState::lost : LeaderState::running;
    return info.si_pid == pid ? LeaderState::exited : LeaderState::running;
}

void mark_lost(pid_t pid) {
    Registry& reg = registry();
    LeadersLocked locked;
    assert(reg.leaders.count(pid));
    reg.leaders[pid].lost = true;
}

Reaped reap_leader(pid_t pid, bool lost) {
    Registry& reg = registry();
    Reaped r;
    LeadersLocked locked;
    const auto it = reg.leaders.find(pid);
    assert(it != reg.leaders.end());
    // Out of the table first: from the reap on, the number may be another's.
    forget_leader_locked(pid);
    r.reaped = !lost && wait4(pid, &r.wstatus, 0, &r.usage) == pid;
    r.stopped = it->second.stopped;
    reg.leaders.erase(it);
    return r;
}

}  // namespace runner

// A subreaper and every thread's list of children, not a cgroup per run: a user who is not root has no cgroup to
// make one in, and where root can make one (the v2 hierarchy here) the memory controller sits in v1, so a cgroup
// would give neither memory.peak nor anything the lists miss. One way for every user: orphans come to us, and a
// process made with clone(CLONE_PARENT) is our child from the start.
bool become_subreaper() {
    if (prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) return false;
    runner::subreaper_on = true;
    return true;
}

// Each group as a whole, as a terminal stops a job; the leader too, should it have left its group. `starting` is
// held throughout: a child between its start and its registration would be missed, and one started while this
// process is stopped would run on unstopped (the spawner is not stopped with us). The clocks stop before the runs
// and go on after them, so no run is charged for any part of the stop.
void stop_with_all_runs() {
    using namespace runner;
    Registry& reg = registry();
    StartsHeld starts;
    {
        LeadersLocked locked;
        {
            std::lock_guard<std::mutex> guard(pause_lock);
            paused_since_ns = clock_ns();
        }
        for (auto& [pid, leader] : reg.leaders) {
            if (leader.lost) continue;
            kill(-pid, SIGSTOP);
            kill(pid, SIGSTOP);
        }
    }
    // To this thread, so that it returns only once the process is continued; the other threads stop with it.
    raise(SIGSTOP);
    LeadersLocked locked;
    for (auto& [pid, leader] : reg.leaders) {
        if (leader.lost) continue;
        kill(-pid, SIGCONT);
        kill(pid, SIGCONT);
    }
    std::lock_guard<std::mutex> guard(pause_lock);
    paused_ns += clock_ns() - paused_since_ns;
    paused_since_ns = 0;
}

}  // namespace kit
