// The end of one run after its leader exited (or was killed): what it left is found and killed, and what is
// left of its output is read. Internal to the runner.
#pragma once
#include "pump.h"
#include "start.h"

namespace kit {

namespace runner {

// Kills the group of child and everything its run left (orphans of ours under become_subreaper, processes
// anywhere that hold its output), reads what they wrote until then and closes child.out and child.err. Whether
// processes it left were still running: holding the output past the grace, or, under become_subreaper, still
// running 0.05 s after the leader's exit (or found by the sweep). Needs the leader seen exited or killed, and
// not reaped. Costs nothing more than one read of our children's list for a run that left nothing; else up to
// 0.05 s for the moment given to what is on its way out, two seconds of sweeps at most, and 0.05 s plus three
// rounds of 0.2 s for output that stays open.
bool end_what_is_left(Child& child, Pump& pump);

}  // namespace runner

}  // namespace kit
