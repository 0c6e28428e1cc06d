// The invariants one linestrike run must keep: exit status 0 when every announced case is read and 1 when one breaks
// off, one error line naming that case on 1 and none on 0, and one answer line per query line of every complete
// case before it, equal to direct geometry's for cases small enough for it; an input the kit's validator accepts
// is read whole.
#pragma once
#include <algorithm>
#include <string>

#include "linestrike_brute.h"
#include "linestrike.h"
#include "linestrike_validate.h"
#include "run_entry.h"

// Reads the input as linestrike does, case by case, and gives what the run must write.
inline ExpectedRun linestrike_expected(const uint8_t* data, size_t size) {
    ExpectedRun want;
    if (only_white_space(data, size)) return want;
    FILE* in = reopen_bytes(data, size);
    int count = 0;
    if (std::fscanf(in, "%d", &count) != 1) {
        want.all_read = false;
        want.count_failed = true;
    }
    for (int t = 1; t <= count && want.all_read; ++t) {
        int n = 0, m = 0;
        want.all_read = std::fscanf(in, "%*d%d%d", &n, &m) == 2 && n >= 0 && n <= linestrike::MAX_RECTS && m >= 0 &&
                        m <= linestrike::MAX_SHOTS;
        if (!want.all_read) break;
        // No more entries than the input can hold: large counts on a short input fail after a few reads.
        linestrike::LinestrikeCase c;
        c.rects.reserve(std::min<size_t>(static_cast<size_t>(n), size / 10));
        c.lines.reserve(std::min<size_t>(static_cast<size_t>(m), size / 4));
        for (int k = 0; k < n && want.all_read; ++k) {
            linestrike::LinestrikeRect r;
            want.all_read = std::fscanf(in, "%d%d%d%d%d", &r.x1, &r.y1, &r.x2, &r.y2, &r.weight) == 5;
            c.rects.push_back(r);
        }
        for (int j = 0; j < m && want.all_read; ++j) {
            linestrike::LinestrikeLine l;
            want.all_read = std::fscanf(in, "%d%d", &l.coord, &l.axis) == 2;
            c.lines.push_back(l);
        }
        if (!want.all_read) break;
        bool small = static_cast<long>(n) * m <= 40000;
        want.cases.push_back({static_cast<size_t>(m), small ? linestrike::linestrike_brute(c) : ""});
    }
    std::fclose(in);
    return want;
}

inline std::string linestrike_check(const uint8_t* data, size_t size) {
    EntryRun run = run_entry_on_bytes(linestrike_run, data, size, true);
    if (run.status != 0 && run.status != 1) return "exit status " + std::to_string(run.status);
    // What the kit's validator accepts, the program reads whole: exit 0, one answer line per query.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!linestrike::linestrike_validate(text, "-") && run.status != 0)
        return "validate accepts the input, but the program exits " + std::to_string(run.status) + ": " + run.err;
    return run_fault(run, linestrike_expected(data, size), "linestrike");
}
