// How every tool of the kit ends, so that a script that knows one knows them all.
#pragma once

enum class ExitStatus : int {
    ok = 0,             // all well: valid, every test passed
    finding = 1,        // invalid input, a failing test, work that could not be done
    usage = 2,          // an unknown program, an option out of range, a file or command that cannot be used
    fault_of_ours = 3,  // an input of ours our validator refuses, our program failing on a valid input
};

// Ended by signal sig, after every run the tool started has ended: 128 + sig, as a shell reports it.
constexpr ExitStatus ended_by_signal(int sig) {
    return static_cast<ExitStatus>(128 + sig);
}

constexpr int exit_code(ExitStatus status) {
    return static_cast<int>(status);
}
