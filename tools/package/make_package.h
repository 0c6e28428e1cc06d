// Writing a judge's package of one of our problems (see package.cpp for what it holds).
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "problem.h"

struct PackageRequest {
    const Problem* problem = nullptr;
    std::filesystem::path out;   // absolute
    std::string shown_out;       // as the user gave it
    bool legacy = false;         // the legacy format, else 2025-09
    std::string tests;           // a folder of NAME.in to package instead of testset's set; empty: testset's
    std::optional<double> time_limit;  // seconds, instead of the measured one
    bool force = false;
    std::string zip;             // also a zip of the package here; empty: none
};

// Writes the package, or stops with the tool's status: 2 for what the user gave (a refused folder, an invalid
// --tests input), 3 for a fault of ours. Returns 0.
int make_package(const PackageRequest& request);
