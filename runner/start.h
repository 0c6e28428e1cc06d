// Starting a child: its program found, its pipes or files opened, the child started in its own group with
// every signal at its default, and registered as a leader. Internal to the runner.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>

#include "leaders.h"
#include "process.h"

namespace kit {

namespace runner {

// A started child, registered as a leader, and our ends of its pipes (-1 for one that goes to a file, or that
// is closed): the runner owns and closes them.
struct Child {
    pid_t pid = -1;
    int in = -1;   // the write end of its standard input
    int out = -1;  // the read end of its standard output
    int err = -1;  // the read end of its standard error
    ino_t pipes[3] = {0, 0, 0};  // the three pipes by inode, as registered
    size_t input_written = 0;    // bytes of the input already in its standard input's pipe
    std::chrono::steady_clock::time_point start;
    double paused_before = paused_seconds();  // job control's pauses before its start, which are not its time

    // Its wall time so far, less the time every run was stopped (stop_with_all_runs).
    double elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
               (paused_seconds() - paused_before);
    }
    bool outputs_open() const { return out >= 0 || err >= 0; }
};

// Closes fd unless it is -1, and sets it to -1.
void close_fd(int& fd);

// Writing to a child that has stopped reading must give EPIPE here, not end this process; and a child must stay
// waitable until we reap it, which SIGCHLD ignored (or SA_NOCLDWAIT) would prevent. Two sigaction calls.
void set_signals_here();

// Starts exe with options (args, stdin_path, stdout_path, address_limit, ignore_sigpipe) as run_process says.
// False, with why in `error` and nothing left open or registered, when it did not start: every run is being
// stopped, no program of that name, a file that cannot be opened, or exec refused. One start through a spawner
// (spawner.h), or one fork of this process when there is none; holds `starting` shared meanwhile.
// What of `input` the pipe takes at once goes into it before the start, so that a child reading a small input
// never waits for us to have heard of its start.
bool start_child(const std::string& exe, const ProcessOptions& options, const std::string& input, Child& child,
                 std::string& error);

}  // namespace runner

}  // namespace kit
