// The registry of running runs: every child the runner started, from its start until its own run reaps it, and
// the two locks that keep their numbers ours. Internal to the runner.
#pragma once
#include <sys/resource.h>
#include <sys/types.h>

#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace kit {

namespace runner {

// A leader is a child we started, from its start until we reap it. Its pid (and so its group's number) stays
// ours until then, so whatever holds the registry's `lock` may signal it; reaping happens under `lock` too.
struct Leader {
    ino_t pipes[3] = {0, 0, 0};  // its standard input, output and error, to know what it left behind
    bool group_killed = false;   // its run is over: what it left is no longer spared
    bool stopped = false;        // ended by kill_all_runs
    bool lost = false;           // reaped by someone else (a wait for any child): its number is not ours
};

struct Registry {
    // Shared while a child is being started and registered, exclusive to tell our children apart: a child
    // between fork and registration is neither a leader nor an orphan, and holds copies of every pipe.
    std::shared_mutex starting;
    std::mutex lock;
    std::map<pid_t, Leader> leaders;
    bool stopping = false;  // kill_all_runs was called: a child registered now is killed at once
};

Registry& registry();

// Whether pid is a registered leader, without `lock`: a number found is one (it stays registered until its reap,
// which takes it out first); one being registered or reaped meanwhile may be missed, so a number not found is
// looked up again under `lock` where it matters. Scans the numbers of the leaders there are.
bool is_leader_unlocked(pid_t pid);

extern std::atomic<bool> subreaper_on;  // become_subreaper succeeded: orphans are ours to end
extern std::atomic<bool> stopping_now;  // as Registry::stopping, read without a lock

// Holds the registry's `lock`: leaders may be looked up, changed, signalled and reaped.
class LeadersLocked {
public:
    LeadersLocked();
    ~LeadersLocked();
    LeadersLocked(const LeadersLocked&) = delete;
    LeadersLocked& operator=(const LeadersLocked&) = delete;
};

// Holds `starting` exclusively (no child is between its start and its registration), waiting for it, or with
// try_only, only when it is free at once (owns() says which). Take it before `lock`, never while holding it.
class StartsHeld {
public:
    explicit StartsHeld(bool try_only = false);
    ~StartsHeld();
    bool owns() const { return owns_; }
    StartsHeld(const StartsHeld&) = delete;
    StartsHeld& operator=(const StartsHeld&) = delete;

private:
    bool owns_ = false;
};

// Holds `starting` shared: for starting a child and registering it.
class StartsShared {
public:
    StartsShared();
    ~StartsShared();
    StartsShared(const StartsShared&) = delete;
    StartsShared& operator=(const StartsShared&) = delete;
};

// Whether this thread holds `lock`, `starting` exclusively, `starting` shared: for the asserts of what needs them.
bool holds_leaders_lock();
bool holds_starts();
bool holds_starts_shared();

// Seconds that every run was stopped by stop_with_all_runs, in all, until now (a stop going on counts so far).
double paused_seconds();

// Registers pid, whose pipes are `entry`'s, as a leader; kills its group at once when every run is being
// stopped. Needs `starting` held shared by this thread since before the child was started; takes `lock`.
void register_leader(pid_t pid, Leader entry);

// Kills pid's group and pid itself (it may have moved to another group), unless someone else reaped it, and
// marks its run over. Needs pid registered and not yet reaped (only its own run reaps it); takes `lock`.
void kill_group(pid_t pid);

enum class LeaderState { running, exited, lost };

// Sees the exit without reaping, so that the number stays ours until the group is killed. One waitid.
LeaderState leader_state(pid_t pid);

// Marks pid as reaped by someone else. Needs pid registered; takes `lock`.
void mark_lost(pid_t pid);

// Reaps pid (unless `lost`) and takes it out of the registry: its number is free for another from then on.
// Whether it was reaped, with its wait status and usage then, and whether kill_all_runs stopped it. Needs pid
// registered and its group killed; takes `lock`.
struct Reaped {
    bool reaped = false;
    int wstatus = 0;
    rusage usage{};
    bool stopped = false;
};
Reaped reap_leader(pid_t pid, bool lost);

}  // namespace runner

}  // namespace kit
