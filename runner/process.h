// Runs a built program as a child process on a given standard input.
#pragma once
#include <string>

struct ProcessResult {
    std::string out;
    std::string err;
    int status = -1;     // exit status, or -1 when it died on a signal
    int signal = 0;      // the signal that ended it, if any
    bool timed_out = false;
};

#include <vector>

struct ProcessOptions {
    std::vector<std::string> args;   // arguments after the program's name
    std::string stdout_path;         // when set, standard output goes there (e.g. /dev/full)
    unsigned long address_limit = 0;  // RLIMIT_AS in bytes, 0 for none
    double timeout_seconds = 60;
};

ProcessResult run_process(const std::string& exe, const std::string& input, const ProcessOptions& options = {});
