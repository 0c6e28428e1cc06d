// stress's command line: the settings of a run, every number in range, every path and the command checked
// before the first test; and the line that runs one test again exactly as it ran.
#pragma once
#include <cstdint>
#include <string>

#include "stress.h"

namespace stress {

// The settings, or the tool ends: 0 for --help, 2 for a command line it cannot use (one line saying why).
// Starts the solution on empty input to check that it can start (and start under --memory).
Settings parse_settings(int argc, char** argv);

// "stress PROGRAM --seed S --test T ... -- COMMAND": every option that changes what test T is or how it is
// judged, as it was given.
std::string replay_line(const Settings& s, int64_t test);

}  // namespace stress
