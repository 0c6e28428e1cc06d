// The report of a failure: its lines on standard output (the verdict, the shrinking, the replay line) and a
// folder under --out with the inputs, the answers, what the solution wrote, the trace of the case that differs,
// a report page and verdict.txt. A folder is written whole under a temporary name and renamed to a free name,
// so an earlier failure is never overwritten and no file of it ends up beside new ones.
#pragma once
#include "stress.h"

namespace stress {

// Reports found (run again to confirm it unless its repeats are counted, then shrunk unless --no-shrink, a
// signal came or it is flaky) and saves its folder; returns the exit status of a run that failed (1). Saving
// that fails is said on standard error and does not change the status. below names the smallest size class
// that fails, when the classes below it all passed, and a time-out's page the largest input of its kind that
// passed.
ExitStatus report_failure(const Settings& s, const Outcome& found, const BelowFailure& below = {});

}  // namespace stress
