/*
 * Turns a folder into a sorted list of tests, pairing each regular .in file with the .ans beside
 * it. tests_in gathers entries in whatever order the directory yields them, then sorts with
 * natural_less, so the result does not depend on the file system.
 */
#include "test_folder.h"

#include <algorithm>

#include "tool_support.h"

namespace fs = std::filesystem;

namespace kit {

bool natural_less(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            size_t ei = i;
            size_t ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            // Leading zeros are skipped but the last digit stays, so "000" still compares as "0".
            // More remaining digits then means a larger value, with no conversion that could
            // overflow: "007" leaves one digit and precedes "10".
            size_t zi = i;
            size_t zj = j;
            while (zi + 1 < ei && a[zi] == '0') ++zi;
            while (zj + 1 < ej && b[zj] == '0') ++zj;
            if (ei - zi != ej - zj) return ei - zi < ej - zj;
            const int c = a.compare(zi, ei - zi, b, zj, ej - zj);
            if (c != 0) return c < 0;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    if (i < a.size() || j < b.size()) return j < b.size();
    // Reached when only leading zeros can differ: "01" goes before "1", and only identical names
    // tie.
    return a < b;
}

std::vector<Test> tests_in(const char* tool, const std::string& dir) {
    std::error_code ec;
    const fs::file_status st = fs::status(dir, ec);
    if (!fs::exists(st)) stop(tool, ExitStatus::usage, "no such folder " + dir);
    if (!fs::is_directory(st)) stop(tool, ExitStatus::usage, dir + " is not a folder");
    std::vector<Test> tests;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // Kept apart from ec, so one entry that cannot be examined is skipped without ending the
        // scan.
        std::error_code kind;
        if (file.size() <= 3 || !file.ends_with(".in") || !it->is_regular_file(kind)) continue;
        Test t{file.substr(0, file.size() - 3), it->path(), {}};
        fs::path answer = it->path();
        answer.replace_extension(".ans");
        if (fs::is_regular_file(answer, kind)) t.answer = answer;
        tests.push_back(std::move(t));
    }
    if (ec) stop(tool, ExitStatus::usage, "cannot read " + dir + ": " + ec.message());
    if (tests.empty()) stop(tool, ExitStatus::usage, "no NAME.in in " + dir);
    std::sort(tests.begin(), tests.end(), [](const Test& a, const Test& b) { return natural_less(a.name, b.name); });
    return tests;
}

}  // namespace kit
