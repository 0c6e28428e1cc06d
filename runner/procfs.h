// What /proc says of processes: their state, parent and group, the pipes they hold, the children of this
// process. Each call reads a few small files; a process that ends meanwhile simply is not there. Internal to the
// runner.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace kit {

namespace runner {

// The whole of a small file (a /proc entry), or "" when it cannot be opened.
std::string read_small_file(const std::string& path);

// The numbered entries of a /proc directory (processes, tasks, descriptors). One pass over the directory.
std::vector<pid_t> numbered_entries(const char* dir);

struct ProcStat {
    char state = '?';
    pid_t ppid = 0;
    pid_t pgrp = 0;
};

// pid's state, parent and group from /proc/PID/stat; false when it is gone.
bool read_stat(pid_t pid, ProcStat& st);

// Appends the numbers of a list such as /proc/.../children ("12 34 ").
void append_pids(const std::string& text, std::vector<pid_t>& pids);

// Every child of these threads of this process: one file per thread, or, on a kernel without the lists, a look at
// every process (for every child of this process).
std::vector<pid_t> list_children(const std::vector<pid_t>& threads);

// The pipes that pid holds open, by inode. One readlink per descriptor.
std::vector<ino_t> pipes_held(pid_t pid);

// Whether any of `held` is one of `pipes`.
bool holds_any(const std::vector<ino_t>& held, const std::vector<ino_t>& pipes);

}  // namespace runner

}  // namespace kit
