// The invariants one exitorder run must keep: exit status 0 or 1, one error line on 1 and none on 0, and for 0 on
// small cases whose items stand at distinct places on the segment, the answers of the simulation.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "exitorder_brute.h"
#include "exitorder.h"
#include "run_entry.h"

inline std::string exitorder_check(const uint8_t* data, size_t size) {
    EntryRun run = run_entry_on_bytes(in_stream, out_stream, err_stream, exitorder_run, data, size, true);
    if (run.status != 0 && run.status != 1) return "exit status " + std::to_string(run.status);
    if (std::string fault = error_stream_fault(run, "exitorder"); !fault.empty()) return fault;
    if (run.status != 0) return "";
    FILE* in = reopen_bytes(data, size);
    int count = 0;
    if (std::fscanf(in, "%d", &count) != 1) count = 0;
    size_t line_start = 0;
    for (int t = 1; t <= count; ++t) {
        int n = 0, length = 0, k = 0;
        if (std::fscanf(in, "%d%d%d", &n, &length, &k) != 3) break;
        std::vector<int32_t> positions(static_cast<size_t>(n)), labels(static_cast<size_t>(n));
        for (size_t i = 0; i < positions.size(); ++i)
            if (std::fscanf(in, "%d%d", &positions[i], &labels[i]) != 2) break;
        size_t line_end = run.out.find('\n', line_start);
        if (line_end == std::string::npos) {
            std::fclose(in);
            return "no answer for case " + std::to_string(t);
        }
        std::string got = run.out.substr(line_start, line_end - line_start);
        line_start = line_end + 1;
        std::vector<int32_t> sorted = positions;
        std::sort(sorted.begin(), sorted.end());
        bool simple = n <= 12 && length >= 0 && length <= 200 &&
                      std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() && sorted.front() >= 0 &&
                      sorted.back() <= length;
        if (!simple) continue;
        std::string want = std::to_string(exitorder_brute(length, k, positions, labels));
        if (got != want) {
            std::fclose(in);
            return "case " + std::to_string(t) + ": answered " + got + ", the simulation says " + want;
        }
    }
    std::fclose(in);
    if (line_start != run.out.size()) return "more output than cases";
    return "";
}
