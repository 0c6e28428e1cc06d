#include "process.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace {

struct Pipe {
    int read_end = -1;
    int write_end = -1;
};

bool open_pipe(Pipe& p) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    p.read_end = fds[0];
    p.write_end = fds[1];
    return true;
}

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Writing to a child that has stopped reading must give EPIPE here, not end this process; and a child must stay
// waitable until we reap it, which SIGCHLD ignored (or SA_NOCLDWAIT) would prevent.
void set_signals_here() {
    static const bool done = [] {
        signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
    struct sigaction child{};
    const bool reaped_by_kernel = sigaction(SIGCHLD, nullptr, &child) == 0 &&
                                  (child.sa_handler == SIG_IGN || (child.sa_flags & SA_NOCLDWAIT) != 0);
    if (reaped_by_kernel) signal(SIGCHLD, SIG_DFL);
}

void set_nonblocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// A leader is a child we started, from its start until we reap it. Its pid (and so its group's number) stays
// ours until then, so whatever holds `lock` may signal it; reaping happens under `lock` too.
struct Leader {
    ino_t pipes[3] = {0, 0, 0};  // its standard input, output and error, to know what it left behind
    bool group_killed = false;   // its run is over: what it left is no longer spared
    bool stopped = false;
    bool lost = false;           // reaped by someone else (a wait for any child): its number is not ours
};

struct Registry {
    // Shared while a child is being started and registered, exclusive to tell our children apart: a child
    // between fork and registration is neither a leader nor an orphan, and holds copies of every pipe.
    std::shared_mutex starting;
    std::mutex lock;
    std::map<pid_t, Leader> leaders;
    bool stopping = false;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::atomic<bool> subreaper_on{false};
std::atomic<bool> stopping_now{false};
std::atomic<int64_t> next_sweep_ns{0};

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool is_runnable_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// execvp's search without its fallback to /bin/sh, done here so both ways of starting see the same file.
int find_program(const std::string& exe, std::string& path) {
    if (exe.empty()) return ENOENT;
    if (exe.find('/') != std::string::npos) {
        path = exe;
        return 0;
    }
    const char* env = std::getenv("PATH");
    const std::string dirs = env ? env : "/bin:/usr/bin";
    std::string refused;
    for (size_t b = 0; b <= dirs.size();) {
        size_t e = dirs.find(':', b);
        if (e == std::string::npos) e = dirs.size();
        const std::string candidate = (e > b ? dirs.substr(b, e - b) : ".") + "/" + exe;
        if (is_runnable_file(candidate)) {
            path = candidate;
            return 0;
        }
        // Like execvp, one that exists but cannot be run is reported only when nothing later can.
        if (refused.empty() && access(candidate.c_str(), F_OK) == 0) refused = candidate;
        b = e + 1;
    }
    if (refused.empty()) return ENOENT;
    path = refused;  // exec says why
    return 0;
}

// posix_spawn does not copy this process's page tables, which a sanitized process makes slow.
pid_t spawn_child(const std::string& path, char* const* argv, int in_fd, int out_fd, int err_fd,
                  const ProcessOptions& options, std::string& error) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in_fd, 0);
    posix_spawn_file_actions_adddup2(&files, out_fd, 1);
    posix_spawn_file_actions_adddup2(&files, err_fd, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigfillset(&defaults);
    if (options.ignore_sigpipe) sigdelset(&defaults, SIGPIPE);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, path.c_str(), &files, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        error = std::strerror(rc);
        return -1;
    }
    return pid;
}

// fork, for what posix_spawn cannot set: the address-space limit. exec's errno comes back through a pipe.
// Between fork and exec only async-signal-safe calls: other threads may hold any lock.
pid_t fork_child(const std::string& path, char* const* argv, int in_fd, int out_fd, int err_fd,
                 const ProcessOptions& options, std::string& error) {
    Pipe report;
    if (!open_pipe(report)) {
        error = std::strerror(errno);
        return -1;
    }
    char* const* env = environ;
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        for (int s = 1; s < NSIG; ++s)
            if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
        if (options.ignore_sigpipe) signal(SIGPIPE, SIG_IGN);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        rlimit lim{options.address_limit, options.address_limit};
        setrlimit(RLIMIT_AS, &lim);
        execve(path.c_str(), argv, env);
        int e = errno;
        ssize_t ignored = write(report.write_end, &e, sizeof e);
        (void)ignored;
        _exit(127);
    }
    close_fd(report.write_end);
    if (pid < 0) {
        error = std::strerror(errno);
        close_fd(report.read_end);
        return -1;
    }
    int e = 0;
    if (read(report.read_end, &e, sizeof e) == static_cast<ssize_t>(sizeof e)) {
        error = std::strerror(e);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    close_fd(report.read_end);
    return pid;
}

std::string read_small_file(const std::string& path) {
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t r; (r = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(r));
    close(fd);
    return text;
}

// The numbered entries of a /proc directory.
std::vector<pid_t> numbered_entries(const char* dir) {
    std::vector<pid_t> found;
    DIR* d = opendir(dir);
    if (!d) return found;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long n = std::strtol(e->d_name, &end, 10);
        if (n > 0 && *end == '\0') found.push_back(static_cast<pid_t>(n));
    }
    closedir(d);
    return found;
}

struct ProcStat {
    char state = '?';
    pid_t ppid = 0;
    pid_t pgrp = 0;
};

bool read_stat(pid_t pid, ProcStat& st) {
    const std::string text = read_small_file("/proc/" + std::to_string(pid) + "/stat");
    // The command's name, in parentheses, may hold spaces and parentheses itself.
    const size_t close_paren = text.rfind(')');
    if (close_paren == std::string::npos) return false;
    int ppid = 0, pgrp = 0;
    if (std::sscanf(text.c_str() + close_paren + 1, " %c %d %d", &st.state, &ppid, &pgrp) != 3) return false;
    st.ppid = ppid;
    st.pgrp = pgrp;
    return true;
}

// The numbers of a list such as /proc/.../children ("12 34 ").
void append_pids(const std::string& text, std::vector<pid_t>& pids) {
    for (size_t i = 0; i < text.size();) {
        char* end = nullptr;
        long n = std::strtol(text.c_str() + i, &end, 10);
        if (end == text.c_str() + i) break;
        if (n > 0) pids.push_back(static_cast<pid_t>(n));
        i = static_cast<size_t>(end - text.c_str());
    }
}

// Every child of this process: each thread's list, as any thread may be handed an orphan.
std::vector<pid_t> list_children() {
    std::vector<pid_t> children;
    bool have_lists = false;
    for (pid_t task : numbered_entries("/proc/self/task")) {
        const std::string path = "/proc/self/task/" + std::to_string(task) + "/children";
        if (access(path.c_str(), R_OK) != 0) continue;
        have_lists = true;
        append_pids(read_small_file(path), children);
    }
    if (!have_lists) {  // a kernel without CONFIG_PROC_CHILDREN
        const pid_t self = getpid();
        for (pid_t p : numbered_entries("/proc")) {
            ProcStat st;
            if (read_stat(p, st) && st.ppid == self) children.push_back(p);
        }
    }
    return children;
}

// Whether a child of ours is not a leader, that is, whether some run left a process behind; without an exclusive
// lock, so that runs ending never hold up runs starting. The kernel hands an orphan to the first living thread of
// its reaper, our main thread, whose list is all this reads; a worker's list holds only its own children. A child
// that main is starting counts as unknown (the caller then looks closer, exactly), and a sweep now and then is the
// backstop should main ever be gone.
bool unknown_children() {
    static const std::string path = "/proc/self/task/" + std::to_string(getpid()) + "/children";
    static const bool have_lists = access(path.c_str(), R_OK) == 0;
    if (!have_lists) return true;  // a kernel without the lists: every run looks closer
    std::vector<pid_t> children;
    append_pids(read_small_file(path), children);
    if (children.empty()) return false;
    Registry& reg = registry();
    std::lock_guard lock(reg.lock);
    for (pid_t child : children) {
        if (reg.leaders.count(child)) continue;
        // Reaped since the list was read (reaping happens under `lock`): not ours any more.
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD)
            continue;
        return true;
    }
    return false;
}

// The pipes that pid holds open, by inode.
std::vector<ino_t> pipes_held(pid_t pid) {
    std::vector<ino_t> held;
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    for (pid_t fd : numbered_entries(dir.c_str())) {
        char link[64];
        ssize_t n = readlink((dir + "/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
        if (n <= 0) continue;
        link[n] = '\0';
        unsigned long inode = 0;
        if (std::sscanf(link, "pipe:[%lu]", &inode) == 1) held.push_back(static_cast<ino_t>(inode));
    }
    return held;
}

bool holds_any(const std::vector<ino_t>& held, const std::vector<ino_t>& pipes) {
    for (ino_t h : held)
        if (std::find(pipes.begin(), pipes.end(), h) != pipes.end()) return true;
    return false;
}

// The run an orphan belongs to, if we can tell: one still in its leader's group or holding its pipes, or, for
// one that left both, the only run there is (an earlier run ended only once its own were gone).
Leader* owner_of(Registry& reg, pid_t orphan, const ProcStat& st) {
    auto it = reg.leaders.find(st.pgrp);
    if (it != reg.leaders.end()) return &it->second;
    const std::vector<ino_t> held = pipes_held(orphan);
    for (auto& [pid, leader] : reg.leaders)
        for (ino_t p : leader.pipes)
            if (p != 0 && std::find(held.begin(), held.end(), p) != held.end()) return &leader;
    return reg.leaders.size() == 1 ? &reg.leaders.begin()->second : nullptr;
}

// Kills and reaps (by pid: another thread's leader is never waited for here) every child that is not a leader,
// except what a run still going left: that run ends it after its grace. Returns the children it had to act on;
// those that were not dead yet are reaped by a later sweep. `of_run`, when given, counts the living ones killed
// that `run` left. Holds `starting` exclusively and `lock`.
size_t sweep_orphans_locked(Registry& reg, const Leader* run = nullptr, size_t* of_run = nullptr) {
    size_t acted = 0;
    for (pid_t child : list_children()) {
        if (reg.leaders.count(child)) continue;
        ProcStat st;
        if (!read_stat(child, st)) continue;  // reaped meanwhile, or not ours any more
        if (st.state != 'Z' && st.state != 'X') {
            Leader* owner = owner_of(reg, child, st);
            if (owner && !owner->group_killed) continue;
            // Unreaped, so its number is still its own, and a group of that number can only be its own.
            if (st.pgrp == child) kill(-child, SIGKILL);
            kill(child, SIGKILL);
            if (of_run && owner == run) ++*of_run;
        }
        ++acted;
        siginfo_t info{};
        waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG);
    }
    return acted;
}

// Sweeps until no orphan is left, or two seconds went by (another run's fork storm may keep making them; later
// sweeps get those). Whether it killed one that the run of `leader` left, living.
bool end_orphans(pid_t leader) {
    Registry& reg = registry();
    const int64_t give_up = now_ns() + 2'000'000'000;
    size_t of_run = 0;
    while (true) {
        size_t acted;
        {
            std::unique_lock starting(reg.starting);
            std::lock_guard lock(reg.lock);
            acted = sweep_orphans_locked(reg, &reg.leaders[leader], &of_run);
        }
        if (acted == 0 || now_ns() > give_up) return of_run > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A sweep now and then from whichever run is polling, so an orphan does not run on until some run ends.
void sweep_now_and_then() {
    int64_t now = now_ns();
    int64_t due = next_sweep_ns.load();
    if (now < due || !next_sweep_ns.compare_exchange_strong(due, now + 100'000'000)) return;
    Registry& reg = registry();
    std::unique_lock starting(reg.starting, std::try_to_lock);
    if (!starting.owns_lock()) return;
    std::lock_guard lock(reg.lock);
    sweep_orphans_locked(reg);
}

// Kills every process that holds one of the pipes, wherever it went (without become_subreaper a daemon is not
// our child). Through a pidfd, so a number that was freed and taken again is never hit. Holds `starting`
// exclusively: a child between fork and exec holds copies of every pipe.
void end_pipe_holders_locked(const std::vector<ino_t>& pipes) {
    const pid_t self = getpid();
    for (pid_t p : numbered_entries("/proc")) {
        if (p == self || !holds_any(pipes_held(p), pipes)) continue;
        int pidfd = static_cast<int>(syscall(SYS_pidfd_open, p, 0));
        if (pidfd < 0) continue;
        if (holds_any(pipes_held(p), pipes)) syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
        close(pidfd);
    }
}

// The leader is not reaped yet (only its own run reaps it, after this), so neither number can be another's.
void kill_group(pid_t pid) {
    Registry& reg = registry();
    std::lock_guard lock(reg.lock);
    Leader& leader = reg.leaders[pid];
    if (leader.lost) return;
    leader.group_killed = true;
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);  // it may have moved to another group
}

enum class LeaderState { running, exited, lost };

// Sees the exit without reaping, so that the number stays ours until the group is killed.
LeaderState leader_state(pid_t pid) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD ? LeaderState::lost : LeaderState::running;
    return info.si_pid == pid ? LeaderState::exited : LeaderState::running;
}

// A pidfd for each living child that the run of `leader` left.
std::vector<pollfd> children_of_run(pid_t leader) {
    Registry& reg = registry();
    std::vector<pollfd> alive;
    std::unique_lock starting(reg.starting);
    std::lock_guard lock(reg.lock);
    const Leader* mine = &reg.leaders[leader];
    for (pid_t child : list_children()) {
        ProcStat st;
        if (reg.leaders.count(child) || !read_stat(child, st) || st.state == 'Z' || st.state == 'X' ||
            owner_of(reg, child, st) != mine)
            continue;
        // Unreaped, so the pidfd is of that child.
        const int fd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
        if (fd >= 0) alive.push_back({fd, POLLIN, 0});
    }
    return alive;
}

// Keeps the last `tail` bytes, trimming in large steps so that a flood costs linear time.
void append_tail(std::string& sink, const char* data, size_t size, size_t tail, size_t& dropped) {
    sink.append(data, size);
    if (sink.size() > 2 * tail + (64 << 10) || (tail == 0 && !sink.empty())) {
        dropped += sink.size() - tail;
        sink.erase(0, sink.size() - tail);
    }
}

}  // namespace

std::string signal_name(int signal) {
    static const struct {
        int number;
        const char* name;
    } names[] = {{SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
                 {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
                 {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
                 {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGXCPU, "SIGXCPU"},
                 {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"}};
    for (const auto& n : names)
        if (n.number == signal) return n.name;
    return "signal " + std::to_string(signal);
}

std::string make_temp_file(const std::string& stem) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) return "";
    close(fd);
    return path;
}

// A subreaper and not a cgroup: this machine mixes cgroup v1 and v2 and delegates neither to us.
bool become_subreaper() {
    if (prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) return false;
    subreaper_on = true;
    return true;
}

void kill_all_runs() {
    Registry& reg = registry();
    std::vector<ino_t> pipes;
    const int64_t give_up = now_ns() + 2'000'000'000;
    for (bool first = true;; first = false) {
        bool all_dead = true;
        size_t acted = 0;
        {
            std::unique_lock starting(reg.starting);
            std::lock_guard lock(reg.lock);
            reg.stopping = true;
            stopping_now = true;
            for (auto& [pid, leader] : reg.leaders) {
                leader.stopped = leader.group_killed = true;
                const LeaderState state = leader.lost ? LeaderState::lost : leader_state(pid);
                if (state == LeaderState::lost) {
                    leader.lost = true;
                    continue;
                }
                kill(-pid, SIGKILL);
                kill(pid, SIGKILL);
                all_dead = all_dead && state == LeaderState::exited;
                if (first) pipes.insert(pipes.end(), leader.pipes, leader.pipes + 3);
            }
            // A leader's children are handed to us as it dies, so the sweeps go on until it has.
            if (subreaper_on) acted = sweep_orphans_locked(reg);
            if (first) {
                pipes.erase(std::remove(pipes.begin(), pipes.end(), ino_t{0}), pipes.end());
                if (!pipes.empty()) end_pipe_holders_locked(pipes);
            }
        }
        if ((all_dead && acted == 0) || now_ns() > give_up) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string start_check(const std::vector<std::string>& command) {
    if (command.empty()) return "no command";
    ProcessOptions options;
    options.args.assign(command.begin() + 1, command.end());
    options.timeout_seconds = 1;
    options.output_cap = 1 << 16;
    const ProcessResult r = run_process(command.front(), "", options);
    return r.started ? "" : r.start_error;
}

ProcessResult run_process(const std::string& exe, const std::string& input, const ProcessOptions& options) {
    set_signals_here();
    ProcessResult result;
    if (stopping_now) {
        result.start_error = "every run is being stopped";
        return result;
    }
    std::string path;
    if (int e = find_program(exe, path); e != 0) {
        result.start_error = std::strerror(e);
        return result;
    }
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    Pipe in, out, err;
    int file_in = -1, file_out = -1;
    if ((options.stdin_path.empty() ? !open_pipe(in)
                                    : (file_in = open(options.stdin_path.c_str(), O_RDONLY | O_CLOEXEC)) < 0) ||
        !open_pipe(err) ||
        (options.stdout_path.empty() ? !open_pipe(out)
                                     : (file_out = open(options.stdout_path.c_str(),
                                                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) < 0)) {
        result.start_error = std::strerror(errno);
        for (int* fd : {&in.read_end, &in.write_end, &out.read_end, &out.write_end, &err.read_end, &err.write_end,
                        &file_in, &file_out})
            close_fd(*fd);
        return result;
    }
    Leader entry;
    for (int i = 0; i < 3; ++i) {
        struct stat st;
        const int fd = i == 0 ? in.read_end : i == 1 ? out.read_end : err.read_end;
        if (fd >= 0 && fstat(fd, &st) == 0) entry.pipes[i] = st.st_ino;
    }
    const int child_in = file_in >= 0 ? file_in : in.read_end;
    const int child_out = options.stdout_path.empty() ? out.write_end : file_out;
    const auto start = std::chrono::steady_clock::now();
    Registry& reg = registry();
    pid_t pid;
    {
        std::shared_lock starting(reg.starting);
        pid = options.address_limit == 0
                  ? spawn_child(path, argv.data(), child_in, child_out, err.write_end, options, result.start_error)
                  : fork_child(path, argv.data(), child_in, child_out, err.write_end, options, result.start_error);
        if (pid > 0) {
            std::lock_guard lock(reg.lock);
            if (reg.stopping) {
                entry.stopped = entry.group_killed = true;
                kill(-pid, SIGKILL);
                kill(pid, SIGKILL);
            }
            reg.leaders[pid] = entry;
        }
    }
    close_fd(in.read_end);
    close_fd(out.write_end);
    close_fd(err.write_end);
    close_fd(file_in);
    close_fd(file_out);
    if (pid < 0) {
        close_fd(in.write_end);
        close_fd(out.read_end);
        close_fd(err.read_end);
        return result;
    }
    result.started = true;
    // Polled with the pipes, so the child's exit wakes this loop at once; without it, short sleeps.
    int exit_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    set_nonblocking(in.write_end);
    size_t written = 0;
    if (input.empty()) close_fd(in.write_end);

    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    char buffer[1 << 16];
    auto read_from = [&](int& fd) {
        const bool is_out = fd == out.read_end;
        ssize_t r = read(fd, buffer, sizeof buffer);
        if (r > 0) {
            if (!is_out) {
                append_tail(result.err, buffer, static_cast<size_t>(r), options.err_tail, result.err_dropped);
                return;
            }
            result.out.append(buffer, static_cast<size_t>(r));
            if (options.output_cap > 0 && result.out.size() > options.output_cap) {
                result.out.resize(options.output_cap);
                result.output_capped = true;
                kill_group(pid);
                close_fd(fd);
            }
        } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
            close_fd(fd);
        }
    };
    // Reads what comes until both outputs are closed or `until` (seconds since the start) has passed.
    auto drain = [&](double until) {
        while (out.read_end >= 0 || err.read_end >= 0) {
            const double left = until - elapsed();
            if (left <= 0) return;
            pollfd fds[2];
            nfds_t count = 0;
            if (out.read_end >= 0) fds[count++] = {out.read_end, POLLIN, 0};
            if (err.read_end >= 0) fds[count++] = {err.read_end, POLLIN, 0};
            if (poll(fds, count, static_cast<int>(left * 1000) + 1) < 0 && errno != EINTR) return;
            for (nfds_t f = 0; f < count; ++f)
                if (fds[f].revents != 0) read_from(fds[f].fd == out.read_end ? out.read_end : err.read_end);
        }
    };

    bool exited = false;
    bool lost = false;
    double grace_end = 0;
    while (true) {
        if (!exited && (lost = leader_state(pid) == LeaderState::lost)) {
            std::lock_guard lock(reg.lock);
            reg.leaders[pid].lost = true;
        }
        if (!exited && (lost || leader_state(pid) == LeaderState::exited)) {
            exited = true;
            close_fd(in.write_end);
            const bool ended_by_us = result.timed_out || result.output_capped || stopping_now;
            grace_end = elapsed() + (ended_by_us ? 0 : options.leftover_grace_seconds);
        }
        const double now = elapsed();
        if (!exited && now >= options.timeout_seconds && !result.timed_out) {
            result.timed_out = true;
            kill_group(pid);
        }
        if (exited && ((out.read_end < 0 && err.read_end < 0) || now >= grace_end)) break;
        if (subreaper_on) sweep_now_and_then();
        pollfd fds[4];
        nfds_t count = 0;
        if (out.read_end >= 0) fds[count++] = {out.read_end, POLLIN, 0};
        if (err.read_end >= 0) fds[count++] = {err.read_end, POLLIN, 0};
        if (in.write_end >= 0) fds[count++] = {in.write_end, POLLOUT, 0};
        if (exit_fd >= 0 && !exited) fds[count++] = {exit_fd, POLLIN, 0};
        const double deadline = exited ? grace_end : result.timed_out ? now + 0.1 : options.timeout_seconds;
        const double until = std::min((deadline - now) * 1000 + 1, 100.0);
        const int wait_ms = exit_fd >= 0 || exited ? static_cast<int>(std::max(until, 0.0)) : 1;
        if (poll(fds, count, wait_ms) < 0 && errno != EINTR) {
            kill_group(pid);
            siginfo_t info{};
            waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
            break;
        }
        for (nfds_t f = 0; f < count; ++f) {
            if (fds[f].revents == 0 || fds[f].fd == exit_fd) continue;
            if (fds[f].fd == in.write_end) {
                ssize_t w = write(in.write_end, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                if (w < 0 && errno != EAGAIN && errno != EINTR) close_fd(in.write_end);
                if (written == input.size()) close_fd(in.write_end);
                continue;
            }
            read_from(fds[f].fd == out.read_end ? out.read_end : err.read_end);
        }
    }
    close_fd(in.write_end);
    close_fd(exit_fd);

    // The leader has exited but is not reaped: its group's number cannot be another's yet.
    bool left_something = out.read_end >= 0 || err.read_end >= 0;
    // Most runs leave nothing: then no sweep, which would hold every other run's start up.
    const bool look_closer = subreaper_on && (left_something || unknown_children());
    if (look_closer && !left_something) {
        // What it left is our child now (or will be once its own parent is killed). One that closed the output
        // may still be on its way out: it gets a moment to finish, and so does whatever it starts meanwhile (a
        // chain that forks and exits is never done).
        const double until = elapsed() + 0.05;
        while (!left_something) {
            std::vector<pollfd> alive = children_of_run(pid);
            if (alive.empty()) break;
            while (elapsed() < until &&
                   std::any_of(alive.begin(), alive.end(), [](const pollfd& p) { return p.revents == 0; }))
                if (poll(alive.data(), alive.size(), 5) < 0 && errno != EINTR) break;
            // One still running when the moment is over, or first found after it, was left.
            for (pollfd& p : alive) {
                if (p.revents == 0) left_something = true;
                close(p.fd);
            }
        }
    }
    kill_group(pid);
    // A chain that forks and exits may slip past the look above; whatever the sweep had to kill was left too.
    if (look_closer && end_orphans(pid)) left_something = true;
    if (out.read_end >= 0 || err.read_end >= 0) {
        drain(elapsed() + 0.05);
        const std::vector<ino_t> pipes{entry.pipes[1], entry.pipes[2]};
        for (int round = 0; round < 3 && (out.read_end >= 0 || err.read_end >= 0); ++round) {
            {
                std::unique_lock starting(reg.starting);
                end_pipe_holders_locked(pipes);
            }
            drain(elapsed() + 0.2);
        }
    }
    close_fd(out.read_end);
    close_fd(err.read_end);

    int wstatus = 0;
    rusage usage{};
    bool reaped = false;
    {
        std::lock_guard lock(reg.lock);
        reaped = !lost && wait4(pid, &wstatus, 0, &usage) == pid;
        result.stopped = reg.leaders[pid].stopped;
        reg.leaders.erase(pid);
    }
    // When we ended the main process ourselves, what it left was ended with it, not after it.
    result.ended_leftovers = left_something && !result.timed_out && !result.output_capped && !result.stopped;
    if (result.err.size() > options.err_tail) {
        result.err_dropped += result.err.size() - options.err_tail;
        result.err.erase(0, result.err.size() - options.err_tail);
    }
    result.wall_seconds = elapsed();
    result.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.peak_rss_kib = usage.ru_maxrss;
    if (!reaped) {
        // Its status went to whoever reaped it.
    } else if (WIFEXITED(wstatus)) {
        result.status = WEXITSTATUS(wstatus);
    } else if (WIFSIGNALED(wstatus)) {
        result.signal = WTERMSIG(wstatus);
    }
    return result;
}
