/*
 * Runs one child from start to reap on the calling thread and turns what was seen into a
 * ProcessResult. The child and its pump carry the run's state: the pump moves input and output
 * until the leader exits, then what it left is killed, and only then is the leader reaped, since
 * its number must stay ours while its group is signalled. The wait status, the pump's flags and
 * the registry's stopped mark together decide the single RunEnd. The other functions name ends and
 * signals, make temporary files, or try a command through the same run.
 */
#include "process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cassert>
#include <cstdlib>
#include <ostream>

#include "leaders.h"
#include "leftovers.h"
#include "pump.h"
#include "start.h"

namespace kit {

namespace {

// One answer where several apply: ours first, as process.h orders them.
RunEnd how_it_ended(bool stopped, const runner::Pump& pump, const ProcessResult& result) {
    if (stopped) return RunEnd::stopped;
    if (pump.timed_out()) return RunEnd::timed_out;
    if (pump.output_capped()) return RunEnd::output_capped;
    // A leader reaped elsewhere leaves `signal` at 0, so it counts as exited, with status still
    // -1.
    return result.signal != 0 ? RunEnd::signaled : RunEnd::exited;
}

}  // namespace

const char* run_end_name(RunEnd end) {
    switch (end) {
    case RunEnd::not_started: return "not started";
    case RunEnd::stopped: return "stopped";
    case RunEnd::timed_out: return "timed out";
    case RunEnd::output_capped: return "output capped";
    case RunEnd::signaled: return "signaled";
    case RunEnd::exited: return "exited";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& os, RunEnd end) {
    return os << run_end_name(end);
}

std::string signal_name(int signal) {
    static const struct {
        int number;
        const char* name;
    } names[] = {{SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
                 {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
                 {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
                 {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGXCPU, "SIGXCPU"},
                 {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"}};
    for (const auto& n : names)
        if (n.number == signal) return n.name;
    return "signal " + std::to_string(signal);
}

std::string make_temp_file(const std::string& stem) {
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkstemp writes the unique name over the X's in place, so
    // `path` must be a buffer of our own.
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) return "";
    close(fd);
    return path;
}

std::string start_check(const std::vector<std::string>& command) {
    if (command.empty()) return "no command";
    ProcessOptions options;
    options.args.assign(command.begin() + 1, command.end());
    options.timeout_seconds = 1;
    options.output_cap = 1 << 16;
    const ProcessResult r = run_process(command.front(), "", options);
    // Any end but not_started proves the command can start, even a time-out after the one second
    // or a failing status.
    return r.end != RunEnd::not_started ? "" : r.start_error;
}

ProcessResult run_process(const std::string& exe, const std::string& input, const ProcessOptions& options) {
    assert(options.timeout_seconds >= 0 && options.leftover_grace_seconds >= 0);
    runner::set_signals_here();
    ProcessResult result;
    runner::Child child;
    // `end` is still not_started here, its default, and there is no child to reap.
    if (!runner::start_child(exe, options, input, child, result.start_error)) return result;
    runner::Pump pump(child, options, result);
    pump.until_exit(input);
    const bool left_something = runner::end_what_is_left(child, pump);
    const runner::Reaped reaped = runner::reap_leader(child.pid, pump.lost());
    if (!reaped.reaped) {
        // Its status went to whoever reaped it.
    } else if (WIFEXITED(reaped.wstatus)) {
        result.status = WEXITSTATUS(reaped.wstatus);
    } else if (WIFSIGNALED(reaped.wstatus)) {
        result.signal = WTERMSIG(reaped.wstatus);
    }
    // Needs `signal` filled in above.
    result.end = how_it_ended(reaped.stopped, pump, result);
    // When we ended the main process ourselves, what it left was ended with it, not after it.
    result.ended_leftovers = left_something && (result.end == RunEnd::exited || result.end == RunEnd::signaled);
    if (result.err.size() > options.err_tail) {
        // Counted before the erase changes the size: with a tail of 65536, 70000 bytes held add
        // 4464 and lose their first 4464.
        result.err_dropped += result.err.size() - options.err_tail;
        result.err.erase(0, result.err.size() - options.err_tail);
    }
    result.wall_seconds = child.elapsed();
    const rusage& usage = reaped.usage;
    // User 1 s 700000 us and system 0 s 600000 us give 1 + 1.3 = 2.3. Without a reap the usage is
    // all zero, and so are both figures.
    result.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Linux gives ru_maxrss in KiB already.
    result.peak_rss_kib = usage.ru_maxrss;
    return result;
}

}  // namespace kit
