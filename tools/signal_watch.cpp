/*
 * Handles signals as ordinary code on a detached thread that takes them with sigwait, free of a
 * signal handler's limits. The constructor's mask must come first, since new threads inherit it;
 * watch() then starts the loop. Other threads learn the outcome through file-wide atomics, so the
 * static methods need no object.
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
std::atomic<void (*)()> cleanups[4] = {};
std::atomic<bool> has_farewell{false};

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
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void SignalWatch::watch(Farewell farewell) {
    if (farewell) has_farewell = true;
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
            // Keeps the first signal only: SIGINT followed by SIGTERM leaves caught at SIGINT.
            caught.compare_exchange_strong(none, sig);
            kill_all_runs();
            // The exchange empties each slot as it reads it, so a second signal runs no cleanup
            // twice.
            for (auto& c : cleanups)
                if (void (*cleanup)() = c.exchange(nullptr)) cleanup();
            if (!farewell) continue;
            farewell(sig);
            // Skips static destructors and atexit handlers, which could destroy state that other
            // threads still use.
            std::_Exit(128 + sig);
        }
    }).detach();
}

void SignalWatch::on_stop(void (*cleanup)()) {
    for (auto& c : cleanups) {
        void (*none)() = nullptr;
        if (c.compare_exchange_strong(none, cleanup)) return;
    }
}

bool SignalWatch::stopping() {
    return caught.load() != 0;
}

int SignalWatch::signal() {
    return caught.load();
}

void SignalWatch::hold_if_stopping(bool run_stopped) {
    // Without a farewell the tool's own threads end it: holding one would hang the tool.
    if (has_farewell && (run_stopped || stopping()))
        for (;;) pause();
}
