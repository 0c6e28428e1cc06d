// Replays every saved fuzz input of one program through that program's invariant check.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// check must return an empty string for an input that holds; any other text shows in the failure
// beside the file's path. EXPECT rather than ASSERT lets the remaining files run after a mismatch.
inline void replay_corpus(const std::string& dir, std::string (*check)(const uint8_t*, size_t)) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream f(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << f.rdbuf();
        std::string data = bytes.str();
        EXPECT_EQ(check(reinterpret_cast<const uint8_t*>(data.data()), data.size()), "") << entry.path();
        ++files;
    }
    // Without this, a folder that holds no regular file would pass with nothing checked.
    EXPECT_GT(files, 0) << "no saved inputs in " << dir;
}
