// The invariants one exitorder run must keep: exit status 0 when every announced case is read and 1 when one breaks
// off, one error line naming that case on 1 and none on 0, and one answer line per complete case before it, equal to
// the simulation's for small cases whose items stand at distinct places on the segment; an input the kit's
// validator accepts is read whole.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "exitorder_brute.h"
#include "exitorder.h"
#include "exitorder_validate.h"
#include "run_entry.h"

// Reads the input as exitorder does, case by case, and gives what the run must write.
inline ExpectedRun exitorder_expected(const uint8_t* data, size_t size) {
    ExpectedRun want;
    if (only_white_space(data, size)) return want;
    FILE* in = reopen_bytes(data, size);
    int count = 0;
    if (std::fscanf(in, "%d", &count) != 1) {
        want.all_read = false;
        want.count_failed = true;
    }
    for (int t = 1; t <= count && want.all_read; ++t) {
        int n = 0, length = 0, k = 0;
        want.all_read = std::fscanf(in, "%d%d%d", &n, &length, &k) == 3 && n >= 1 && n <= exitorder::MAX_ITEMS &&
                        k >= 1 && k <= n;
        if (!want.all_read) break;
        // No more items than the input can hold: a large N on a short input fails after a few reads.
        std::vector<int32_t> positions, labels;
        positions.reserve(std::min<size_t>(static_cast<size_t>(n), size / 4));
        labels.reserve(positions.capacity());
        for (int i = 0; i < n && want.all_read; ++i) {
            int32_t position = 0, label = 0;
            want.all_read = std::fscanf(in, "%d%d", &position, &label) == 2;
            positions.push_back(position);
            labels.push_back(label);
        }
        if (!want.all_read) break;
        std::vector<int32_t> sorted = positions;
        std::sort(sorted.begin(), sorted.end());
        bool simple = n <= 12 && length >= 0 && length <= 200 &&
                      std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() && sorted.front() >= 0 &&
                      sorted.back() <= length;
        want.cases.push_back(
            {1, simple ? std::to_string(exitorder::exitorder_brute(length, k, positions, labels)) + "\n" : ""});
    }
    std::fclose(in);
    return want;
}

inline std::string exitorder_check(const uint8_t* data, size_t size) {
    EntryRun run = run_entry_on_bytes(exitorder_run, data, size, true);
    if (run.status != 0 && run.status != 1) return "exit status " + std::to_string(run.status);
    // What the kit's validator accepts, the program reads whole: exit 0, one answer line per query.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!exitorder::exitorder_validate(text, "-") && run.status != 0)
        return "validate accepts the input, but the program exits " + std::to_string(run.status) + ": " + run.err;
    return run_fault(run, exitorder_expected(data, size), "exitorder");
}
