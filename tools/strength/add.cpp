/*
 * Adds found inputs to a test folder in two phases. add_tests first numbers, validates and answers
 * each input in memory, so that a refused input or a failing program leaves the disk untouched. It
 * then fills a temporary sibling folder with the old entries, the new files and the longer index,
 * and replace_folder puts that in the folder's place. The sibling's path lives in the shared
 * progress, whose lock lets abandon_addition, called on a signal, remove a half-made copy or learn
 * that the replacement is done.
 */
#include "add.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "process.h"
#include "signal_watch.h"
#include "token_reader.h"
#include "tool_support.h"
#include "verdict.h"

namespace fs = std::filesystem;

namespace kit {

namespace {

// What a signal finds: the copy to remove, and whether it is in place already.
struct Progress {
    // Guards temp and in_place, which the thread adding tests and the one handling a signal both
    // use.
    std::mutex lock;
    fs::path temp;
    bool in_place = false;
};

Progress progress;

bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The highest numbered test's number and the widest number's width (2 when there is none, as testset's).
void numbering(const fs::path& dir, uint64_t& highest, size_t& width) {
    highest = 0;
    width = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        const std::string stem = name.stem().string();
        // At most 18 digits always fit in 64 bits, so stoull cannot throw; a longer name is passed
        // over and does not affect the numbering. With 007.in and 12.in, highest is 12 and width
        // is 3.
        if (name.extension() != ".in" || !all_digits(stem) || stem.size() > 18) continue;
        highest = std::max<uint64_t>(highest, std::stoull(stem));
        width = std::max(width, stem.size());
    }
    if (width == 0) width = 2;
}

// dir's entries into the new folder temp: hard links where the file system gives them, else copies.
std::optional<std::string> copy_folder(const fs::path& dir, const fs::path& temp) {
    std::error_code ec;
    fs::copy(dir, temp, fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
    if (!ec) return std::nullopt;
    std::vector<fs::path> made;
    // The paths are gathered before any removal, since deleting entries during the iteration could
    // disturb it. What a failed linking pass left must go, as the second copy has no overwrite
    // option and would fail on files already there.
    for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) made.push_back(it->path());
    for (const fs::path& p : made) fs::remove_all(p, ec);
    ec.clear();
    fs::copy(dir, temp, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) return "cannot copy " + dir.string() + ": " + ec.message();
    return std::nullopt;
}

// DIR's index.txt, "" when there is none or it is no regular file: opened without blocking, as a FIFO there
// would hang the read.
std::string index_text(const fs::path& dir) {
    std::string text;
    const int fd = open((dir / "index.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return text;
    struct stat st {};
    // The type is checked on the open descriptor, not the path, so the file checked is the file
    // read even if the name is replaced in between.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || read_open_input(fd, "index.txt", text)) text.clear();
    close(fd);
    // Lines are appended to this text, so an unfinished last line must not run into the first new
    // one.
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}

// Before a copy exists, temp is empty and this just builds the result. Clearing temp afterwards
// leaves nothing for a later abandon_addition to remove.
AddResult failed(ExitStatus status, const std::string& error) {
    std::lock_guard<std::mutex> guard(progress.lock);
    std::error_code ec;
    if (!progress.temp.empty()) fs::remove_all(progress.temp, ec);
    progress.temp.clear();
    AddResult r;
    r.failure = status;
    r.error = error;
    return r;
}

}  // namespace

std::optional<std::string> cannot_add_to(const fs::path& dir, const std::string& shown, bool force) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return shown + " is not a folder";
    if (force) return std::nullopt;
    // rfind with position 0 tests for a prefix: the mark has to open the file, and finding it
    // further down does not count.
    if (index_text(dir).rfind(TESTSET_INDEX_MARK, 0) == 0) return std::nullopt;
    return shown + " holds no index.txt that testset wrote; --force adds the tests to it anyway";
}

AddResult add_tests(const Problem& problem, const std::string& ours, const fs::path& dir,
                    const std::vector<NewTest>& tests) {
    AddResult result;
    uint64_t next = 0;
    size_t width = 0;
    numbering(dir, next, width);
    // The new tests and their index lines, before anything is written.
    std::vector<std::pair<std::string, std::string>> files;
    std::string index = index_text(dir);
    for (const NewTest& t : tests) {
        std::string number = std::to_string(next + 1);
        // Pads to the set's width but never cuts: after 12 at width 3 comes "013", after 99 at
        // width 2 comes "100".
        const std::string name = std::string(width > number.size() ? width - number.size() : 0, '0') + number;
        TokenReader reader(t.input);
        if (std::optional<Fault> fault = problem.validate_stream(reader, name + ".in", true))
            return failed(ExitStatus::fault_of_ours, "internal error: a found input is invalid (a bug of ours): " + fault->text());
        ProcessOptions options;
        options.timeout_seconds = 120;
        const ProcessResult r = run_process(ours, t.input, options);
        SignalWatch::hold_if_stopping(r.end == RunEnd::stopped);  // nothing written yet: the farewell ends us
        if (r.end != RunEnd::exited || r.status != 0)
            return failed(ExitStatus::fault_of_ours, "internal error: " + problem.name() + " failed on a found input: " + last_line(r.err));
        // This comes before next is advanced, so a skipped input uses up no number and the new
        // names stay consecutive.
        if (const Difference d = compare_answers(r.out, t.expected); !d.text.empty()) {
            result.skipped.push_back(t.kills + ": its input is not added: the solution answers it otherwise than our " +
                                     problem.name() + " (" + d.text + ")");
            continue;
        }
        ++next;
        files.emplace_back(name + ".in", t.input);
        // The answer stored is our program's own output, which may differ in text from t.expected
        // where compare_answers accepts both.
        files.emplace_back(name + ".ans", r.out);
        index += name + ": kills " + t.kills + " (found by strength as " + t.origin + ", shrunk)\n";
        result.added.push_back(name);
    }
    // With nothing to add the folder is not copied or replaced, but the skipped lines still reach
    // the caller.
    if (result.added.empty()) return result;

    std::error_code ec;
    {
        // A sibling in the same parent is normally on the same file system, which both hard links
        // and a rename require. mkdtemp overwrites the X's in this string, so temp then holds the
        // real name.
        std::string temp = (dir.parent_path() / ("." + dir.filename().string() + ".strength-XXXXXX")).string();
        std::lock_guard<std::mutex> guard(progress.lock);
        if (!mkdtemp(temp.data())) return failed(ExitStatus::finding, "cannot create a folder beside " + dir.string() + ": " + std::strerror(errno));
        progress.temp = temp;
    }
    const fs::path temp = progress.temp;
    // mkdtemp makes a folder only its owner can enter; without this the replaced folder would lose
    // its earlier permissions.
    fs::permissions(temp, fs::status(dir, ec).permissions(), ec);
    if (std::optional<std::string> error = copy_folder(dir, temp)) return failed(ExitStatus::finding, *error);
    // write_file renames over a hard link, so the files of the earlier folder stay as they were.
    for (const auto& [name, text] : files)
        if (std::optional<std::string> error = write_file(temp / name, text)) return failed(ExitStatus::finding, *error);
    if (std::optional<std::string> error = write_file(temp / "index.txt", index)) return failed(ExitStatus::finding, *error);
    // Held across the replacement and the updates after it, so a signal cannot remove temp midway
    // or see the new folder in place while in_place is still false.
    std::lock_guard<std::mutex> guard(progress.lock);
    if (std::optional<std::string> error = replace_folder(temp, dir)) {
        fs::remove_all(temp, ec);
        progress.temp.clear();
        // added still lists the names prepared in memory, so a caller must check failure before
        // reporting them.
        result.failure = ExitStatus::finding;
        result.error = *error;
        return result;
    }
    progress.temp.clear();
    progress.in_place = true;
    return result;
}

// Waits for the lock, so a replacement under way finishes first and the returned value reflects
// its outcome.
bool abandon_addition() {
    std::lock_guard<std::mutex> guard(progress.lock);
    std::error_code ec;
    if (!progress.temp.empty()) fs::remove_all(progress.temp, ec);
    progress.temp.clear();
    return progress.in_place;
}

}  // namespace kit
