// The invariants one linestrike run must keep: exit status 0 or 1, one error line on 1 and none on 0, and for 0 on
// small cases, the answers of direct geometry.
#pragma once
#include <string>

#include "linestrike_brute.h"
#include "linestrike.h"
#include "run_entry.h"

inline std::string linestrike_check(const uint8_t* data, size_t size) {
    EntryRun run = run_entry_on_bytes(in_stream, out_stream, err_stream, linestrike_run, data, size, true);
    if (run.status != 0 && run.status != 1) return "exit status " + std::to_string(run.status);
    if (std::string fault = error_stream_fault(run, "linestrike"); !fault.empty()) return fault;
    if (run.status != 0) return "";
    FILE* in = reopen_bytes(data, size);
    int count = 0;
    if (std::fscanf(in, "%d", &count) != 1) count = 0;
    std::string want;
    bool checked = true;
    for (int t = 1; t <= count && checked; ++t) {
        int n = 0, m = 0;
        if (std::fscanf(in, "%*d%d%d", &n, &m) != 2) break;
        LinestrikeCase c;
        c.rects.resize(static_cast<size_t>(n));
        c.shots.resize(static_cast<size_t>(m));
        for (auto& r : c.rects) std::fscanf(in, "%d%d%d%d%d", &r[0], &r[1], &r[2], &r[3], &r[4]);
        for (auto& l : c.shots) std::fscanf(in, "%d%d", &l[0], &l[1]);
        // Past a case too large for the model, stop comparing: lines are not matched to cases any more.
        if (static_cast<long>(n) * m > 40000) checked = false;
        else want += linestrike_brute(c);
    }
    std::fclose(in);
    if (checked && run.out != want) return "answers differ from direct geometry";
    return "";
}
