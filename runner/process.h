// Runs a program as a child process on a given standard input, for the tests and the checking kit.
// The child gets its own process group (a time-out or an output cap kills the whole group), every signal
// at its default disposition whatever this process ignores, and optionally an address-space limit.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct ProcessOptions {
    std::vector<std::string> args;     // arguments after the program's name
    std::string stdout_path;           // when set, standard output goes to this file (e.g. /dev/full)
    unsigned long address_limit = 0;   // RLIMIT_AS in bytes, 0 for none
    double timeout_seconds = 60;       // wall time, then the group is killed
    size_t output_cap = 0;             // bytes of standard output kept; past it the group is killed; 0: no cap
    bool ignore_sigpipe = false;       // start the child with SIGPIPE ignored instead of at its default
};

struct ProcessResult {
    std::string out;
    std::string err;
    int status = -1;             // exit status, or -1 when it died on a signal or never started
    int signal = 0;              // the signal that ended it, if any
    bool timed_out = false;
    bool output_capped = false;  // killed for writing more than output_cap bytes
    bool started = false;
    std::string start_error;     // why it did not start (strerror of exec's errno)
    double wall_seconds = 0;
    double cpu_seconds = 0;      // user + system time of the child and the descendants it waited for
};

// exe is looked up on PATH when it holds no '/'. Input that the child does not read is dropped.
ProcessResult run_process(const std::string& exe, const std::string& input, const ProcessOptions& options = {});

// "SIGSEGV" and so on, or "signal N" for one without a name here.
std::string signal_name(int signal);

// A unique path under $TMPDIR (or /tmp) whose file exists, empty, until the caller removes it.
std::string make_temp_file(const std::string& stem);
