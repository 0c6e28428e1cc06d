// What strength's tests share: a source of two numbers whose every mutant is killable, a scratch folder of
// sources and test folders, strength run with its builds cached in that folder, and its lines read back.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "scratch.h"

namespace strength_fixture {

namespace fs = std::filesystem;
using kit::ProcessOptions;
using kit::ProcessResult;

// Reads two numbers; every mutant of it is killable.
inline const char* const two_numbers = R"(#include <cstdio>

int main() {
    long long a, b;
    std::scanf("%lld %lld", &a, &b);
    std::printf("%d %lld\n", a < b, a * b);
}
)";

struct Fixture {
    ScratchDir scratch;
    fs::path source(const std::string& name, const std::string& text) {
        put(scratch.path / name, text);
        return scratch.path / name;
    }
    // A folder of tests NAME.in/NAME.ans from (name, input, answer) rows.
    fs::path folder(const std::string& name, const std::vector<std::vector<std::string>>& tests) {
        const fs::path dir = scratch.path / name;
        fs::create_directories(dir);
        for (const auto& t : tests) {
            put(dir / (t[0] + ".in"), t[1]);
            put(dir / (t[0] + ".ans"), t[2]);
        }
        return dir;
    }
#ifdef STRENGTH_BIN  // the suites' own define: a header compiled alone has none
    ProcessResult strength(std::vector<std::string> args) {
        ProcessOptions options;
        // The builds are cached apart from the user's, by the compiler whose bytes the expectations know.
        setenv("XDG_CACHE_HOME", (scratch.path / "cache").c_str(), 1);
        setenv("CXX", "g++", 1);
        options.args = std::move(args);
        options.timeout_seconds = 300;
        return run_process(STRENGTH_BIN, "", options);
    }
#endif
};

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The line of the mutant that changes `change` ("'<' -> '<='") at LINE:COLUMN, "" when there is none.
inline std::string line_with(const std::string& out, const std::string& place, const std::string& change) {
    for (const std::string& line : lines_of(out))
        if (line.find(place + " " + change + ":") != std::string::npos) return line;
    return "";
}

}  // namespace strength_fixture
