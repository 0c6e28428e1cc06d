// Checks that hold for every program on input it does not accept: truncated input, corrupted tokens,
// and a reader that goes away. Each runs the built binary as a process.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "process.h"

namespace fault_checks {

struct Token {
    size_t begin, end;
};

inline std::vector<Token> tokens_of(const std::string& s) {
    std::vector<Token> t;
    for (size_t i = 0; i < s.size();) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        size_t b = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i > b) t.push_back({b, i});
    }
    return t;
}

inline std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1) lines.push_back(s.substr(start, nl - start));
    if (start < s.size()) lines.push_back(s.substr(start) + "<no newline>");
    return lines;
}

// True when the first `compare` lines of got equal those of full, and got has no more lines than full.
inline bool leading_lines_match(const std::string& got, const std::string& full, size_t compare) {
    std::vector<std::string> a = lines_of(got), b = lines_of(full);
    if (a.size() > b.size()) return false;
    for (size_t i = 0; i < compare && i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

inline void expect_one_error_line(const std::string& program, const ProcessResult& r, const std::string& context) {
    EXPECT_EQ(r.err.rfind(program + ": error: ", 0), 0u) << context << "\nstderr: " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << context << "\nstderr: " << r.err;
}

// Runs the program on every prefix of input (which must be answered with exit 0 and hold no tokens past
// its last case). A prefix cut inside a token gives that token another value, so only the last answer
// may then differ; a prefix missing a whole token, or ending in a lone sign, must fail.
inline void check_every_prefix(const std::string& bin, const std::string& program, const std::string& input) {
    ProcessResult full = run_process(bin, input);
    ASSERT_EQ(full.status, 0) << full.err;
    std::vector<Token> tokens = tokens_of(input);
    for (size_t cut = 0; cut <= input.size(); ++cut) {
        std::string prefix = input.substr(0, cut);
        ProcessOptions options;
        options.timeout_seconds = 10;
        ProcessResult r = run_process(bin, prefix, options);
        std::string context = program + " on the first " + std::to_string(cut) + " bytes of:\n" + input;
        ASSERT_FALSE(r.timed_out) << context;
        ASSERT_EQ(r.signal, 0) << context;
        bool any_token = !tokens.empty() && tokens.front().begin < cut;
        bool missing = false;
        const Token* partial = nullptr;
        for (const Token& t : tokens) {
            if (t.begin >= cut) missing = true;
            else if (t.end > cut) partial = &t;
        }
        std::string cut_token = partial ? input.substr(partial->begin, cut - partial->begin) : "";
        bool lone_sign = cut_token == "-" || cut_token == "+";
        size_t lines_out = lines_of(r.out).size();
        size_t must_match = partial ? (lines_out == 0 ? 0 : lines_out - 1) : lines_out;
        if (!any_token) {
            EXPECT_EQ(r.status, 0) << context;
            EXPECT_EQ(r.out, "") << context;
            EXPECT_EQ(r.err, "") << context;
        } else if (missing || lone_sign) {
            EXPECT_EQ(r.status, 1) << context;
            expect_one_error_line(program, r, context);
            EXPECT_TRUE(leading_lines_match(r.out, full.out, must_match)) << context << "\nout:\n" << r.out;
        } else {
            EXPECT_EQ(r.status, 0) << context << "\n" << r.err;
            EXPECT_EQ(r.err, "") << context;
            EXPECT_TRUE(leading_lines_match(r.out, full.out, must_match)) << context << "\nout:\n" << r.out;
            EXPECT_EQ(lines_out, lines_of(full.out).size()) << context;
        }
        if (::testing::Test::HasFailure()) return;
    }
}

// Replaces one token at a time by something that is not a decimal integer: the run fails with one
// error line, after exactly the answers that the input cut just before that token gives.
inline int check_corruptions(const std::string& bin, const std::string& program, const std::string& input,
                             uint64_t seed, int tries) {
    static const char* junk[] = {"x", "-", "+", ".", "?", "abc", "--", "#", "x0"};
    std::vector<Token> tokens = tokens_of(input);
    std::mt19937_64 rng(seed);
    int runs = 0;
    for (int i = 0; i < tries; ++i) {
        const Token& t = tokens[std::uniform_int_distribution<size_t>(0, tokens.size() - 1)(rng)];
        std::string bad = junk[std::uniform_int_distribution<size_t>(0, 8)(rng)];
        std::string corrupted = input.substr(0, t.begin) + bad + input.substr(t.end);
        ProcessResult before = run_process(bin, input.substr(0, t.begin));
        ProcessResult r = run_process(bin, corrupted);
        std::string context = program + ", seed " + std::to_string(seed) + ", token at byte " + std::to_string(t.begin) +
                              " replaced by '" + bad + "' in:\n" + corrupted;
        EXPECT_EQ(r.status, 1) << context;
        expect_one_error_line(program, r, context);
        EXPECT_EQ(r.out, before.out) << context;
        ++runs;
        if (::testing::Test::HasFailure()) break;
    }
    return runs;
}

// A reader that closes after one byte must end the program promptly (by SIGPIPE, as for any filter).
inline void check_closed_reader(const std::string& bin, const std::string& big_input) {
    std::string path = ::testing::TempDir() + "/closed-reader-" + std::to_string(getpid()) + ".in";
    std::ofstream(path, std::ios::binary) << big_input;
    ProcessOptions options;
    options.args = {"-c", "\"$0\" < \"$1\" | head -c 1 > /dev/null; echo \"${PIPESTATUS[0]}\" >&2", bin, path};
    options.timeout_seconds = 60;
    ProcessResult r = run_process("/bin/bash", "", options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "141\n") << "the program's status, 128 + SIGPIPE expected";
    std::remove(path.c_str());
}

}  // namespace fault_checks
