// The three programs linked into one process: each keeps its tables and stream handles to itself, and each
// run reads and writes the streams it is given, whichever program ran before it.
#include <gtest/gtest.h>

#include <string>

#include "e2e.h"
#include "exitorder.h"
#include "in_process.h"
#include "linestrike.h"
#include "sweeptour.h"

namespace {

struct Program {
    const char* name;
    Entry entry;
};

const Program PROGRAMS[] = {{"exitorder", exitorder_run}, {"linestrike", linestrike_run}, {"sweeptour", sweeptour_run}};

TEST(ProgramsTogether, EachRunsOnItsOwnStreamsInTurn) {
    for (int round = 0; round < 2; ++round) {
        for (const Program& p : PROGRAMS) {
            SCOPED_TRACE(std::string(p.name) + " round " + std::to_string(round));
            const std::string example = std::string(EXAMPLES_DIR) + "/" + p.name;
            EntryRun ok = run_in_process(p.entry, read_file(example + ".in"));
            EXPECT_EQ(ok.status, 0) << ok.err;
            EXPECT_EQ(ok.out, read_file(example + ".out"));
            EXPECT_EQ(ok.err, "");
            // A case count and nothing more: the error line goes to this run's stream, under this name.
            EntryRun cut = run_in_process(p.entry, "1\n");
            EXPECT_EQ(cut.status, 1);
            EXPECT_EQ(cut.out, "");
            EXPECT_EQ(cut.err.rfind(std::string(p.name) + ": error: case 1: ", 0), 0u) << cut.err;
        }
    }
}

}  // namespace
