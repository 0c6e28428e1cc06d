// The invariants one sweeptour run must keep: exit status 0 or 1, one error line on 1 and none on 0, and for 0 on
// small cases with non-negative gaps that cannot overflow, the answers of the exhaustive search.
#pragma once
#include <string>
#include <vector>

#include "sweeptour_brute.h"
#include "run_entry.h"
#include "sweeptour.h"

inline std::string sweeptour_check(const uint8_t* data, size_t size) {
    EntryRun run = run_entry_on_bytes(in_stream, out_stream, err_stream, sweeptour_run, data, size, true);
    if (run.status != 0 && run.status != 1) return "exit status " + std::to_string(run.status);
    if (std::string fault = error_stream_fault(run, "sweeptour"); !fault.empty()) return fault;
    if (run.status != 0) return "";
    FILE* in = reopen_bytes(data, size);
    int count = 0;
    if (std::fscanf(in, "%d", &count) != 1) count = 0;
    size_t line_start = 0;
    for (int t = 1; t <= count; ++t) {
        int n = 0, s = 0;
        if (std::fscanf(in, "%d%d", &n, &s) != 2) break;
        std::vector<int64_t> gaps(static_cast<size_t>(n - 1));
        bool simple = n <= 8;
        for (int64_t& g : gaps) {
            long long v = 0;
            if (std::fscanf(in, "%lld", &v) != 1) break;
            g = v;
            if (v < 0 || v > 1000000000000000LL) simple = false;
        }
        size_t line_end = run.out.find('\n', line_start);
        if (line_end == std::string::npos) {
            std::fclose(in);
            return "no answer for case " + std::to_string(t);
        }
        std::string got = run.out.substr(line_start, line_end - line_start);
        line_start = line_end + 1;
        if (!simple) continue;
        std::string want = std::to_string(sweeptour_brute(s, gaps));
        if (got != want) {
            std::fclose(in);
            return "case " + std::to_string(t) + ": answered " + got + ", the search says " + want;
        }
    }
    std::fclose(in);
    if (line_start != run.out.size()) return "more output than cases";
    return "";
}
