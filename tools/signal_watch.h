// The one way a tool of the kit is stopped by SIGINT, SIGTERM, SIGHUP or SIGQUIT: the signals are blocked in
// every thread and waited for by one; on the first, stopping() turns true and every run ends (kill_all_runs),
// then the tool says what was done so far and exits 128 + N. SIGTSTP (Ctrl-Z) stops every run's group and its
// clock, then the tool itself; SIGCONT (fg) resumes them all, and the stopped time never counts against a run.
#pragma once
#include <functional>

class SignalWatch {
public:
    // What a tool says and cleans up on a signal, after every run has ended; it ends the tool, usually by
    // stop(tool, ended_by_signal(sig), ...). Should it return, the tool exits 128 + sig all the same.
    using Farewell = std::function<void(int sig)>;

    // Blocks the signals in the calling thread and so in every thread started after it: construct in main
    // before any thread (the runner's too). A signal that comes before watch() waits for it.
    SignalWatch();

    // Starts the waiting thread. With a farewell, it ends the tool on the first signal. Without one, the tool's
    // own threads see stopping() and end it with ended_by_signal(signal()); a later signal ends every run again.
    void watch(Farewell farewell = {});

    // Whether a signal has asked the tool to stop, and which (0: none). Set before any run is ended.
    static bool stopping();
    static int signal();

    // cleanup runs on the watch's thread once every run has ended on the first signal, before the farewell (a
    // builder's work folders). At most four; call before the signal may come.
    static void on_stop(void (*cleanup)());

    // For a tool with a farewell: a run that ended as stopped, or while stopping, waits here for the farewell
    // to end the tool, so that nothing reports it as a result. Without one it returns: the caller sees stopping().
    static void hold_if_stopping(bool run_stopped);
};
