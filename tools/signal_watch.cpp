/*
 * A detached thread takes the blocked signals with sigwait and records the first stopping one in
 * an atomic, which other threads read to learn that the tool is ending.
 */
#include "signal_watch.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "process.h"

using namespace kit;

namespace {

std::atomic<int> caught{0};

// The signals that stop the tool, and SIGTSTP, which pauses it with its runs.
sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&set, sig);
    return set;
}

}  // namespace

SignalWatch::SignalWatch() {
    const sigset_t set = stop_signals();
    // New threads inherit this mask; a thread left without it could take a signal by its default
    // action before sigwait does.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void SignalWatch::watch(Farewell farewell) {
    std::thread([farewell = std::move(farewell)] {
        const sigset_t set = stop_signals();
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0) continue;
            if (sig == SIGTSTP) {
                stop_with_all_runs();
                continue;
            }
            int none = 0;
            // Only the first signal is kept: SIGINT then SIGTERM leaves SIGINT here, though the
            // farewell gets the current one.
            caught.compare_exchange_strong(none, sig);
            kill_all_runs();
            if (!farewell) continue;
            farewell(sig);
            std::_Exit(128 + sig);
        }
    }).detach();
}

bool SignalWatch::stopping() {
    return caught.load() != 0;
}

int SignalWatch::signal() {
    return caught.load();
}

void SignalWatch::hold_if_stopping(bool run_stopped) {
    // pause returns after a handled signal, hence the loop.
    if (run_stopped || stopping())
        for (;;) pause();
}
