#include "process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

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

// Writing to a child that has stopped reading must give EPIPE here, not end this process.
void ignore_sigpipe_here() {
    static const bool done = [] {
        signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

// posix_spawn does not copy this process's page tables, which a sanitized process makes slow.
pid_t spawn_child(const std::string& exe, char* const* argv, int in_fd, int out_fd, int err_fd,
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
    int rc = posix_spawnp(&pid, exe.c_str(), &files, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        error = std::strerror(rc);
        return -1;
    }
    return pid;
}

// fork, for what posix_spawn cannot set: the address-space limit. exec's errno comes back through a pipe.
pid_t fork_child(const std::string& exe, char* const* argv, int in_fd, int out_fd, int err_fd,
                 const ProcessOptions& options, std::string& error) {
    Pipe report;
    if (!open_pipe(report)) {
        error = std::strerror(errno);
        return -1;
    }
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
        execvp(exe.c_str(), argv);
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

void set_nonblocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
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

ProcessResult run_process(const std::string& exe, const std::string& input, const ProcessOptions& options) {
    ignore_sigpipe_here();
    ProcessResult result;
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    Pipe in, out, err;
    int file_out = -1;
    if (!open_pipe(in) || !open_pipe(err) ||
        (options.stdout_path.empty() ? !open_pipe(out)
                                     : (file_out = open(options.stdout_path.c_str(),
                                                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) < 0)) {
        result.start_error = std::strerror(errno);
        for (int* fd : {&in.read_end, &in.write_end, &out.read_end, &out.write_end, &err.read_end, &err.write_end})
            close_fd(*fd);
        return result;
    }
    const int child_out = options.stdout_path.empty() ? out.write_end : file_out;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = options.address_limit == 0
                    ? spawn_child(exe, argv.data(), in.read_end, child_out, err.write_end, options, result.start_error)
                    : fork_child(exe, argv.data(), in.read_end, child_out, err.write_end, options, result.start_error);
    close_fd(in.read_end);
    close_fd(out.write_end);
    close_fd(err.write_end);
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
    bool reaped = false;
    bool group_killed = false;
    int wstatus = 0;
    rusage usage{};
    auto kill_group = [&] {
        if (!group_killed) kill(-pid, SIGKILL);
        group_killed = true;
    };
    char buffer[1 << 16];
    while (out.read_end >= 0 || err.read_end >= 0 || in.write_end >= 0 || !reaped) {
        if (!reaped && wait4(pid, &wstatus, WNOHANG, &usage) == pid) {
            reaped = true;
            close_fd(in.write_end);
            // What is left of the group (a pipeline's other end) would hold the pipes open.
            kill_group();
        }
        double remaining = options.timeout_seconds - elapsed();
        if (remaining <= 0 && !result.timed_out && !reaped) {
            result.timed_out = true;
            kill_group();
        }
        pollfd fds[4];
        nfds_t count = 0;
        if (out.read_end >= 0) fds[count++] = {out.read_end, POLLIN, 0};
        if (err.read_end >= 0) fds[count++] = {err.read_end, POLLIN, 0};
        if (in.write_end >= 0) fds[count++] = {in.write_end, POLLOUT, 0};
        if (exit_fd >= 0 && !reaped) fds[count++] = {exit_fd, POLLIN, 0};
        if (count == 0 && reaped) break;
        const double until_timeout = remaining > 0 ? remaining * 1000 + 1 : 100;
        int wait_ms = exit_fd >= 0 || reaped ? static_cast<int>(std::min(until_timeout, 100.0)) : 1;
        if (poll(fds, count, wait_ms) < 0 && errno != EINTR) break;
        for (nfds_t f = 0; f < count; ++f) {
            if (fds[f].revents == 0 || fds[f].fd == exit_fd) continue;
            if (fds[f].fd == in.write_end) {
                ssize_t w = write(in.write_end, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                if (w < 0 && errno != EAGAIN && errno != EINTR) close_fd(in.write_end);
                if (written == input.size()) close_fd(in.write_end);
                continue;
            }
            const bool is_out = fds[f].fd == out.read_end;
            int& fd = is_out ? out.read_end : err.read_end;
            ssize_t r = read(fd, buffer, sizeof buffer);
            if (r > 0) {
                std::string& sink = is_out ? result.out : result.err;
                sink.append(buffer, static_cast<size_t>(r));
                if (is_out && options.output_cap > 0 && result.out.size() > options.output_cap) {
                    result.out.resize(options.output_cap);
                    result.output_capped = true;
                    kill_group();
                    close_fd(fd);
                }
            } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                close_fd(fd);
            }
        }
        if (reaped && elapsed() > options.timeout_seconds + 5) break;
    }
    close_fd(in.write_end);
    close_fd(out.read_end);
    close_fd(err.read_end);
    close_fd(exit_fd);
    if (!reaped) {
        kill_group();
        wait4(pid, &wstatus, 0, &usage);
    }
    result.wall_seconds = elapsed();
    result.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (WIFEXITED(wstatus)) {
        result.status = WEXITSTATUS(wstatus);
    } else if (WIFSIGNALED(wstatus)) {
        result.signal = WTERMSIG(wstatus);
    }
    return result;
}
