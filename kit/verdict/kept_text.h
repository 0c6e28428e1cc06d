// What a report page shows of a text that may be far too large to keep (a solution's output): its size, its
// line count, and some of its lines, each with its place, its length and as many of its bytes as a page shows
// (all of a short line; of a long one its start, its end, and the bytes around a marked token). Taken as a
// stream, in pieces of any size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

struct KeptLine {
    size_t number = 0;  // 1-based
    size_t begin = 0;   // offset of its first byte in the text
    size_t length = 0;  // bytes before its line end (or the text's end)
    std::vector<std::pair<size_t, std::string>> pieces;  // (offset in the line, bytes) kept of it
    std::string_view whole;  // or, from keep_lines, the whole line in its text
    // Bytes [from, from + n) of the line, clipped to it, from a piece that holds them all; what no one piece holds
    // comes back as far as the piece that starts it goes (empty if none does).
    std::string_view part(size_t from, size_t n) const;
};

struct KeptText {
    size_t size = 0;   // bytes
    size_t lines = 0;  // line ends, and one more for a last line without one
    std::vector<KeptLine> kept;  // by number
    const KeptLine* line(size_t number) const;  // nullptr when that line was not kept
};

// Keeps lines 1..head_lines and the lines asked for with want; a token marked with mark is kept as a page marks
// it. Costs a pass over each byte and, for each kept or remembered line, a few KiB.
class LineKeeper {
public:
    explicit LineKeeper(size_t head_lines) : head_lines_(head_lines) {}
    // Lines first..last are kept: those to come as they come, those gone by as far as the last few are remembered
    // (AROUND lines, enough for a page's window before a difference found now).
    void want(size_t first, size_t last);
    // The token that starts at offset: the one being read now or one to come (or the text's end).
    void mark(size_t offset);
    // From here on no line is wanted but those asked for already: none need be remembered.
    void settle() {
        settled_ = true;
        recent_.clear();
    }
    void take(const char* data, size_t size);
    // What was kept; the keeper is spent.
    KeptText finish();

    static constexpr size_t AROUND = 8;

private:
    bool wanted(size_t number) const;
    void end_line();
    void take_line_part(const char* data, size_t size);
    void mark_byte(size_t in_line, char c);

    size_t head_lines_;
    bool settled_ = false;
    size_t last_wanted_ = 0;
    std::vector<std::pair<size_t, size_t>> wants_;
    KeptText text_;
    // The last AROUND lines that ended, not kept (yet): a ring whose slots are filled in place, so that a line
    // costs no allocation; a slot of number 0 is free.
    std::vector<KeptLine> recent_;
    size_t next_recent_ = 0;
    // The line being read: its first bytes and its last ones.
    size_t line_number_ = 1, line_begin_ = 0;
    std::string line_head_, line_tail_;
    // The mark: its offset, and while its token and what follows are read, the bytes around it.
    enum class MarkState { none, pending, reading, done };
    MarkState mark_state_ = MarkState::none;
    size_t mark_ = SIZE_MAX;
    bool marking_ = false, mark_token_done_ = false;
    size_t mark_in_line_ = 0, mark_kept_from_ = 0;
    std::string mark_bytes_, after_bytes_;
    size_t after_from_ = 0;
};

// The lines `lines` of a text in memory, each viewed whole in it (so text must outlive them).
KeptText keep_lines(std::string_view text, const std::vector<size_t>& lines);

}  // namespace kit
