#include "sweep.h"

#include <errno.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <thread>

#include "process.h"
#include "procfs.h"
#include "spawner.h"

namespace kit {

namespace runner {

namespace {

std::atomic<int64_t> next_sweep_ns{0};

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The run an orphan belongs to, if we can tell: one still in its leader's group or holding its pipes, or, for
// one that left both, the only run there is (an earlier run ended only once its own were gone). Needs `lock`.
Leader* owner_of(Registry& reg, pid_t orphan, const ProcStat& st) {
    assert(holds_leaders_lock());
    auto it = reg.leaders.find(st.pgrp);
    if (it != reg.leaders.end()) return &it->second;
    const std::vector<ino_t> held = pipes_held(orphan);
    for (auto& [pid, leader] : reg.leaders)
        for (ino_t p : leader.pipes)
            if (p != 0 && std::find(held.begin(), held.end(), p) != held.end()) return &leader;
    return reg.leaders.size() == 1 ? &reg.leaders.begin()->second : nullptr;
}

}  // namespace

// The lists of the main thread and of any that forked a child itself (parent_threads): an orphan is handed to the
// main thread, and so is a solution a spawner made, with any sibling it makes with clone(CLONE_PARENT). The
// leaders and a child being started are told by their numbers, without a lock, where they can be (in_flight); a
// child that cannot be told counts as unknown (the caller then looks closer, exactly). `lock` only for a child
// that is none of those.
bool unknown_children() {
    std::vector<pid_t> others;
    for (pid_t child : list_children(parent_threads())) {
        if (is_spawner(child) || is_leader_unlocked(child)) continue;
        const InFlight starting = in_flight(child);
        if (starting == InFlight::unsure) return true;
        // Registered, and out of flight, since the first look.
        if (starting == InFlight::no && !is_leader_unlocked(child)) others.push_back(child);
    }
    if (others.empty()) return false;
    Registry& reg = registry();
    LeadersLocked locked;
    for (pid_t child : others) {
        if (reg.leaders.count(child)) continue;
        // Reaped since the list was read (reaping happens under `lock`): not ours any more.
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD)
            continue;
        return true;
    }
    return false;
}

size_t sweep_orphans_locked(const Leader* run, size_t* of_run) {
    assert(holds_starts() && holds_leaders_lock());
    Registry& reg = registry();
    size_t acted = 0;
    for (pid_t child : list_children(parent_threads())) {
        if (reg.leaders.count(child) || is_spawner(child)) continue;
        ProcStat st;
        if (!read_stat(child, st)) continue;  // reaped meanwhile, or not ours any more
        if (st.state != 'Z' && st.state != 'X') {
            Leader* owner = owner_of(reg, child, st);
            if (owner && !owner->group_killed) continue;
            // Unreaped, so its number is still its own, and a group of that number can only be its own.
            if (st.pgrp == child) kill(-child, SIGKILL);
            kill(child, SIGKILL);
            if (of_run && owner == run) ++*of_run;
        }
        ++acted;
        siginfo_t info{};
        waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG);
    }
    return acted;
}

bool end_orphans(pid_t leader) {
    Registry& reg = registry();
    const int64_t give_up = now_ns() + 2'000'000'000;
    size_t of_run = 0;
    while (true) {
        size_t acted;
        {
            StartsHeld starts;
            LeadersLocked locked;
            assert(reg.leaders.count(leader));
            acted = sweep_orphans_locked(&reg.leaders[leader], &of_run);
        }
        if (acted == 0 || now_ns() > give_up) return of_run > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void sweep_now_and_then() {
    int64_t now = now_ns();
    int64_t due = next_sweep_ns.load();
    if (now < due || !next_sweep_ns.compare_exchange_strong(due, now + 100'000'000)) return;
    // Most of the time there is nothing to sweep, and a sweep holds every start up.
    if (!unknown_children()) return;
    StartsHeld starts(true);
    if (!starts.owns()) return;
    LeadersLocked locked;
    sweep_orphans_locked();
}

void end_pipe_holders_locked(const std::vector<ino_t>& pipes) {
    assert(holds_starts());
    const pid_t self = getpid();
    for (pid_t p : numbered_entries("/proc")) {
        if (p == self || !holds_any(pipes_held(p), pipes)) continue;
        int pidfd = static_cast<int>(syscall(SYS_pidfd_open, p, 0));
        if (pidfd < 0) continue;
        if (holds_any(pipes_held(p), pipes)) syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
        close(pidfd);
    }
}

std::vector<pollfd> children_of_run(pid_t leader) {
    Registry& reg = registry();
    std::vector<pollfd> alive;
    StartsHeld starts;
    LeadersLocked locked;
    assert(reg.leaders.count(leader));
    const Leader* mine = &reg.leaders[leader];
    for (pid_t child : list_children(parent_threads())) {
        ProcStat st;
        if (reg.leaders.count(child) || is_spawner(child) || !read_stat(child, st) || st.state == 'Z' || st.state == 'X' ||
            owner_of(reg, child, st) != mine)
            continue;
        // Unreaped, so the pidfd is of that child.
        const int fd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
        if (fd >= 0) alive.push_back({fd, POLLIN, 0});
    }
    return alive;
}

}  // namespace runner

void kill_all_runs() {
    using namespace runner;
    Registry& reg = registry();
    std::vector<ino_t> pipes;
    const int64_t give_up = now_ns() + 2'000'000'000;
    for (bool first = true;; first = false) {
        bool all_dead = true;
        size_t acted = 0;
        {
            StartsHeld starts;
            LeadersLocked locked;
            reg.stopping = true;
            stopping_now = true;
            for (auto& [pid, leader] : reg.leaders) {
                leader.stopped = leader.group_killed = true;
                const LeaderState state = leader.lost ? LeaderState::lost : leader_state(pid);
                if (state == LeaderState::lost) {
                    leader.lost = true;
                    continue;
                }
                kill(-pid, SIGKILL);
                kill(pid, SIGKILL);
                all_dead = all_dead && state == LeaderState::exited;
                if (first) pipes.insert(pipes.end(), leader.pipes, leader.pipes + 3);
            }
            // A leader's children are handed to us as it dies, so the sweeps go on until it has.
            if (subreaper_on) acted = sweep_orphans_locked();
            if (first) {
                pipes.erase(std::remove(pipes.begin(), pipes.end(), ino_t{0}), pipes.end());
                if (!pipes.empty()) end_pipe_holders_locked(pipes);
            }
        }
        if ((all_dead && acted == 0) || now_ns() > give_up) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace kit
