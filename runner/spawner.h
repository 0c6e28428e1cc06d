// Where solutions are started from: small processes that were made while this one was small. The kernel carries a
// parent's high-water mark of memory into the child across exec, so a child of the grown kit would report the
// kit's peak as its own; a child of a spawner starts from the spawner's few hundred KiB. A mother forked when this
// process is loaded makes the spawners, one for each start that goes on at once (a pool), each a copy of her
// made with clone(CLONE_PARENT) and so our child; a spawner makes each solution with
// clone(CLONE_VM|CLONE_VFORK|CLONE_PARENT), so that it is our child, waited for and signalled as if we had forked
// it, at the cost of a vfork. Internal to the runner.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace kit {

namespace runner {

// What a child is started with. The child gets its own group, every signal at its default (SIGPIPE ignored on
// ignore_sigpipe) and unblocked, our working directory and environment, the address limit when not 0, and dies
// with this process (PR_SET_PDEATHSIG, checked against our having died before it was set).
struct SpawnRequest {
    const char* path = nullptr;
    char* const* argv = nullptr;
    int fds[3] = {-1, -1, -1};  // its standard input, output and error
    unsigned long address_limit = 0;
    bool ignore_sigpipe = false;
};

// Starts the child through a spawner of the pool: its pid, or -1 with `error` (exec's errno) or, when there is no
// spawner (the mother died, or this process is a fork of the one that made her and is not on its main thread),
// `unavailable`. `spawner` is set to the one used (or -1): until spawn_registered(spawner), the child counts as in
// flight (in_flight). Needs `starting` held shared (the child is ours, unregistered, from its clone on). Starts
// on several threads go on at once, each through its own spawner, at a few syscalls' cost on top of the vfork
// and exec; the first start on a thread when every spawner is busy makes one more (a fork of the small mother).
pid_t spawn_through_helper(const SpawnRequest& request, std::string& error, bool& unavailable, int& spawner);

// The child of spawn_through_helper is registered (or was not started): its spawner goes back to the pool. Needs
// `starting` held shared, as for the start.
void spawn_registered(int spawner);

// Starts the child by forking this process: the way when there is no spawner, with the same settings.
pid_t fork_directly(const SpawnRequest& request, std::string& error);

// Whether pid is a spawner or their mother: a child of ours that belongs to no run and that the sweeps must spare.
bool is_spawner(pid_t pid);

// Whether the child pid is being started and not yet registered. A spawner's child is known by its number from
// its clone on (the kernel writes it where we read it); a start by fork_directly going on makes every child
// `unsure`, as does a clone that took too long to give its number.
enum class InFlight { no, yes, unsure };
InFlight in_flight(pid_t pid);

// The threads of this process that may have children of the runner: the main thread (the spawners' children and
// every orphan go to it) and any that started a child by fork_directly.
std::vector<pid_t> parent_threads();

}  // namespace runner

}  // namespace kit
