// The invariants one sweeptour run must keep: exit status 0 when every announced case is read and 1 when one breaks
// off, one error line naming that case on 1 and none on 0, and one answer line per complete case before it, equal
// to the exhaustive search's for small cases with non-negative gaps that cannot overflow; an input the kit's
// validator accepts is read whole.
#pragma once
#include <string>
#include <vector>

#include "sweeptour_brute.h"
#include "run_entry.h"
#include "sweeptour.h"
#include "sweeptour_validate.h"

// Reads the input as sweeptour does, case by case, and gives what the run must write.
inline ExpectedRun sweeptour_expected(const uint8_t* data, size_t size) {
    ExpectedRun want;
    if (only_white_space(data, size)) return want;
    FILE* in = reopen_bytes(data, size);
    int count = 0;
    if (std::fscanf(in, "%d", &count) != 1) {
        want.all_read = false;
        want.count_failed = true;
    }
    for (int t = 1; t <= count && want.all_read; ++t) {
        int n = 0, s = 0;
        want.all_read = std::fscanf(in, "%d", &n) == 1 && n >= 1 && n <= sweeptour::MAX_POINTS &&
                        std::fscanf(in, "%d", &s) == 1 && s >= 1 && s <= n;
        if (!want.all_read) break;
        std::vector<int64_t> gaps;
        gaps.reserve(static_cast<size_t>(n - 1));
        bool simple = n <= 8;
        for (int g = 1; g < n && want.all_read; ++g) {
            long long v = 0;
            want.all_read = std::fscanf(in, "%lld", &v) == 1;
            gaps.push_back(v);
            if (v < 0 || v > 1000000000000000LL) simple = false;
        }
        if (!want.all_read) break;
        want.cases.push_back({1, simple ? std::to_string(sweeptour::sweeptour_brute(s, gaps)) + "\n" : ""});
    }
    std::fclose(in);
    return want;
}

inline std::string sweeptour_check(const uint8_t* data, size_t size) {
    EntryRun run = run_entry_on_bytes(sweeptour_run, data, size, true);
    if (run.status != 0 && run.status != 1) return "exit status " + std::to_string(run.status);
    // What the kit's validator accepts, the program reads whole: exit 0, one answer line per query.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!sweeptour::sweeptour_validate(text, "-") && run.status != 0)
        return "validate accepts the input, but the program exits " + std::to_string(run.status) + ": " + run.err;
    return run_fault(run, sweeptour_expected(data, size), "sweeptour");
}
