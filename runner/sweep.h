// The sweeps of what runs leave behind: orphans handed to us under become_subreaper, and processes anywhere that
// hold a run's pipes. Each looks through /proc, so a run that left nothing calls none of them but
// unknown_children. Internal to the runner.
#pragma once
#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <vector>

#include "leaders.h"

namespace kit {

namespace runner {

// Whether a child of ours is not a leader, that is, whether some run left a process behind. One read of the main
// thread's list of children (and of any thread's that forked one itself), then `lock` only for a child that is
// neither a leader nor one being started; no exclusive lock, so runs ending never hold up runs starting.
bool unknown_children();

// Kills and reaps (by pid: another thread's leader is never waited for here) every child that is not a leader,
// except what a run still going left: that run ends it after its grace. Returns the children it had to act on;
// those that were not dead yet are reaped by a later sweep. `of_run`, when given, counts the living ones killed
// that `run` left. Needs `starting` held exclusively and `lock`; reads /proc for each child.
size_t sweep_orphans_locked(const Leader* run = nullptr, size_t* of_run = nullptr);

// Sweeps until no orphan is left, or two seconds went by (another run's fork storm may keep making them; later
// sweeps get those). Whether it killed one that the run of `leader` left, living. Needs `leader` registered;
// takes both locks for each sweep.
bool end_orphans(pid_t leader);

// A sweep now and then (at most every 0.1 s, skipped while a child is starting) from whichever run is polling,
// so an orphan does not run on until some run ends. Takes both locks when it sweeps.
void sweep_now_and_then();

// Kills every process that holds one of the pipes, wherever it went (without become_subreaper a daemon is not
// our child). Through a pidfd, so a number that was freed and taken again is never hit. Needs `starting` held
// exclusively (a child between fork and exec holds copies of every pipe); reads every process's descriptors.
void end_pipe_holders_locked(const std::vector<ino_t>& pipes);

// A pidfd for each living child that the run of `leader` left. Needs `leader` registered; takes both locks.
std::vector<pollfd> children_of_run(pid_t leader);

}  // namespace runner

}  // namespace kit
