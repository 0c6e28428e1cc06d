// What package --check runs: the input validators on every input, the output validator, and each submission
// judged with the verdict its folder names, under the package's limits.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "package_files.h"

// Faults and warnings, each printed as it is found: "DIR/PATH: WHAT", "DIR/PATH: warning: WHAT".
struct Findings {
    std::string prefix;
    size_t faults = 0;
    size_t warnings = 0;
    void fault(const std::string& where, const std::string& what);
    void warn(const std::string& where, const std::string& what);
};

// What problem.yaml (and .timelimit) says of judging, with the format's defaults.
struct Rules {
    bool legacy = false;
    std::set<std::string> name_languages;
    std::optional<double> time_limit;  // none: derived from the accepted submissions
    double ac_factor = 2.0;            // 2025-09 ac_to_time_limit; legacy time_multiplier (set below)
    double tle_factor = 1.5;           // 2025-09 time_limit_to_tle; legacy time_safety_margin
    double resolution = 1.0;
    double memory_mib = 2048;
    double output_mib = 8;             // the format's typical default, as the judges have it
    double validation_seconds = 60;    // each run of a validator, input or output
    double validation_memory_mib = 2048;
    double validation_output_mib = 8;
    bool custom_output = false;        // legacy: validation custom
    std::vector<std::string> output_flags;  // legacy validator_flags
    Rules& for_legacy() {
        ac_factor = 5.0;
        tle_factor = 2.0;
        return *this;
    }
};

// The arguments a test folder's settings give the validators.
struct Settings {
    std::vector<std::string> input_args;
    std::vector<std::string> output_args;
};

struct TestCase {
    std::string path;  // data/.../NAME, without .in
    bool invalid = false;  // in data/invalid_input: the validators must refuse it
    Settings settings;
};

std::vector<std::string> split_words(const std::string& s);

void check_runs(const std::filesystem::path& root, const PackageFiles& files, const Rules& rules,
                const std::vector<TestCase>& cases, const std::filesystem::path& work, Findings& f);
