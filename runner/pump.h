// The I/O pump of one run: the input written as the child takes it, its standard output kept (or handed to a
// sink) up to the cap and its standard error's tail, while the clock runs. Internal to the runner.
#pragma once
#include <cstddef>
#include <string>

#include "process.h"
#include "start.h"

namespace kit {

namespace runner {

class Pump {
public:
    // Pumps for `child` into result.out (or options.out_sink), result.out_bytes, result.err and
    // result.err_dropped. Needs a started child; keeps references to all three, which must outlive it.
    Pump(Child& child, const ProcessOptions& options, ProcessResult& result);

    // Writes `input` (what the child does not read is dropped) and reads both outputs until the leader has exited
    // (seen, not reaped) and either both outputs are closed or leftover_grace_seconds have passed since; kills
    // the group at timeout_seconds or past output_cap. Closes child.in; leaves child.out and child.err open when
    // something still holds them. Polls with a pidfd of the leader, so its exit wakes it at once; at most 0.1 s
    // between looks at the clock and the sweeps.
    void until_exit(const std::string& input);

    // Reads what comes until both outputs are closed or `until` (seconds since the start) has passed.
    void drain(double until);

    bool timed_out() const { return timed_out_; }
    bool output_capped() const { return output_capped_; }
    bool lost() const { return lost_; }  // the leader was reaped by someone else

private:
    void read_from(int& fd);
    // Writes what it can of input; closes child.in once all of it is written or the child closed its end.
    void write_some(const std::string& input);
    // Notes the leader's exit, if it has; true once it has.
    bool see_exit();

    Child& child_;
    const ProcessOptions& options_;
    ProcessResult& result_;
    size_t written_ = 0;
    bool exited_ = false;
    bool timed_out_ = false;
    bool output_capped_ = false;
    bool lost_ = false;
    double grace_end_ = 0;
};

// Keeps the last `tail` bytes of what is appended, counting the rest in `dropped`, trimming in large steps so
// that a flood costs linear time; `sink` may hold up to 2 * tail + 64 KiB meanwhile.
void append_tail(std::string& sink, const char* data, size_t size, size_t tail, size_t& dropped);

}  // namespace runner

}  // namespace kit
