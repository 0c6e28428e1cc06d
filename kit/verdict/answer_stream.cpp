/*
 * Compares an output that arrives in pieces with expected answers pulled from memory or a
 * descriptor, moving both sides forward in step. take hands each piece to the bounded head, the
 * layout machine, the token comparison and the line keeper; finish closes a token or line still
 * open and turns the state into an OutputCheck. The comparison starts in same, leaves it at the
 * first difference and does not come back, so at most one Difference is recorded. page_lines and
 * keep_file_lines pick and collect the lines to show of the expected side.
 */
#include "answer_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace kit {

namespace {

// More than any verdict's words quote of a token: the expected one whole as far as this, the solution's 40 bytes.
constexpr size_t TOKEN_TEXT_BYTES = 1u << 16;

// Bytes past the bound are dropped silently, so token lengths are taken from offsets and not from
// these texts.
void keep(std::string& text, unsigned char c) {
    if (text.size() < TOKEN_TEXT_BYTES) text += static_cast<char>(c);
}

}  // namespace

// Only a regular file gives a size; for a pipe or a failed fstat size_ stays 0, and head_for falls
// back to its minimum.
ExpectedAnswers::ExpectedAnswers(int fd) : fd_(fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<size_t>(st.st_size);
}

// 3 MiB of expected answers give a head of 6 MiB; 100 KiB, or an unknown size, give 1 MiB.
size_t head_for(const ExpectedAnswers& expected) {
    return std::max(KEPT_HEAD_BYTES, 2 * expected.size());
}

ExpectedAnswers::~ExpectedAnswers() {
    if (fd_ >= 0) close(fd_);
}

// Called when view_ is used up. Returns the first byte of the next piece without taking it, or -1
// from then on: fd_ is -1 for a text in memory, and for a file after its end or an error.
int ExpectedAnswers::refill() {
    if (fd_ < 0) return -1;
    buffer_.resize(1 << 16);
    for (;;) {
        const ssize_t r = read(fd_, buffer_.data(), buffer_.size());
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            if (r < 0) error_ = errno;
            close(fd_);
            fd_ = -1;
            return -1;
        }
        // The old view's size goes into base_ before the view is replaced, since offset() is base_
        // + at_: after a first piece of 65536 bytes, base_ is 65536 and at_ is 0.
        base_ += view_.size();
        view_ = std::string_view(buffer_.data(), static_cast<size_t>(r));
        at_ = 0;
        return static_cast<unsigned char>(view_[0]);
    }
}

AnswerStream::AnswerStream(ExpectedAnswers& expected, bool strict, size_t head_bytes)
    : expected_(expected), strict_(strict), head_bytes_(head_bytes) {}

// A piece may end inside a token or a line; what is needed across the cut lives in members. pos_
// is not moved byte by byte but set before each helper that reads it.
void AnswerStream::take(const char* data, size_t size) {
    if (head_.size() < head_bytes_) {
        const size_t n = std::min(size, head_bytes_ - head_.size());
        // Grown by doubling up to the bound and no further: a head at its bound costs that much, not twice it.
        if (head_.capacity() < head_.size() + n)
            head_.reserve(std::min(head_bytes_, std::max(2 * head_.capacity(), head_.size() + n)));
        head_.append(data, n);
    }
    if (strict_)
        for (size_t i = 0; i < size && layout_state_ != Layout::decided; ++i) {
            const auto c = static_cast<unsigned char>(data[i]);
            layout(c, is_answer_space(c));
        }
    // Compared first, so that a difference found in this piece is marked before the keeper reads it. Runs of
    // white space and of equal bytes go in tight loops: the solution waits on its pipe while this runs.
    const size_t base = pos_;
    size_t i = 0;
    while (i < size && state_ == State::same) {
        if (!in_token_) {
            while (i < size && is_answer_space(static_cast<unsigned char>(data[i]))) line_ += data[i++] == '\n';
            if (i == size) break;
            pos_ = base + i;
            start_token(static_cast<unsigned char>(data[i++]));
            continue;
        }
        // Equal bytes are matched in bulk against what is buffered of ours. When that buffer runs
        // out before the token and the piece do, available() reads more and the loop goes on.
        const size_t run = i;
        for (;;) {
            const std::string_view ours = expected_.available();
            const size_t n = std::min(size - i, ours.size());
            size_t k = 0;
            while (k < n && ours[k] == data[i + k] && !is_answer_space(static_cast<unsigned char>(data[i + k]))) ++k;
            expected_.skip(k);
            i += k;
            if (k < n || i == size || ours.empty()) break;
        }
        if (token_text_.size() < TOKEN_TEXT_BYTES)
            token_text_.append(data + run, std::min(i - run, TOKEN_TEXT_BYTES - token_text_.size()));
        if (i == size) break;
        pos_ = base + i;
        const auto c = static_cast<unsigned char>(data[i]);
        if (!is_answer_space(c)) {
            // differ() copies token_text_ as the part both tokens share, so c may be added only
            // after it.
            differ();
            keep(token_text_, c);
            ++i;
        } else if (const int e = expected_.peek(); e < 0 || is_answer_space(static_cast<unsigned char>(e))) {
            // Both tokens end here, so they are equal whatever white space follows: "7 8" matches
            // "7\n8".
            ++token_;
            in_token_ = false;
        } else {
            differ();  // a prefix of ours
            // The output's token is already over: with 123 expected and 12 written, got.length is
            // 2. The white space at i is left to the loop below, which counts its line end.
            end_differing_token();
        }
    }
    while (i < size) {
        if (state_ == State::done) {
            line_ += static_cast<size_t>(std::count(data + i, data + size, '\n'));
            break;
        }
        if (state_ == State::extra && difference_.got.length != 0) {
            // Past ours, after the first token more: only the lines that hold a token are counted.
            for (; i < size; ++i) {
                const auto c = static_cast<unsigned char>(data[i]);
                if (c == '\n') ++line_;
                else if (line_ != last_extra_line_ && !is_answer_space(c)) ++extra_lines_, last_extra_line_ = line_;
            }
            break;
        }
        pos_ = base + i;
        const auto c = static_cast<unsigned char>(data[i++]);
        compare(c, is_answer_space(c));
        line_ += c == '\n';
    }
    pos_ = base + size;
    keeper_.take(data, size);
}

void AnswerStream::found(size_t got_line, size_t want_line, size_t got_offset) {
    for (size_t line : {got_line, want_line}) keeper_.want(line > PAGE_AROUND ? line - PAGE_AROUND : 1, line + PAGE_AROUND);
    keeper_.mark(got_offset);
    keeper_.settle();
}

// The rest of the expected token under way, after what is in text already.
void AnswerStream::expected_token(std::string& text, size_t& length) {
    for (int e; (e = expected_.peek()) >= 0 && !is_answer_space(static_cast<unsigned char>(e)); expected_.advance())
        keep(text, static_cast<unsigned char>(e));
    length = expected_.offset() - want_start_;
}

void AnswerStream::start_token(unsigned char c) {
    for (int e; (e = expected_.peek()) >= 0 && is_answer_space(static_cast<unsigned char>(e)); expected_.advance())
        want_line_ += e == '\n';
    in_token_ = true;
    token_start_ = pos_;
    token_line_ = line_;
    token_text_.clear();
    if (expected_.peek() < 0) {
        // Ours ended: what it writes from here is more than expected.
        state_ = State::extra;
        // got.length stays 0 until the first extra token ends; take and compare read that 0 as
        // "still inside it".
        difference_ = {token_, "", {expected_.offset(), 0, line_}, {pos_, 0, line_}};
        extra_lines_ = 1;
        last_extra_line_ = line_;
        keep(token_text_, c);
        found(line_, line_, pos_);
        return;
    }
    want_start_ = expected_.offset();
    want_token_line_ = want_line_;
    same_byte(c);
}

void AnswerStream::same_byte(unsigned char c) {
    const int e = expected_.peek();
    if (e >= 0 && static_cast<unsigned char>(e) == c) {
        expected_.advance();
        keep(token_text_, c);
        return;
    }
    differ();
    keep(token_text_, c);
}

// The current token is not ours: the whole of ours is read for the words, the solution's as it goes on.
void AnswerStream::differ() {
    state_ = State::differing;
    // With 1234 expected and 1239 written, the shared 123 is copied and the 4 is read from the
    // expected side.
    want_text_ = token_text_;
    size_t length = 0;
    expected_token(want_text_, length);
    difference_ = {token_, "", {want_start_, length, want_token_line_}, {token_start_, 0, token_line_}};
    found(token_line_, want_token_line_, token_start_);
}

void AnswerStream::end_differing_token() {
    difference_.got.length = pos_ - token_start_;
    difference_.text = "line " + std::to_string(want_token_line_) + ": expected " + want_text_ + ", got " +
                       shown_token(token_text_);
    state_ = State::done;
}

void AnswerStream::compare(unsigned char c, bool space) {
    switch (state_) {
    case State::same: return;  // take's own loop
    case State::differing:
        if (space) end_differing_token();
        else keep(token_text_, c);
        return;
    case State::extra:
        if (space) {
            if (in_token_ && difference_.got.length == 0) difference_.got.length = pos_ - token_start_;
            in_token_ = false;
        } else if (!in_token_) {
            in_token_ = true;
            if (line_ != last_extra_line_) ++extra_lines_;
            last_extra_line_ = line_;
        } else if (difference_.got.length == 0) {
            keep(token_text_, c);
        }
        return;
    case State::done: return;
    }
}

// As strict_layout reads it: each line an answer and its line end, nothing else.
void AnswerStream::layout(unsigned char c, bool space) {
    switch (layout_state_) {
    case Layout::line_start:
        if (!space) {
            layout_state_ = Layout::answer;
        } else {
            // The byte is named now, but the words wait for what follows: an answer makes it a
            // misplaced answer, the end of output makes it white space after the last line.
            layout_byte_ = layout_byte_name(c);
            layout_state_ = Layout::blank_start;
        }
        return;
    case Layout::answer:
        if (!space) return;
        if (c == '\n') {
            ++layout_line_;
            ++layout_answer_;
            layout_state_ = Layout::line_start;
            return;
        }
        layout_ = "line " + std::to_string(layout_line_) + ": expected a line end after " +
                  (layout_answer_ == 1 ? std::string("the first answer") : "answer " + std::to_string(layout_answer_)) +
                  ", got " + layout_byte_name(c);
        layout_state_ = Layout::decided;
        return;
    case Layout::blank_start:
        if (space) return;
        layout_ = "line " + std::to_string(layout_line_) + ": expected an answer at the start of the line, got " + layout_byte_;
        layout_state_ = Layout::decided;
        return;
    case Layout::decided: return;
    }
}

OutputCheck AnswerStream::finish(std::string& head) {
    OutputCheck check;
    // An output without a last line end leaves its final token open. It is equal only if ours ends
    // here too; otherwise it is a mere prefix.
    if (state_ == State::same && in_token_) {
        if (const int e = expected_.peek(); e < 0 || is_answer_space(static_cast<unsigned char>(e))) {
            ++token_;
            in_token_ = false;
        } else {
            differ();
        }
    }
    // Also closes the token that differ() has just set to differing above; pos_ is the end of the
    // output.
    if (state_ == State::differing) end_differing_token();
    if (state_ == State::same) {
        for (int e; (e = expected_.peek()) >= 0 && is_answer_space(static_cast<unsigned char>(e)); expected_.advance())
            want_line_ += e == '\n';
        if (expected_.peek() >= 0) {
            // The output ended before ours: the missing token is placed on our line.
            want_start_ = expected_.offset();
            size_t length = 0;
            want_text_.clear();
            expected_token(want_text_, length);
            difference_ = {token_, "line " + std::to_string(want_line_) + ": expected " + want_text_ + ", got end of output",
                           {want_start_, length, want_line_}, {pos_, 0, want_line_}};
            // The mark has to reach the keeper before keeper_.finish() below, which handles a mark
            // at the very end.
            found(want_line_, want_line_, pos_);
        }
    }
    if (state_ == State::extra) {
        if (in_token_ && difference_.got.length == 0) difference_.got.length = pos_ - token_start_;
        difference_.text = "line " + std::to_string(difference_.got.line) + ": expected end of output, got " +
                           shown_token(token_text_) + " (" + std::to_string(extra_lines_) +
                           (extra_lines_ == 1 ? " line" : " lines") + " more than expected)";
    }
    check.difference = std::move(difference_);
    if (strict_) {
        if (layout_state_ == Layout::answer)
            layout_ = "line " + std::to_string(layout_line_) + ": expected a line end after " +
                      (layout_answer_ == 1 ? std::string("the first answer") : "answer " + std::to_string(layout_answer_)) +
                      ", got end of output";
        else if (layout_state_ == Layout::blank_start)
            layout_ = "line " + std::to_string(layout_line_) + ": expected end of output at the start of the line, got " + layout_byte_;
        check.layout = std::move(layout_);
    }
    check.size = pos_;
    check.whole = pos_ <= head_bytes_;
    check.lines = keeper_.finish();
    if (check.whole) check.lines = {};
    head = std::move(head_);
    return check;
}

std::vector<size_t> page_lines(const Difference& d) {
    std::vector<size_t> lines;
    for (size_t k = 1; k <= PAGE_HEAD_LINES; ++k) lines.push_back(k);
    if (d.token != SIZE_MAX)
        for (size_t a : {d.expected.line, d.got.line})
            for (size_t k = a > PAGE_AROUND ? a - PAGE_AROUND : 1; k <= a + PAGE_AROUND; ++k) lines.push_back(k);
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

int keep_file_lines(int fd, const Difference& d, KeptText& kept) {
    LineKeeper keeper(0);
    const std::vector<size_t> lines = page_lines(d);
    for (size_t i = 0; i < lines.size();) {
        size_t j = i;
        while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1) ++j;
        // Consecutive numbers become one range, so the head lines cost a single want and wanted()
        // has few ranges to search.
        keeper.want(lines[i], lines[j]);
        i = j + 1;
    }
    if (d.token != SIZE_MAX) keeper.mark(d.expected.offset);
    keeper.settle();
    std::string buffer(1 << 16, '\0');
    int error = 0;
    for (;;) {
        const ssize_t r = read(fd, buffer.data(), buffer.size());
        if (r < 0 && errno == EINTR) continue;
        // Saved at once, since close below may change errno.
        if (r < 0) error = errno;
        if (r <= 0) break;
        keeper.take(buffer.data(), static_cast<size_t>(r));
    }
    close(fd);
    kept = keeper.finish();
    return error;
}

}  // namespace kit
