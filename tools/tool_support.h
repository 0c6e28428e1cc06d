// What every tool of the kit does alike: stop with one message line, read an input, write a file or an output,
// replace a folder, find our programs, refuse a program name that is no problem's, quote a word for a shell.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "exit_status.h"
#include "problem.h"

// "TOOL: MESSAGE" on standard error after flushing standard output, then exit with status. Safe while other
// threads run: no static destructors run under them.
[[noreturn]] void stop(const char* tool, ExitStatus status, const std::string& message);

// The whole of path ("-": standard input) appended to text, read at the file's size into one buffer where it has
// one (a test's input is megabytes: no growing copies); on failure the reason, "cannot open FILE: WHY" or
// "cannot read FILE: WHY", never a short text taken as the whole.
[[nodiscard]] std::optional<std::string> read_input(const std::string& path, std::string& text);

// The same from fd (open, read from where it stands, left open), `name` in the reason.
[[nodiscard]] std::optional<std::string> read_open_input(int fd, const std::string& name, std::string& text);

// An input read as it is validated (validate_stream, not strict): the text of fd appended to text, none of it
// past what the validator read. So an input wrong at its first byte costs one block whatever its size (a 2 GiB
// file, /dev/zero), and a valid one is read once. error: it could not be read, `name` in the reason; else fault,
// none when the input is valid and text holds all of it.
struct ValidatedInput {
    std::optional<std::string> error;
    std::optional<Fault> fault;
};
[[nodiscard]] ValidatedInput read_validated(const Problem& problem, int fd, const std::string& name,
                                            const std::string& file, std::string& text);

// A text given to a run as a file, as judge's tests are and judges give them: a solution may map its standard
// input or seek in it, which a pipe refuses. An anonymous file in memory (memfd), gone with this object; path()
// opens it again with an offset of its own, from any process. Costs one copy of the text.
class InputAsFile {
public:
    // On failure path() is empty and error() says why.
    explicit InputAsFile(std::string_view text);
    ~InputAsFile();
    InputAsFile(const InputAsFile&) = delete;
    InputAsFile& operator=(const InputAsFile&) = delete;
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string path_;
    std::string error_;
};

// text into path, written under a temporary name in the same folder and renamed, so a reader sees the old file
// or the whole new one; on failure the reason, "cannot write FILE: WHY", and nothing left behind.
[[nodiscard]] std::optional<std::string> write_file(const std::filesystem::path& path, const std::string& text);

// Why path cannot take an output, "cannot write PATH: WHY", or nothing when it can: "-", a standard stream, a
// regular file, a FIFO or device, a new name in an existing folder, or a link to one of those. A folder, a
// missing folder and anything else under /proc or /sys are refused. Every tool checks its outputs with it
// before it starts any work.
[[nodiscard]] std::optional<std::string> check_output(const std::string& path);

// text to the output path: "-" and the standard streams written on the tool's own descriptors, a FIFO or a
// device opened and written (through a link too), a regular file or a new name by write_file, at the link's
// target when path is a link (the link stays). On failure the reason, "cannot write FILE: WHY".
[[nodiscard]] std::optional<std::string> write_output(const std::string& path, const std::string& text);

// The new folder temp in place of out: renamed over a missing or empty out, else the two exchanged (or out
// moved aside first where the file system cannot exchange) and the earlier one removed. On failure the reason.
[[nodiscard]] std::optional<std::string> replace_folder(const std::filesystem::path& temp, const std::filesystem::path& out);

// The first line of every index.txt that testset writes: what the tools recognise as its set.
inline constexpr const char* TESTSET_INDEX_MARK = "# written by testset ";

// Path of our program PROGRAM: beside this tool (an installed bin/), or in the build tree
// (build/tools/../PROGRAM/PROGRAM). Empty when neither exists.
std::string our_program_path(const std::string& program);

// The problem named `name`, or stop(tool, usage, ...) with the one message every tool gives for an unknown name.
const Problem& problem_or_stop(const char* tool, const std::string& name);

// kind when it is one of problem's generator kinds, or stop(tool, usage, ...) with the message that lists them.
void kind_or_stop(const char* tool, const Problem& problem, const std::string& kind);

// word as a POSIX shell reads it back: as it is when plain, else in single quotes.
std::string shell_word(const std::string& word);

// Should memory run out all the same (std::bad_alloc on any thread): end_runs (the runner's kill_all_runs, passed
// in so that a tool that starts nothing does not link the runner), then "TOOL: out of memory: " and what so_far
// says (it must take no lock; it may be null), exit 3. Set once in main.
void end_runs_when_memory_runs_out(const char* tool, void (*end_runs)(), std::string (*so_far)());
