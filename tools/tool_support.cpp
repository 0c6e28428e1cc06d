/*
 * Failures here travel as an optional string that is empty on success, so callers can pass the
 * reason on, while a few helpers print it and end the process through stop. Reading goes through
 * one loop, read_open_input, which read_input calls after opening a path and read_validated calls
 * for what the validator left unread. Writing splits by target: write_output follows links, then
 * either writes straight to a descriptor or hands a regular file or new name to write_file, and
 * check_output runs the same path tests without writing. The out-of-memory hook keeps its settings
 * in file-wide variables, which must be set before its handler can run.
 */
#include "tool_support.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <new>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "token_reader.h"

void stop(const char* tool, ExitStatus status, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    // _Exit does not promise to flush stdio, so every open output stream is flushed here first.
    std::fflush(nullptr);
    std::_Exit(exit_code(status));
}

std::optional<std::string> read_input(const std::string& path, std::string& text) {
    const bool standard = path == "-";
    const std::string name = standard ? "standard input" : path;
    const int fd = standard ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot open " + name + ": " + std::strerror(errno);
    std::optional<std::string> fault = read_open_input(fd, name, text);
    if (!standard) close(fd);
    return fault;
}

ValidatedInput read_validated(const Problem& problem, int fd, const std::string& name, const std::string& file,
                              std::string& text) {
    struct stat st {};
    // The size is only a hint for the reservation. A pipe or device reports none that helps, and
    // the reads still go on to the end of the stream.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        text.reserve(text.size() + static_cast<size_t>(st.st_size));
    ValidatedInput v;
    // The reader appends each block it takes to text, so after validation the descriptor stands
    // just past what text already holds.
    TokenReader in(fd, 1 << 16, &text);
    v.fault = problem.validate_stream(in, file, false);
    if (in.read_errno() != 0) {
        // A failed read looks to the validator like an early end, so a fault found there may not
        // be the input's. Dropping it leaves only the read error for the caller.
        v.fault.reset();
        v.error = "cannot read " + name + ": " + std::strerror(in.read_errno());
    } else if (!v.fault) {
        // What follows the last case is the input's too, though no case reads it.
        v.error = read_open_input(fd, name, text);
    }
    return v;
}

InputAsFile::InputAsFile(std::string_view text) {
    fd_ = memfd_create("input", MFD_CLOEXEC);
    // On this return fd_ stays -1, so the destructor has nothing to close. If a later write fails,
    // fd_ is closed there, and path_ is still empty because it is set only after the whole text is
    // in.
    if (fd_ < 0) {
        error_ = std::string("cannot make a file of an input: ") + std::strerror(errno);
        return;
    }
    for (size_t done = 0; done < text.size();) {
        // One write may take only part of the text, so done moves by what was taken and the next
        // turn starts there.
        const ssize_t put = write(fd_, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // A write that returns 0 sets no errno, so a full device is reported in its place.
            error_ = std::string("cannot write a file of an input: ") + std::strerror(put < 0 ? errno : ENOSPC);
            return;
        }
        done += static_cast<size_t>(put);
    }
    // By our pid, not "self": the path means this file whichever process opens it.
    path_ = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd_);
}

InputAsFile::~InputAsFile() {
    // path_ leads through this descriptor, so it can be opened only while the object and its
    // process live. A process that has already opened it keeps its own hold on the memory.
    if (fd_ >= 0) close(fd_);
}

std::optional<std::string> read_open_input(int fd, const std::string& name, std::string& text) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        text.reserve(text.size() + static_cast<size_t>(st.st_size));
    std::optional<std::string> fault;
    char block[1 << 16];
    for (;;) {
        // Example: for a 1 MiB file and an empty text, the first reads fill the reserved buffer.
        // Once it is full the room is 0, so the read that finds the end goes into block and text
        // never grows just to learn that nothing is left.
        const size_t room = text.capacity() - text.size();
        ssize_t got;
        if (room >= sizeof block) {
            // Straight into the buffer while it has room.
            const size_t old = text.size();
            // Growing to the capacity does not reallocate. The resize after the read cuts text
            // back to the bytes that came, or to its old size on an error.
            text.resize(text.capacity());
            got = read(fd, text.data() + old, room);
            text.resize(old + (got > 0 ? static_cast<size_t>(got) : 0));
        } else {
            got = read(fd, block, sizeof block);
            if (got > 0) text.append(block, static_cast<size_t>(got));
        }
        if (got > 0) continue;
        if (got == 0) break;
        if (errno == EINTR) continue;
        // A folder, a closed standard input, a broken device: say so, never take it as empty input.
        fault = "cannot read " + name + ": " + std::strerror(errno);
        break;
    }
    return fault;
}

std::optional<std::string> write_file(const std::filesystem::path& path, const std::string& text) {
    // The temporary file sits beside the target because rename replaces a file in one step only
    // within one file system.
    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    if (path.parent_path().empty()) temp = "." + path.filename().string() + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return "cannot write " + path.string() + ": " + std::strerror(errno);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t w = write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    // errno is kept now, since fchmod and close below may overwrite the reason a write failed.
    const int saved = errno;
    // mkstemp creates the file readable by its owner alone, so the mode is widened before the file
    // gets its real name.
    const bool written = done == text.size() && fchmod(fd, 0644) == 0;
    // The order matters: close comes first so the descriptor is released in every case and a late
    // write error is seen, and rename runs only when all before it succeeded.
    if (close(fd) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
        const int why = written ? errno : saved;
        unlink(temp.c_str());
        return "cannot write " + path.string() + ": " + std::strerror(why != 0 ? why : EIO);
    }
    return std::nullopt;
}

namespace {

// The standard stream that path names, or -1.
int standard_stream(const std::string& path) {
    if (path == "-" || path == "/dev/stdout" || path == "/proc/self/fd/1" || path == "/dev/fd/1") return 1;
    if (path == "/dev/stderr" || path == "/proc/self/fd/2" || path == "/dev/fd/2") return 2;
    return -1;
}

// Where path leads once every link is followed (the last one may name nothing yet); on a loop, ELOOP in why.
std::filesystem::path link_target(const std::filesystem::path& path, int& why) {
    std::filesystem::path at = path;
    // Each turn follows one link, so a chain of 39 links still resolves on the last turn, while 40
    // links or a loop end in ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec) return at;
        // A relative link counts from the folder that holds it: /a/b/link pointing to ../c becomes
        // /a/b/../c.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    why = ELOOP;
    return at;
}

bool under_kernel_tree(const std::filesystem::path& path) {
    std::error_code ec;
    const std::string p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec).string();
    // The trailing slash keeps a name such as /process/x from matching /proc.
    return p == "/proc" || p == "/sys" || p.starts_with("/proc/") || p.starts_with("/sys/");
}

// Returns the bare reason, and the caller puts the path in front.
std::optional<std::string> write_all(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t w = write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return std::strerror(w < 0 ? errno : EIO);
        done += static_cast<size_t>(w);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> check_output(const std::string& path) {
    // This must come before links are followed: /dev/stdout normally links into /proc and would be
    // refused below.
    if (standard_stream(path) >= 0) return std::nullopt;
    const std::string prefix = "cannot write " + path + ": ";
    if (path.empty()) return prefix + std::strerror(ENOENT);
    int why = 0;
    const std::filesystem::path target = link_target(path, why);
    if (why != 0) return prefix + std::strerror(why);
    if (under_kernel_tree(target)) return prefix + "not a file (under /proc or /sys)";
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return prefix + std::strerror(EISDIR);
        return std::nullopt;
    }
    // Only a missing name goes on to the folder check. Another error, such as a path component
    // that is no folder, is reported as it is.
    if (errno != ENOENT) return prefix + std::strerror(errno);
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    if (stat(folder.c_str(), &st) != 0) return prefix + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return prefix + std::strerror(ENOTDIR);
    return std::nullopt;
}

std::optional<std::string> write_output(const std::string& path, const std::string& text) {
    const std::string prefix = "cannot write " + path + ": ";
    if (const int fd = standard_stream(path); fd >= 0) {
        // write_all bypasses stdio, so text already buffered for the stream must go out first or
        // it would appear after this one.
        std::fflush(fd == 1 ? stdout : stderr);
        if (std::optional<std::string> why = write_all(fd, text)) return prefix + *why;
        return std::nullopt;
    }
    int why = 0;
    const std::filesystem::path target = link_target(path, why);
    if (why != 0) return prefix + std::strerror(why);
    struct stat st {};
    if (stat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return write_file(target, text);
    // A FIFO's reader, a device, a terminal: written through, never replaced.
    const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return prefix + std::strerror(errno);
    std::optional<std::string> fault = write_all(fd, text);
    // A failed close counts only when the writing went well, so the first reason is the one
    // reported.
    if (close(fd) != 0 && !fault) fault = std::strerror(errno);
    if (fault) return prefix + *fault;
    return std::nullopt;
}

std::optional<std::string> replace_folder(const std::filesystem::path& temp, const std::filesystem::path& out) {
    std::error_code ec;
    // Over a missing folder or an empty one, rename is one step.
    if (std::rename(temp.c_str(), out.c_str()) == 0) return std::nullopt;
    // Both names exist throughout the exchange, so out is never missing. Afterwards temp names the
    // earlier folder, which is why temp is what gets removed.
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE) == 0) {
        std::filesystem::remove_all(temp, ec);  // now the earlier one
        return std::nullopt;
    }
    // Without the exchange (some file systems): the earlier one steps aside, then the new one comes in.
    std::string aside = (out.parent_path() / ("." + out.filename().string() + ".old-XXXXXX")).string();
    // mkdtemp leaves an empty folder under a unique name, and rename may replace an empty folder
    // with out.
    if (!mkdtemp(aside.data())) return "cannot set " + out.string() + " aside: " + std::strerror(errno);
    if (std::rename(out.c_str(), aside.c_str()) != 0) {
        const int why = errno;
        std::filesystem::remove(aside, ec);
        return "cannot set " + out.string() + " aside: " + std::strerror(why);
    }
    if (std::rename(temp.c_str(), out.c_str()) != 0) {
        const int why = errno;
        if (std::rename(aside.c_str(), out.c_str()) != 0) std::filesystem::remove_all(temp, ec);
        return "cannot move the new folder to " + out.string() + ": " + std::strerror(why);
    }
    std::filesystem::remove_all(aside, ec);
    return std::nullopt;
}

std::string our_program_path(const std::string& program) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    // Tried in order, the first hit wins: for a tool at /b/tools/t and program p, /b/tools/p and
    // then /b/p/p. The regular-file test is needed because a folder can pass X_OK too.
    for (const std::filesystem::path& p : {self.parent_path() / program, self.parent_path().parent_path() / program / program})
        if (std::filesystem::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0) return p.string();
    return "";
}

const Problem& problem_or_stop(const char* tool, const std::string& name) {
    const Problem* p = find_problem(name);
    // stop does not return, so p is not null below.
    if (!p) stop(tool, ExitStatus::usage, unknown_problem(name));
    return *p;
}

void kind_or_stop(const char* tool, const Problem& problem, const std::string& kind) {
    const std::vector<std::string>& kinds = problem.kinds();
    if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) return;
    std::string all;
    for (const std::string& k : kinds) all += (all.empty() ? "" : ", ") + k;
    stop(tool, ExitStatus::usage, "unknown kind '" + kind + "' for " + problem.name() + " (" + all + ")");
}

std::string shell_word(const std::string& word) {
    // An empty word is not plain: unquoted it would vanish from the command line, so it becomes
    // ''.
    const bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                               "0123456789-_./=:+,") == std::string::npos;
    if (plain) return word;
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'.
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

namespace {

// A terminate handler takes no arguments, so what it needs waits in these variables.
const char* out_of_memory_tool = "kit";
std::string (*out_of_memory_so_far)() = nullptr;
void (*out_of_memory_end_runs)() = nullptr;

[[noreturn]] void on_terminate() {
    // Without a current exception, or with one other than bad_alloc, control falls through to
    // abort as a plain terminate would.
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            // The runs end first, before anything that might need memory, and so the message's
            // last words are true when printed. The pointer is called without a null test, so
            // end_runs must be a real function.
            out_of_memory_end_runs();
            std::fflush(stdout);
            const std::string said = out_of_memory_so_far ? out_of_memory_so_far() : "";
            std::fprintf(stderr, "%s: out of memory%s%s; every run ended\n", out_of_memory_tool, said.empty() ? "" : ": ",
                         said.c_str());
            std::_Exit(exit_code(ExitStatus::fault_of_ours));
        } catch (...) {
        }
    }
    std::abort();
}

}  // namespace

void end_runs_when_memory_runs_out(const char* tool, void (*end_runs)(), std::string (*so_far)()) {
    out_of_memory_tool = tool;
    out_of_memory_end_runs = end_runs;
    out_of_memory_so_far = so_far;
    // Installed last, so the handler cannot run before its variables are set.
    std::set_terminate(on_terminate);
}
