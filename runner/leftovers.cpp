#include "leftovers.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <vector>

#include "leaders.h"
#include "sweep.h"

namespace kit {

namespace runner {

namespace {

// What the leader left gets this long to finish once it exited; output still open after the kill is read for
// drain_seconds, then up to kill_rounds times its holders are killed and it is read again for round_seconds.
constexpr double moment_seconds = 0.05;
constexpr double drain_seconds = 0.05;
constexpr int kill_rounds = 3;
constexpr double round_seconds = 0.2;

// What the leader left is our child now (or will be once its own parent is killed). One that closed the output
// may still be on its way out: it gets a moment to finish, and so does whatever it starts meanwhile (a chain
// that forks and exits is never done). Whether one was still running when the moment was over, or first found
// after it.
bool still_running_after_a_moment(const Child& child) {
    const double until = child.elapsed() + moment_seconds;
    while (true) {
        std::vector<pollfd> alive = children_of_run(child.pid);
        if (alive.empty()) return false;
        while (child.elapsed() < until &&
               std::any_of(alive.begin(), alive.end(), [](const pollfd& p) { return p.revents == 0; }))
            if (poll(alive.data(), alive.size(), 5) < 0 && errno != EINTR) break;
        bool left = false;
        for (pollfd& p : alive) {
            if (p.revents == 0) left = true;
            close(p.fd);
        }
        if (left) return true;
    }
}

}  // namespace

bool end_what_is_left(Child& child, Pump& pump) {
    assert(child.pid > 0 && child.in < 0);
    // The leader has exited but is not reaped: its group's number cannot be another's yet.
    bool left_something = child.outputs_open();
    // Most runs leave nothing: then no sweep, which would hold every other run's start up.
    const bool look_closer = subreaper_on && (left_something || unknown_children());
    if (look_closer && !left_something) left_something = still_running_after_a_moment(child);
    kill_group(child.pid);
    // A chain that forks and exits may slip past the look above; whatever the sweep had to kill was left too.
    if (look_closer && end_orphans(child.pid)) left_something = true;
    if (child.outputs_open()) {
        pump.drain(child.elapsed() + drain_seconds);
        const std::vector<ino_t> pipes{child.pipes[1], child.pipes[2]};
        for (int round = 0; round < kill_rounds && child.outputs_open(); ++round) {
            {
                StartsHeld starts;
                end_pipe_holders_locked(pipes);
            }
            pump.drain(child.elapsed() + round_seconds);
        }
    }
    close_fd(child.out);
    close_fd(child.err);
    return left_something;
}

}  // namespace runner

}  // namespace kit
