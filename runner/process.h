// Runs a program as a child process on a given standard input, for the tests and the checking kit.
// The child gets its own process group, every signal at its default disposition whatever this process
// ignores, and optionally an address-space limit; it is started from a small process made from one forked when
// this one was loaded (so its peak memory is its own, see spawner.h) and is killed should this process die first.
// What it starts ends with its run: its group is killed when the run ends, and a tool that calls become_subreaper()
// also ends every process that escapes the group. Safe to call from many threads at once; starts on several
// threads go on at once.
#pragma once
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace kit {

// Takes a run's standard output as it is read, in place of ProcessResult::out, so that none of it need be kept.
// Called on the thread of run_process, in order, with at most output_cap bytes in all.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual void take(const char* data, size_t size) = 0;
};

struct ProcessOptions {
    std::vector<std::string> args;     // arguments after the program's name
    std::string stdin_path;            // when set, standard input is this file and the input text is not used
    std::string stdout_path;           // when set, standard output goes to this file (e.g. /dev/full)
    unsigned long address_limit = 0;   // RLIMIT_AS in bytes, 0 for none
    double timeout_seconds = 60;       // wall time, then the group is killed
    size_t output_cap = 0;             // bytes of standard output kept; past it the group is killed; 0: no cap
    size_t err_tail = 64 << 10;        // the last bytes of standard error kept; all of it is read all the same
    double leftover_grace_seconds = 0.3;  // after the main process exits, how long what it left may hold the output
    bool ignore_sigpipe = false;       // start the child with SIGPIPE ignored instead of at its default
    OutputSink* out_sink = nullptr;    // when set, standard output goes there and ProcessResult::out stays empty
};

// How a run ended. When several apply, the first in this order: not_started, stopped, timed_out,
// output_capped, then how the process itself ended.
enum class RunEnd {
    not_started,    // start_error says why
    stopped,        // killed by kill_all_runs (or it ended while every run was being stopped)
    timed_out,      // killed at timeout_seconds
    output_capped,  // killed for writing more than output_cap bytes
    signaled,       // ended by `signal`, not one we sent for the reasons above
    exited,         // exited with `status`; -1 when it was reaped elsewhere (a wait for any child in this
                    // process; the runner needs none), which tells nothing
};

// "not started", "stopped", "timed out", "output capped", "signaled", "exited": for messages and tests.
const char* run_end_name(RunEnd end);
std::ostream& operator<<(std::ostream& os, RunEnd end);

struct ProcessResult {
    RunEnd end = RunEnd::not_started;
    int status = -1;             // its exit status if it exited (whatever `end` says), else -1
    int signal = 0;              // the signal that ended it, if one did (SIGKILL when we killed it)
    bool ended_leftovers = false;  // it exited or was signaled, and processes it left were still running and were
                                   // killed (holding the output past the grace, or, under become_subreaper, any
                                   // left in its group or holding its pipes, and, while it was the only run, any
                                   // at all); the output read until then is kept
    std::string start_error;     // why it did not start (strerror of exec's errno)
    std::string out;
    size_t out_bytes = 0;        // bytes of standard output read (past output_cap, none)
    std::string err;             // the last err_tail bytes of standard error
    size_t err_dropped = 0;      // bytes of standard error before the kept tail
    double wall_seconds = 0;
    double cpu_seconds = 0;      // user + system time of the child and the descendants it waited for
    long peak_rss_kib = 0;       // peak resident memory of the child, or of a descendant it waited for if larger
};

// exe is looked up on PATH when it holds no '/'; the kernel must be able to run it (a script needs its #! line;
// nothing falls back to /bin/sh), with or without an address limit. Input that the child does not read is dropped.
// When the main process exits, whatever it left gets leftover_grace_seconds to close the output, then is killed.
// SIGCHLD, if this process ignores it, is set back to its default: the kernel would reap our children otherwise.
// Needs timeout_seconds and leftover_grace_seconds not negative. Costs the run's own time, a pidfd and a poll per
// burst of output; a run that left processes behind costs up to about a second more (see leftovers.h).
ProcessResult run_process(const std::string& exe, const std::string& input, const ProcessOptions& options = {});

// Empty when the command can be started, else why not, from a real start on empty input (at most about a
// second): the kernel alone knows what it can run. A tool calls it before its first test.
std::string start_check(const std::vector<std::string>& command);

// Makes this process the reaper of every orphan among its descendants (PR_SET_CHILD_SUBREAPER), so that a
// process of a solution that left its group or session still ends with its run. From then on every orphan handed
// to us is killed and reaped: a tool that calls it (once, in main, before any run) must start every child through
// run_process. False when the kernel refuses.
bool become_subreaper();

// Kills every running solution (each group, each leader, what holds their output, and under become_subreaper
// every orphan) and refuses to start new ones: later runs come back not_started. Returns once every leader
// is dead and no orphan is left (at most about two seconds), so the tool may exit then; runs in progress return
// soon after, ended stopped. It takes the runner's locks, so it is not for a signal handler: block SIGINT,
// SIGTERM, SIGHUP and SIGQUIT in main before starting threads, and call it from a thread that waits for them
// with sigwait.
void kill_all_runs();

// Job control, for the signal watcher's thread on SIGTSTP: stops every running solution's group and the clocks of
// every run, then this process (SIGSTOP); once it is continued (SIGCONT), lets them go on, and returns. No run
// starts meanwhile, and the time between never counts against a run (its time-out, its wall time). Takes the
// runner's locks, waiting for any start under way to be registered.
void stop_with_all_runs();

// "SIGSEGV" and so on, or "signal N" for one without a name here.
std::string signal_name(int signal);

// A unique path under $TMPDIR (or /tmp) whose file exists, empty, until the caller removes it.
std::string make_temp_file(const std::string& stem);

}  // namespace kit
