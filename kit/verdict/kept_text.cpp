#include "kept_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "verdict.h"

namespace kit {

namespace {

// What a page shows of a line: a line up to TAIL_BYTES long whole; of a longer one its first HEAD_BYTES and last
// TAIL_BYTES, and around a marked token BEFORE_MARK bytes before it, MARK_BYTES of it and AFTER_MARK after it.
// Each is more than the page takes (report.cpp), so that the page reads the same as from the whole text.
constexpr size_t HEAD_BYTES = 512;
constexpr size_t TAIL_BYTES = 4096;
constexpr size_t BEFORE_MARK = 100;
constexpr size_t MARK_BYTES = 256;
constexpr size_t AFTER_MARK = 128;

}  // namespace

std::string_view KeptLine::part(size_t from, size_t n) const {
    from = std::min(from, length);
    n = std::min(n, length - from);
    if (pieces.empty()) return whole.substr(from, n);
    for (const auto& [at, bytes] : pieces)
        if (at <= from && from + n <= at + bytes.size()) return std::string_view(bytes).substr(from - at, n);
    for (const auto& [at, bytes] : pieces)
        if (at <= from && from < at + bytes.size()) return std::string_view(bytes).substr(from - at);
    return {};
}

const KeptLine* KeptText::line(size_t number) const {
    const auto it = std::lower_bound(kept.begin(), kept.end(), number,
                                     [](const KeptLine& l, size_t n) { return l.number < n; });
    return it != kept.end() && it->number == number ? &*it : nullptr;
}

bool LineKeeper::wanted(size_t number) const {
    if (number <= head_lines_) return true;
    if (wants_.empty()) return false;
    for (const auto& [first, last] : wants_)
        if (first <= number && number <= last) return true;
    return false;
}

void LineKeeper::want(size_t first, size_t last) {
    if (first > last) return;
    wants_.push_back({first, last});
    last_wanted_ = std::max(last_wanted_, last);
    bool moved = false;
    for (KeptLine& line : recent_) {
        if (line.number != 0 && wanted(line.number)) {
            text_.kept.push_back(line);
            line.number = 0;
            moved = true;
        }
    }
    if (moved)
        std::sort(text_.kept.begin(), text_.kept.end(), [](const KeptLine& a, const KeptLine& b) { return a.number < b.number; });
}

void LineKeeper::mark(size_t offset) {
    if (mark_state_ != MarkState::none) return;
    mark_ = offset;
    mark_state_ = MarkState::pending;
}

void LineKeeper::mark_byte(size_t i, char c) {
    if (!mark_token_done_ && i >= mark_in_line_ && is_answer_space(static_cast<unsigned char>(c))) {
        mark_token_done_ = true;
        after_from_ = i;
    }
    if (!mark_token_done_) {
        if (i < mark_in_line_ + MARK_BYTES) mark_bytes_ += c;
    } else if (after_bytes_.size() < AFTER_MARK) {
        after_bytes_ += c;
    } else {
        marking_ = false;
    }
}

void LineKeeper::take_line_part(const char* data, size_t size) {
    // The mark in this part, behind us on this line, or at the very end (the last part, empty).
    if (mark_state_ == MarkState::pending && mark_ >= line_begin_ &&
        (mark_ < text_.size + size || (size == 0 && mark_ == text_.size))) {
        if (mark_ > text_.size) {
            const size_t before = mark_ - text_.size;
            take_line_part(data, before);
            data += before;
            size -= before;
        }
        // The mark is reached: what is before it (and of its token, if it was read already) from the line's tail.
        const size_t now = text_.size - line_begin_;
        mark_state_ = MarkState::reading;
        marking_ = true;
        mark_in_line_ = mark_ - line_begin_;
        const size_t tail_from = now - line_tail_.size();
        mark_kept_from_ = std::max(mark_in_line_ > BEFORE_MARK ? mark_in_line_ - BEFORE_MARK : 0, tail_from);
        for (size_t i = mark_kept_from_; i < now && marking_; ++i) mark_byte(i, line_tail_[i - tail_from]);
    }
    if (marking_) {
        const size_t now = text_.size - line_begin_;
        for (size_t k = 0; k < size && marking_; ++k) mark_byte(now + k, data[k]);
    }
    if (line_head_.size() < HEAD_BYTES) line_head_.append(data, std::min(size, HEAD_BYTES - line_head_.size()));
    line_tail_.append(data, size);
    if (line_tail_.size() > 2 * TAIL_BYTES) line_tail_.erase(0, line_tail_.size() - TAIL_BYTES);
    text_.size += size;
}

void LineKeeper::end_line() {
    if (settled_ && !wanted(line_number_) && mark_state_ != MarkState::reading) {
        ++line_number_;
        line_head_.clear();
        line_tail_.clear();
        return;
    }
    KeptLine* slot = nullptr;
    if (wanted(line_number_)) {
        slot = &text_.kept.emplace_back();
    } else {
        if (recent_.size() < AROUND) recent_.emplace_back();
        slot = &recent_[next_recent_];
        next_recent_ = (next_recent_ + 1) % AROUND;
    }
    KeptLine& line = *slot;
    line.number = line_number_;
    line.begin = line_begin_;
    line.length = text_.size - line_begin_;
    // Assigned, not made anew: a ring slot keeps its buffers from line to line.
    if (line.length <= line_tail_.size()) {
        line.pieces.resize(1);
        line.pieces[0].first = 0;
        line.pieces[0].second.assign(line_tail_, line_tail_.size() - line.length);
    } else {
        line.pieces.resize(2);
        line.pieces[0].first = 0;
        line.pieces[0].second.assign(line_head_);
        line.pieces[1].first = line.length - line_tail_.size();
        line.pieces[1].second.assign(line_tail_);
    }
    if (mark_state_ == MarkState::reading) {
        if (!mark_token_done_) after_from_ = line.length;
        line.pieces.push_back({mark_kept_from_, std::move(mark_bytes_)});
        line.pieces.push_back({after_from_, std::move(after_bytes_)});
        marking_ = false;
        mark_state_ = MarkState::done;
    }
    ++line_number_;
    line_head_.clear();
    line_tail_.clear();
}

void LineKeeper::take(const char* data, size_t size) {
    // Past every line it keeps, with nothing more to look for: only lines and bytes are counted.
    if (settled_ && (mark_state_ == MarkState::none || mark_state_ == MarkState::done) &&
        line_number_ > std::max(head_lines_, last_wanted_)) {
        const size_t ends = static_cast<size_t>(std::count(data, data + size, '\n'));
        if (ends > 0) {
            const size_t last = static_cast<size_t>(static_cast<const char*>(memrchr(data, '\n', size)) - data);
            line_begin_ = text_.size + last + 1;
            line_number_ += ends;
            text_.lines += ends;
            line_head_.clear();
            line_tail_.clear();
        }
        text_.size += size;
        return;
    }
    while (size > 0) {
        const void* nl = std::memchr(data, '\n', size);
        const size_t part = nl ? static_cast<size_t>(static_cast<const char*>(nl) - data) : size;
        take_line_part(data, part);
        if (!nl) return;
        end_line();
        ++text_.size;  // the line end
        line_begin_ = text_.size;
        ++text_.lines;
        data += part + 1;
        size -= part + 1;
    }
}

KeptText LineKeeper::finish() {
    if (text_.size > line_begin_) {
        static const char none = 0;
        take_line_part(&none, 0);  // a mark at the very end
        end_line();
        ++text_.lines;
    }
    return std::move(text_);
}

KeptText keep_lines(std::string_view text, const std::vector<size_t>& lines) {
    KeptText kept;
    kept.size = text.size();
    size_t number = 1, begin = 0;
    auto it = lines.begin();
    while (begin < text.size()) {
        const size_t nl = text.find('\n', begin);
        const size_t end = nl == std::string_view::npos ? text.size() : nl;
        while (it != lines.end() && *it < number) ++it;
        if (it != lines.end() && *it == number) {
            KeptLine line;
            line.number = number;
            line.begin = begin;
            line.length = end - begin;
            line.whole = text.substr(begin, end - begin);
            kept.kept.push_back(std::move(line));
        }
        begin = end + 1;
        ++number;
    }
    kept.lines = number - 1;
    return kept;
}

}  // namespace kit
