// Answers judged as they come: a solution's output, taken in pieces as the runner reads it, compared token by
// token with the expected answers, which are read only as far as the comparison needs; of the output only a
// head and the lines a report page shows are kept. What it finds is what compare_answers and strict_layout
// find on the whole texts, word for word.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kept_text.h"
#include "process.h"
#include "verdict.h"

namespace kit {

// A page's answer table shows lines 1..PAGE_HEAD_LINES and PAGE_AROUND lines on each side of the first difference.
constexpr size_t PAGE_HEAD_LINES = 200;
constexpr size_t PAGE_AROUND = 5;
// What is kept of an output from its start, at least; the rest is judged as it passes. See head_for.
constexpr size_t KEPT_HEAD_BYTES = 1u << 20;

// The expected answers, a byte at a time: a text in memory (viewed, so it must outlive this) or an open file read
// in 64 KiB pieces from where it stands (closed with this).
class ExpectedAnswers {
public:
    explicit ExpectedAnswers(std::string_view text) : view_(text), size_(text.size()) {}
    explicit ExpectedAnswers(int fd);
    ~ExpectedAnswers();
    ExpectedAnswers(const ExpectedAnswers&) = delete;
    ExpectedAnswers& operator=(const ExpectedAnswers&) = delete;
    // The next byte, -1 at the end (or past a failed read, see error).
    int peek() { return at_ < view_.size() ? static_cast<unsigned char>(view_[at_]) : refill(); }
    void advance() { ++at_; }
    // What is read and not yet taken (read more when none is; empty at the end), and n of it taken.
    std::string_view available() {
        if (at_ == view_.size() && refill() < 0) return {};
        return view_.substr(at_);
    }
    void skip(size_t n) { at_ += n; }
    size_t offset() const { return base_ + at_; }
    int error() const { return error_; }  // errno of a read that failed, else 0
    size_t size() const { return size_; }  // its bytes in all, as far as known when it was made

private:
    int refill();
    std::string_view view_;
    size_t at_ = 0, base_ = 0;
    int fd_ = -1;
    int error_ = 0;
    size_t size_ = 0;
    std::string buffer_;
};

// What a check leaves for the verdict and a report.
struct OutputCheck {
    Difference difference;  // as compare_answers gives it on the whole texts
    std::string layout;     // as strict_layout gives it, when the check was strict; else ""
    bool whole = true;      // the run's out is the whole output; else only its first KEPT_HEAD_BYTES
    size_t size = 0;        // bytes of output
    KeptText lines;         // the lines a report page shows of the output, when it is not whole
};

// The check of one output as it comes. Keeps a reference to expected. Linear in the output and in what it reads
// of expected; keeps at most head_bytes and a few KiB a kept line.
class AnswerStream : public OutputSink {
public:
    AnswerStream(ExpectedAnswers& expected, bool strict, size_t head_bytes);
    void take(const char* data, size_t size) override;
    // The output ended: the check of all of it. head gets what was kept from its start. The stream is spent.
    OutputCheck finish(std::string& head);

private:
    void compare(unsigned char c, bool space);
    void layout(unsigned char c, bool space);
    void start_token(unsigned char c);
    void same_byte(unsigned char c);
    void differ();
    void end_differing_token();
    void expected_token(std::string& text, size_t& length);
    void found(size_t got_line, size_t want_line, size_t got_offset);

    enum class State { same, differing, extra, done };
    ExpectedAnswers& expected_;
    const bool strict_;
    const size_t head_bytes_;
    std::string head_;
    LineKeeper keeper_{PAGE_HEAD_LINES};
    size_t pos_ = 0, line_ = 1, want_line_ = 1;
    State state_ = State::same;
    bool in_token_ = false;
    size_t token_ = 0;  // tokens found equal so far
    size_t token_start_ = 0, token_line_ = 0;
    std::string token_text_;  // the current token's first bytes
    size_t want_start_ = 0, want_token_line_ = 0;
    std::string want_text_;
    size_t extra_lines_ = 0, last_extra_line_ = 0;
    Difference difference_;
    enum class Layout { line_start, answer, blank_start, decided };
    Layout layout_state_ = Layout::line_start;
    size_t layout_line_ = 1, layout_answer_ = 1;
    std::string layout_byte_, layout_;
};

// The head kept of an output judged against expected: KEPT_HEAD_BYTES, or twice the expected answers when they are
// larger, so that an output about the size of ours is kept whole and only a flood is cut.
size_t head_for(const ExpectedAnswers& expected);

// The lines of a text that a page shows for difference d, on the side of the text that `expected` says.
std::vector<size_t> page_lines(const Difference& d);

// What a page shows of an expected answer file, read once from fd (closed) for difference d; on failure errno.
int keep_file_lines(int fd, const Difference& d, KeptText& kept);

// A sink that drops what it takes (a run whose output is of no interest).
class DroppedOutput : public OutputSink {
public:
    void take(const char*, size_t) override {}
};

}  // namespace kit
