// Checking a problem package against the format (see docs/package.md for what is checked): one line per fault
// and per warning on standard output, then "package: N faults, M warnings".
#pragma once
#include <string>

// path: the package's folder, or a zip of it. Returns 0 without faults, 1 with, 2 when path cannot be read.
int check_package(const std::string& path);
