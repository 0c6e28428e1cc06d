// Files for the tests of the tools: a scratch folder that goes away with the test, and whole-file reads and
// writes.
#pragma once
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void put(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh folder under $TMPDIR, removed with all it holds when the test ends.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        path = kit::make_temp_file("solvers-test");
        std::filesystem::remove(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // What it holds, sorted.
    std::vector<std::filesystem::path> entries() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(path)) found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }
    // An executable script in this folder.
    std::string script(const std::string& name, const std::string& text) const {
        const std::filesystem::path p = path / name;
        std::ofstream(p) << text;
        chmod(p.c_str(), 0755);
        return p.string();
    }
};
