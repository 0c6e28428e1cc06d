// Headless Chromium for the tests of the pages: the document as the browser builds it, and screenshots. Empty exe
// when it is not installed (the tests that need it skip).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "scratch.h"

inline std::string chromium_path() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        for (const char* name : {"chromium", "chromium-browser"}) {
            const std::filesystem::path candidate = std::filesystem::path(dir) / name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        }
    return "";
}

struct Browser {
    std::string exe = chromium_path();
    ScratchDir profile;  // the browser's own folder, fresh each time

    kit::ProcessResult run(const std::vector<std::string>& extra, const std::string& url) const {
        kit::ProcessOptions options;
        options.args = {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                        "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile.path.string()};
        if (geteuid() == 0) options.args.push_back("--no-sandbox");
        options.args.insert(options.args.end(), extra.begin(), extra.end());
        options.args.push_back(url);
        options.timeout_seconds = 90;
        options.output_cap = 64 << 20;
        return kit::run_process(exe, "", options);
    }
    // The document after its script has run, as the browser serializes it.
    std::string dom(const std::string& url) const {
        kit::ProcessResult r = run({"--dump-dom"}, url);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
};
