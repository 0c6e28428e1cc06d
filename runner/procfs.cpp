/*
 * Turns the text and links under /proc into numbers, keeping nothing between calls but one
 * remembered probe of the kernel. list_children gathers pids from the per-thread lists through
 * append_pids, or else sifts the numbered entries through read_stat. pipes_held yields inodes,
 * which holds_any compares with another set.
 */
#include "procfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kit {

namespace runner {

std::string read_small_file(const std::string& path) {
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t r; (r = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(r));
    close(fd);
    return text;
}

std::vector<pid_t> numbered_entries(const char* dir) {
    std::vector<pid_t> found;
    DIR* d = opendir(dir);
    if (!d) return found;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long n = std::strtol(e->d_name, &end, 10);
        // Names such as "self" convert to 0 and are left out; a name with digits first, such as
        // "12ab", stops short of its end and is left out too.
        if (n > 0 && *end == '\0') found.push_back(static_cast<pid_t>(n));
    }
    closedir(d);
    return found;
}

bool read_stat(pid_t pid, ProcStat& st) {
    const std::string text = read_small_file("/proc/" + std::to_string(pid) + "/stat");
    // The command's name, in parentheses, may hold spaces and parentheses itself.
    const size_t close_paren = text.rfind(')');
    if (close_paren == std::string::npos) return false;
    int ppid = 0, pgrp = 0;
    // From "7 (a) b) S 1 7" the scan starts after the last parenthesis and reads S, 1 and 7.
    if (std::sscanf(text.c_str() + close_paren + 1, " %c %d %d", &st.state, &ppid, &pgrp) != 3) return false;
    st.ppid = ppid;
    st.pgrp = pgrp;
    return true;
}

void append_pids(const std::string& text, std::vector<pid_t>& pids) {
    for (size_t i = 0; i < text.size();) {
        char* end = nullptr;
        long n = std::strtol(text.c_str() + i, &end, 10);
        // In "12 34 " the index goes 0, 2, 5; from there only a blank is left, strtol converts
        // nothing, and the loop ends.
        if (end == text.c_str() + i) break;
        if (n > 0) pids.push_back(static_cast<pid_t>(n));
        i = static_cast<size_t>(end - text.c_str());
    }
}

std::vector<pid_t> list_children(const std::vector<pid_t>& threads) {
    std::vector<pid_t> children;
    // Probed on the first call only, and kept for the life of the process.
    static const bool have_lists = access("/proc/thread-self/children", R_OK) == 0;
    if (!have_lists) {  // a kernel without CONFIG_PROC_CHILDREN
        const pid_t self = getpid();
        for (pid_t p : numbered_entries("/proc")) {
            ProcStat st;
            // stat names the parent process, not the thread that forked, so the fallback cannot
            // narrow by `threads`.
            if (read_stat(p, st) && st.ppid == self) children.push_back(p);
        }
        return children;
    }
    for (pid_t task : threads) {
        // A thread that is gone has no list, and no children.
        const int fd = open(("/proc/self/task/" + std::to_string(task) + "/children").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char buffer[4096];
        std::string text;
        for (ssize_t r; (r = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(r));
        close(fd);
        append_pids(text, children);
    }
    return children;
}

std::vector<ino_t> pipes_held(pid_t pid) {
    std::vector<ino_t> held;
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    for (pid_t fd : numbered_entries(dir.c_str())) {
        char link[64];
        // readlink adds no NUL, so one byte is held back for it. A descriptor closed since the
        // listing fails here and is skipped.
        ssize_t n = readlink((dir + "/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
        if (n <= 0) continue;
        link[n] = '\0';
        unsigned long inode = 0;
        // "pipe:[81]" gives 81, while links to files or sockets fail to match.
        if (std::sscanf(link, "pipe:[%lu]", &inode) == 1) held.push_back(static_cast<ino_t>(inode));
    }
    return held;
}

bool holds_any(const std::vector<ino_t>& held, const std::vector<ino_t>& pipes) {
    for (ino_t h : held)
        if (std::find(pipes.begin(), pipes.end(), h) != pipes.end()) return true;
    return false;
}

}  // namespace runner

}  // namespace kit
