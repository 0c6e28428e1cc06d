// Answers judged as they come against their naive twins: compare_answers and strict_layout on the whole texts,
// and the report page made from the whole texts, for outputs cut into pieces of every size, with the expected
// answers from memory and from a file, and with a head too small for the output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "answer_stream.h"
#include "report.h"
#include "scratch.h"
#include "verdict.h"

using namespace kit;

namespace {

struct Streamed {
    OutputCheck check;
    std::string head;
};

// got fed to a stream in pieces of `piece` bytes (0: at random, up to 7), against expected from memory or a file.
Streamed stream(const std::string& expected, const std::string& got, bool strict, size_t piece, std::mt19937& rng,
                size_t head_bytes = KEPT_HEAD_BYTES, const std::string& file = "") {
    std::optional<ExpectedAnswers> answers;
    if (file.empty()) answers.emplace(expected);
    else answers.emplace(open(file.c_str(), O_RDONLY));
    AnswerStream s(*answers, strict, head_bytes);
    for (size_t at = 0; at < got.size();) {
        const size_t n = std::min(got.size() - at, piece ? piece : 1 + rng() % 7);
        s.take(got.data() + at, n);
        at += n;
    }
    Streamed out;
    out.check = s.finish(out.head);
    return out;
}

// Texts of few symbols, so that the edges meet: tokens that are prefixes of others, white space of every kind
// and amount, blank lines, texts that end inside a token.
std::string random_text(std::mt19937& rng, size_t tokens) {
    static const char* pieces[] = {"1", "12", "-1", "a", "\n", "\n", " ", "  ", "\t", "\r\n", "\v", "\n\n", "1\n", "12\n"};
    std::string s;
    for (size_t i = 0; i < tokens; ++i) s += pieces[rng() % (sizeof pieces / sizeof *pieces)];
    return s;
}

void expect_same_difference(const Difference& want, const Difference& got, const std::string& context) {
    EXPECT_EQ(got.token, want.token) << context;
    EXPECT_EQ(got.text, want.text) << context;
    for (auto [w, g] : {std::pair{want.expected, got.expected}, std::pair{want.got, got.got}}) {
        EXPECT_EQ(g.offset, w.offset) << context;
        EXPECT_EQ(g.length, w.length) << context;
        EXPECT_EQ(g.line, w.line) << context;
    }
}

std::string shown(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : c == '\v' ? "\\v" : std::string(1, c);
    return out;
}

}  // namespace

// The first difference and the layout's fault as the whole texts give them: the edges, then random pairs, each
// cut into pieces one byte long, a few bytes long and whole; the expected answers from memory and from a file.
TEST(AnswerStream, FindsWhatTheWholeTextsShow) {
    ScratchDir dir;
    const std::string file = (dir.path / "expected.ans").string();
    std::mt19937 rng(7);
    const std::vector<std::pair<std::string, std::string>> edges = {
        {"", ""}, {"1\n", ""}, {"", "1\n"}, {"1\n2\n", "1\n2\n"}, {"1\n2\n", "1 2"}, {"12\n", "1\n"}, {"1\n", "12\n"},
        {"1\n2\n", "1\n"}, {"1\n", "1\n2\n3 4\n\n5\n"}, {"-1\n", "-1"}, {"1\n", " 1\n"}, {"1\n", "1 \n"},
        {"1\n", "1\r\n"}, {"1\n", "\n1\n"}, {"1\n", "1\n\n"}, {"1\n", "1\v"}, {"a\n", "   "}, {"1\n2\n", "1\n3\n4\n"},
    };
    std::vector<std::pair<std::string, std::string>> pairs = edges;
    for (int i = 0; i < 3000; ++i) {
        std::string expected = random_text(rng, rng() % 12);
        std::string got = rng() % 3 == 0 ? expected : random_text(rng, rng() % 12);
        if (rng() % 3 == 0 && !expected.empty()) got = expected.substr(0, rng() % expected.size());
        pairs.push_back({expected, got});
    }
    for (const auto& [expected, got] : pairs) {
        put(file, expected);
        const Difference want = compare_answers(expected, got);
        const std::string layout = strict_layout(got);
        for (size_t piece : {size_t{1}, size_t{0}, got.size() + 1}) {
            for (bool from_file : {false, true}) {
                const std::string context = "expected \"" + shown(expected) + "\", got \"" + shown(got) + "\", pieces of " +
                                            std::to_string(piece) + (from_file ? ", from a file" : "");
                const Streamed s = stream(expected, got, true, piece, rng, KEPT_HEAD_BYTES, from_file ? file : "");
                expect_same_difference(want, s.check.difference, context);
                EXPECT_EQ(s.check.layout, layout) << context;
                EXPECT_EQ(s.head, got) << context;
                EXPECT_TRUE(s.check.whole);
                EXPECT_EQ(s.check.size, got.size());
            }
        }
    }
}

// An output far larger than its head: the head is its start, and the page made from what was kept reads as
// the page made from the whole texts. Long lines and long tokens meet the keeper's pieces; the difference lies
// near the start, deep in, on a line thousands of bytes long, and at the end.
TEST(AnswerStream, PageFromWhatWasKeptIsThePageOfTheWholeOutput) {
    std::mt19937 rng(11);
    auto answers = [&](size_t lines, size_t long_every) {
        std::string s;
        for (size_t i = 0; i < lines; ++i) {
            if (long_every && i % long_every == long_every - 1) {
                // A line of thousands of tokens, or one token thousands of bytes long.
                if (rng() % 2) for (size_t k = 0; k < 1500 + rng() % 8000; ++k) s += std::to_string(rng() % 10) + " ";
                else s += std::string(3000 + rng() % 9000, static_cast<char>('a' + rng() % 3));
            } else {
                s += std::to_string(static_cast<int>(rng() % 2000) - 1000);
            }
            s += "\n";
        }
        return s;
    };
    for (int round = 0; round < 200; ++round) {
        std::string expected = answers(50 + rng() % 600, round % 3 == 0 ? 0 : 2 + rng() % 40);
        if (round == 0) {
            // One line of 20000 tokens, the 10001st of them wrong.
            expected.clear();
            for (int k = 0; k < 20000; ++k) expected += "1 ";
        }
        std::string got = expected;
        const int how = round == 0 ? -1 : round % 4;
        if (round == 0) got[20000] = '2';
        const std::string context = "round " + std::to_string(round) + ", kind " + std::to_string(how);
        if (how == 0) {
            // One token changed.
            size_t at = rng() % got.size();
            while (at < got.size() && (got[at] == '\n' || got[at] == ' ')) ++at;
            if (at < got.size()) got[at] = got[at] == 'z' ? 'y' : 'z';
        } else if (how == 1) {
            got = got.substr(0, got.size() * (rng() % 100) / 100);  // cut short, perhaps inside a token
        } else if (how == 2) {
            got += std::string(20000, ' ') + "x\n" + std::string(5000, '1');  // more than ours
        } else {
            got.insert(rng() % got.size(), "\n\n");  // lines shifted, perhaps a token split
        }
        const Streamed s = stream(expected, got, false, 1 + rng() % 5000, rng, 1000);
        ASSERT_EQ(s.check.whole, got.size() <= 1000) << context;
        EXPECT_EQ(s.head, got.substr(0, 1000)) << context;
        expect_same_difference(compare_answers(expected, got), s.check.difference, context);
        ReportPage whole;
        whole.title = "t";
        whole.expected = expected;
        whole.received = got;
        ReportPage kept = whole;
        kept.received = s.head;
        kept.difference = s.check.difference;
        if (!s.check.whole) kept.received_lines = s.check.lines;
        // Ours, as judge keeps a file of answers: read again for the lines the page shows.
        ScratchDir dir;
        put(dir.path / "a.ans", expected);
        KeptText ours;
        ASSERT_EQ(keep_file_lines(open((dir.path / "a.ans").c_str(), O_RDONLY), s.check.difference, ours), 0);
        kept.expected = "";
        kept.expected_lines = ours;
        ASSERT_EQ(report_html(kept), report_html(whole)) << context;
    }
}
