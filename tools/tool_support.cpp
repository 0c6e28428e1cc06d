#include "tool_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void stop(const char* tool, ExitStatus status, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    std::fflush(nullptr);
    std::_Exit(exit_code(status));
}

std::optional<std::string> read_input(const std::string& path, std::string& text) {
    const bool standard = path == "-";
    const std::string name = standard ? "standard input" : path;
    const int fd = standard ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot open " + name + ": " + std::strerror(errno);
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        text.reserve(text.size() + static_cast<size_t>(st.st_size));
    std::optional<std::string> fault;
    char block[1 << 16];
    for (;;) {
        const size_t room = text.capacity() - text.size();
        ssize_t got;
        if (room >= sizeof block) {
            // Straight into the buffer while it has room.
            const size_t old = text.size();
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
    if (!standard) close(fd);
    return fault;
}

std::optional<std::string> write_file(const std::filesystem::path& path, const std::string& text) {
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
    const int saved = errno;
    const bool written = done == text.size() && fchmod(fd, 0644) == 0;
    if (close(fd) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
        const int why = written ? errno : saved;
        unlink(temp.c_str());
        return "cannot write " + path.string() + ": " + std::strerror(why != 0 ? why : EIO);
    }
    return std::nullopt;
}

std::string our_program_path(const std::string& program) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    for (const std::filesystem::path& p : {self.parent_path() / program, self.parent_path().parent_path() / program / program})
        if (std::filesystem::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0) return p.string();
    return "";
}

const Problem& problem_or_stop(const char* tool, const std::string& name) {
    const Problem* p = find_problem(name);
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
    const bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                               "0123456789-_./=:+,") == std::string::npos;
    if (plain) return word;
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
