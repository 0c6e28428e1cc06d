// Checks that hold for every program on input it does not accept: truncated input, corrupted tokens,
// and a reader that goes away. Each runs the built binary as a process and knows the exact output due.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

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

// One case of an input: where its last token lies and the answer lines it must produce.
struct CaseSpan {
    size_t last_begin;  // first byte of the case's last token
    size_t end;         // one past the last byte of that token
    std::string answers;
};

// An input whose cases are known one by one, so that every cut and every corruption has one exact output.
struct Layout {
    std::string input;  // the case count and its line break, then add_case appends the cases
    std::vector<CaseSpan> cases;
    // The answers of case i when its last token reads as `value`: a cut inside that token shortens it,
    // and the case is then complete with that value.
    std::function<std::string(size_t i, int64_t value)> answers_with_last;
};

inline void add_case(Layout& layout, const std::string& text, const std::string& answers) {
    layout.input += text;
    size_t last = layout.input.find_last_not_of(" \t\n");
    size_t before = layout.input.find_last_of(" \t\n", last);
    layout.cases.push_back({before == std::string::npos ? 0 : before + 1, last + 1, answers});
}

// What a run on the first `cut` bytes must give.
struct CutOutcome {
    int status;
    std::string out;
    int failed_case;  // the case the error line names when status is 1
};

inline CutOutcome outcome_of_cut(const Layout& layout, size_t cut) {
    const std::string& in = layout.input;
    size_t first_token = in.find_first_not_of(" \t\n");
    if (first_token == std::string::npos || first_token >= cut) return {0, "", 0};
    CutOutcome o{1, "", 0};
    size_t done = 0;
    while (done < layout.cases.size() && layout.cases[done].end <= cut) o.out += layout.cases[done++].answers;
    if (done == layout.cases.size()) return {0, o.out, 0};
    const CaseSpan& next = layout.cases[done];
    if (next.last_begin < cut) {
        std::string cut_token = in.substr(next.last_begin, cut - next.last_begin);
        if (cut_token != "-" && cut_token != "+") {
            o.out += layout.answers_with_last(done, std::stoll(cut_token));
            ++done;
            if (done == layout.cases.size()) return {0, o.out, 0};
        }
    }
    o.failed_case = static_cast<int>(done) + 1;
    return o;
}

inline std::string all_answers(const Layout& layout) {
    std::string out;
    for (const CaseSpan& c : layout.cases) out += c.answers;
    return out;
}

// Runs the program on every prefix of the layout's input. A prefix that ends before some announced case is
// complete fails with "input ends" in the first incomplete case, after exactly the answers of the complete
// ones; a cut inside the last token of a case completes that case with the shortened value (a lone sign
// completes nothing); a prefix holding every case, or no token at all, is answered with exit 0.
inline void check_every_prefix(const std::string& bin, const std::string& program, const Layout& layout) {
    const std::string& input = layout.input;
    kit::ProcessResult full = kit::run_process(bin, input);
    ASSERT_EQ(full.status, 0) << full.err;
    ASSERT_EQ(full.out, all_answers(layout)) << "the brute force disagrees on the whole input:\n" << input;
    for (size_t cut = 0; cut <= input.size(); ++cut) {
        kit::ProcessOptions options;
        options.timeout_seconds = 10;
        kit::ProcessResult r = kit::run_process(bin, input.substr(0, cut), options);
        CutOutcome want = outcome_of_cut(layout, cut);
        std::string context = program + " on the first " + std::to_string(cut) + " bytes of:\n" + input;
        ASSERT_NE(r.end, kit::RunEnd::timed_out) << context;
        ASSERT_EQ(r.signal, 0) << context;
        EXPECT_EQ(r.status, want.status) << context << "\n" << r.err;
        EXPECT_EQ(r.out, want.out) << context;
        if (want.status == 0) {
            EXPECT_EQ(r.err, "") << context;
        } else {
            std::string head = program + ": error: case " + std::to_string(want.failed_case) + ": input ends inside ";
            EXPECT_EQ(r.err.rfind(head, 0), 0u) << context << "\nstderr: " << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << context << "\nstderr: " << r.err;
        }
        if (::testing::Test::HasFailure()) return;
    }
}

// Replaces one token at a time by something that is not a decimal integer: the run fails with one error line
// naming the case of that token (none for the case count), after exactly the answers of the cases before it.
inline void check_corruptions(const std::string& bin, const std::string& program, const Layout& layout,
                              uint64_t seed, int tries) {
    static const char* junk[] = {"x", "-", "+", ".", "?", "abc", "--", "#", "x0"};
    const std::string& input = layout.input;
    std::vector<Token> tokens = tokens_of(input);
    std::mt19937_64 rng(seed);
    for (int i = 0; i < tries; ++i) {
        size_t index = std::uniform_int_distribution<size_t>(0, tokens.size() - 1)(rng);
        const Token& t = tokens[index];
        std::string bad = junk[std::uniform_int_distribution<size_t>(0, 8)(rng)];
        std::string corrupted = input.substr(0, t.begin) + bad + input.substr(t.end);
        std::string want;
        size_t before = 0;
        while (before < layout.cases.size() && layout.cases[before].end <= t.begin) want += layout.cases[before++].answers;
        std::string head = program + ": error: " +
                           (index == 0 ? std::string() : "case " + std::to_string(before + 1) + ": ") +
                           "not a decimal integer in ";
        kit::ProcessResult r = kit::run_process(bin, corrupted);
        std::string context = program + ", seed " + std::to_string(seed) + ", token at byte " + std::to_string(t.begin) +
                              " replaced by '" + bad + "' in:\n" + corrupted;
        EXPECT_EQ(r.status, 1) << context;
        EXPECT_EQ(r.out, want) << context;
        EXPECT_EQ(r.err.rfind(head, 0), 0u) << context << "\nstderr: " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << context << "\nstderr: " << r.err;
        if (::testing::Test::HasFailure()) break;
    }
}

// A reader that closes after one byte, run by bash from a file under TMPDIR. With SIGPIPE at its default the
// program ends by it, as a filter does; with SIGPIPE ignored (bash and the program inherit that) the failed
// write is reported like any other: exit 1 and one error line.
inline void check_closed_reader(const std::string& bin, const std::string& program, const std::string& big_input) {
    std::string path = kit::make_temp_file("closed-reader");
    ASSERT_FALSE(path.empty()) << "no temporary file";
    std::ofstream(path, std::ios::binary) << big_input;
    for (bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE at its default");
        kit::ProcessOptions options;
        options.args = {"-c", "\"$0\" < \"$1\" | head -c 1 > /dev/null; echo \"${PIPESTATUS[0]}\"", bin, path};
        options.timeout_seconds = 60;
        options.ignore_sigpipe = ignored;
        kit::ProcessResult r = kit::run_process("/bin/bash", "", options);
        EXPECT_NE(r.end, kit::RunEnd::timed_out);
        EXPECT_EQ(r.status, 0) << r.err;
        if (!ignored) {
            EXPECT_EQ(r.out, "141\n") << "the program's status, 128 + SIGPIPE expected";
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.out, "1\n") << "the program's status";
            const std::string head = program + ": error: ", tail = "cannot write standard output\n";
            EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
            EXPECT_TRUE(r.err.size() >= tail.size() && r.err.compare(r.err.size() - tail.size(), tail.size(), tail) == 0)
                << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        }
    }
    std::remove(path.c_str());
}

}  // namespace fault_checks
