// Where solutions are started from: a small process forked when this one starts, before it grows. The kernel
// carries a parent's high-water mark of memory into the child across exec, so a child of the grown kit would
// report the kit's peak as its own; a child of the spawner starts from the spawner's few hundred KiB. The
// spawner makes each child with clone(CLONE_PARENT), so that it is our child, waited for and signalled as if we
// had forked it. Internal to the runner.
#pragma once
#include <sys/types.h>

#include <string>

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

// Starts the child through the spawner: its pid, or -1 with `error` (exec's errno) or, when there is no spawner
// (it died, or this process is a fork of the one that made it and is not on its main thread), `unavailable`.
// Needs `starting` held shared (the child is ours, unregistered, from its clone on). Serialised: one start at a
// time goes through the spawner, at a few syscalls' cost on top of the clone and exec.
pid_t spawn_through_helper(const SpawnRequest& request, std::string& error, bool& unavailable);

// Starts the child by forking this process: the way when there is no spawner, with the same settings.
pid_t fork_directly(const SpawnRequest& request, std::string& error);

// Whether pid is the spawner: a child of ours that belongs to no run and that the sweeps must spare.
bool is_spawner(pid_t pid);

}  // namespace runner

}  // namespace kit
