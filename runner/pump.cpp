/*
 * Moves bytes between one child and its result in a poll loop, and decides when the run is over.
 * until_exit looks for the leader's exit at the top of each round, then feeds the input and hands
 * ready outputs to read_from, which drain uses as well. A descriptor below 0 counts as closed and
 * is no longer polled. Whether we ended the child ourselves decides how long its outputs are still
 * read after the exit.
 */
#include "pump.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>

#include "leaders.h"
#include "sweep.h"

namespace kit {

namespace runner {

void append_tail(std::string& sink, const char* data, size_t size, size_t tail, size_t& dropped) {
    sink.append(data, size);
    // With a tail of 1000, nothing is cut until the sink passes 67536 bytes, so a cut removes far
    // more than it keeps. A tail of 0 keeps nothing.
    if (sink.size() > 2 * tail + (64 << 10) || (tail == 0 && !sink.empty())) {
        dropped += sink.size() - tail;
        sink.erase(0, sink.size() - tail);
    }
}

Pump::Pump(Child& child, const ProcessOptions& options, ProcessResult& result)
    : child_(child), options_(options), result_(result), written_(child.input_written) {
    assert(child.pid > 0);
}

void Pump::read_from(int& fd) {
    // `fd` must be the child's own field, not a copy: its address tells which stream this is.
    assert(fd >= 0 && (&fd == &child_.out || &fd == &child_.err));
    char buffer[1 << 16];
    ssize_t r = read(fd, buffer, sizeof buffer);
    if (r > 0) {
        if (&fd == &child_.err) {
            append_tail(result_.err, buffer, static_cast<size_t>(r), options_.err_tail, result_.err_dropped);
            return;
        }
        size_t size = static_cast<size_t>(r);
        // A cap of 0 means no limit. With a cap of 100 and 90 bytes counted, a read of 30 keeps 10
        // and ends the run; reaching exactly 100 does not.
        const bool over = options_.output_cap > 0 && result_.out_bytes + size > options_.output_cap;
        if (over) size = options_.output_cap - result_.out_bytes;
        result_.out_bytes += size;
        if (options_.out_sink) options_.out_sink->take(buffer, size);
        else result_.out.append(buffer, size);
        if (over) {
            output_capped_ = true;
            kill_group(child_.pid);
            close_fd(fd);
        }
    } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
        // Zero bytes means no writer is left. EAGAIN and EINTR leave the descriptor open for the
        // next poll.
        close_fd(fd);
    }
}

void Pump::drain(double until) {
    while (child_.outputs_open()) {
        const double left = until - child_.elapsed();
        if (left <= 0) return;
        pollfd fds[2];
        nfds_t count = 0;
        if (child_.out >= 0) fds[count++] = {child_.out, POLLIN, 0};
        if (child_.err >= 0) fds[count++] = {child_.err, POLLIN, 0};
        // The cast drops fractions, so the added millisecond keeps a wait of 0.4 ms from becoming
        // 0 and spinning.
        if (poll(fds, count, static_cast<int>(left * 1000) + 1) < 0 && errno != EINTR) return;
        for (nfds_t f = 0; f < count; ++f)
            if (fds[f].revents != 0) read_from(fds[f].fd == child_.out ? child_.out : child_.err);
    }
}

void Pump::write_some(const std::string& input) {
    ssize_t w = write(child_.in, input.data() + written_, input.size() - written_);
    if (w > 0) written_ += static_cast<size_t>(w);
    if (w < 0 && errno != EAGAIN && errno != EINTR) close_fd(child_.in);
    if (written_ == input.size()) close_fd(child_.in);
}

bool Pump::see_exit() {
    if (exited_) return true;
    const LeaderState state = leader_state(child_.pid);
    // A lost leader also counts as exited below, so until_exit can finish.
    if (state == LeaderState::lost) {
        lost_ = true;
        mark_lost(child_.pid);
    }
    if (state == LeaderState::running) return false;
    exited_ = true;
    close_fd(child_.in);
    const bool ended_by_us = timed_out_ || output_capped_ || stopping_now;
    // An exit at 3 s with a grace of 2 lets leftovers write until 5 s; after a kill of ours the
    // grace ends at once.
    grace_end_ = child_.elapsed() + (ended_by_us ? 0 : options_.leftover_grace_seconds);
    return true;
}

void Pump::until_exit(const std::string& input) {
    // Polled with the pipes, so the child's exit wakes this loop at once; without it, short sleeps.
    int exit_fd = static_cast<int>(syscall(SYS_pidfd_open, child_.pid, 0));
    // A blocking write could wait on a child that is itself stuck writing output we are not
    // reading.
    if (child_.in >= 0) fcntl(child_.in, F_SETFL, fcntl(child_.in, F_GETFL) | O_NONBLOCK);
    // With no input left to write, the child must see its end at once.
    if (written_ == input.size()) close_fd(child_.in);
    while (true) {
        const bool exited = see_exit();
        const double now = child_.elapsed();
        if (!exited && now >= options_.timeout_seconds && !timed_out_) {
            timed_out_ = true;
            kill_group(child_.pid);
        }
        if (exited && (!child_.outputs_open() || now >= grace_end_)) break;
        if (subreaper_on) sweep_now_and_then();
        pollfd fds[4];
        nfds_t count = 0;
        if (child_.out >= 0) fds[count++] = {child_.out, POLLIN, 0};
        if (child_.err >= 0) fds[count++] = {child_.err, POLLIN, 0};
        if (child_.in >= 0) fds[count++] = {child_.in, POLLOUT, 0};
        // Once the leader has exited its pidfd stays readable, and polling it would make every
        // wait return immediately.
        if (exit_fd >= 0 && !exited) fds[count++] = {exit_fd, POLLIN, 0};
        const double deadline = exited ? grace_end_ : timed_out_ ? now + 0.1 : options_.timeout_seconds;
        // 30 ms before the deadline this waits up to 31 ms; 5 s before it, 100 ms.
        const double until = std::min((deadline - now) * 1000 + 1, 100.0);
        const int wait_ms = exit_fd >= 0 || exited ? static_cast<int>(std::max(until, 0.0)) : 1;
        if (poll(fds, count, wait_ms) < 0 && errno != EINTR) {
            kill_group(child_.pid);
            siginfo_t info{};
            // Waits for the killed leader to die, but WNOWAIT leaves it to be reaped later.
            waitid(P_PID, static_cast<id_t>(child_.pid), &info, WEXITED | WNOWAIT);
            break;
        }
        for (nfds_t f = 0; f < count; ++f) {
            if (fds[f].revents == 0 || fds[f].fd == exit_fd) continue;
            if (fds[f].fd == child_.in) {
                write_some(input);
                continue;
            }
            read_from(fds[f].fd == child_.out ? child_.out : child_.err);
        }
    }
    close_fd(child_.in);
    close_fd(exit_fd);
}

}  // namespace runner

}  // namespace kit
