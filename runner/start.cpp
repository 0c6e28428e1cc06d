/*
 * Turns a program name and options into a running, registered child. start_child finds the
 * program, opens the streams, puts what input fits into the pipe, starts the child through a
 * spawner or else by a direct fork, and hands our pipe ends over in Child. Streams has no
 * destructor to close them, so start_child closes both sets of ends on failure and the child's set
 * on success.
 */
#include "start.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "spawner.h"

namespace kit {

namespace runner {

namespace {

struct Pipe {
    int read_end = -1;
    int write_end = -1;
};

// Close-on-exec is set as the pipe is made, since another thread may be starting a child right
// then; a write end leaked into it would keep our reader from seeing end of file.
bool open_pipe(Pipe& p) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    p.read_end = fds[0];
    p.write_end = fds[1];
    return true;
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
    // The bound is <= so that an empty last entry still means the current directory: "/bin:" tries
    // /bin/x at b = 0 and ./x at b = 5, then b = 6 ends it.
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

// The child's ends and ours: a pipe for each stream, or the file that options name for it.
struct Streams {
    Pipe in, out, err;
    int file_in = -1, file_out = -1;

    bool open(const ProcessOptions& options) {
        // The output file comes last because O_TRUNC empties it: if the input file or a pipe fails
        // first, its old content survives.
        return (options.stdin_path.empty()
                    ? open_pipe(in)
                    : (file_in = ::open(options.stdin_path.c_str(), O_RDONLY | O_CLOEXEC)) >= 0) &&
               open_pipe(err) &&
               (options.stdout_path.empty()
                    ? open_pipe(out)
                    : (file_out = ::open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                                         0600)) >= 0);
    }
    int child_in() const { return file_in >= 0 ? file_in : in.read_end; }
    int child_out() const { return file_out >= 0 ? file_out : out.write_end; }
    void close_childs_ends() {
        for (int* fd : {&in.read_end, &out.write_end, &err.write_end, &file_in, &file_out}) close_fd(*fd);
    }
    void close_ours() {
        for (int* fd : {&in.write_end, &out.read_end, &err.read_end}) close_fd(*fd);
    }
};

}  // namespace

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void set_signals_here() {
    static const bool done = [] {
        signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
    // Looked at on every call, as the disposition may have changed since; an ordinary handler
    // stays in place.
    struct sigaction child{};
    const bool reaped_by_kernel = sigaction(SIGCHLD, nullptr, &child) == 0 &&
                                  (child.sa_handler == SIG_IGN || (child.sa_flags & SA_NOCLDWAIT) != 0);
    if (reaped_by_kernel) signal(SIGCHLD, SIG_DFL);
}

bool start_child(const std::string& exe, const ProcessOptions& options, const std::string& input, Child& child,
                 std::string& error) {
    assert(child.pid < 0 && child.in < 0 && child.out < 0 && child.err < 0);
    if (stopping_now) {
        error = "every run is being stopped";
        return false;
    }
    std::string path;
    if (int e = find_program(exe, path); e != 0) {
        error = std::strerror(e);
        return false;
    }
    // argv[0] stays the name as given, while exec gets path. The pointers borrow from exe and
    // options.args.
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    Streams streams;
    if (!streams.open(options)) {
        error = std::strerror(errno);
        streams.close_childs_ends();
        streams.close_ours();
        return false;
    }
    Leader entry;
    for (int i = 0; i < 3; ++i) {
        struct stat st;
        const int fd = i == 0 ? streams.in.read_end : i == 1 ? streams.out.read_end : streams.err.read_end;
        if (fd >= 0 && fstat(fd, &st) == 0) entry.pipes[i] = st.st_ino;
    }
    // Nonblocking, because nobody reads yet and an input larger than the pipe would block here for
    // good. Of 100000 bytes a 64 KiB pipe takes 65536, and input_written says where to go on. The
    // child's end keeps blocking.
    if (streams.in.write_end >= 0 && !input.empty() &&
        fcntl(streams.in.write_end, F_SETFL, fcntl(streams.in.write_end, F_GETFL) | O_NONBLOCK) == 0) {
        const ssize_t w = write(streams.in.write_end, input.data(), input.size());
        if (w > 0) child.input_written = static_cast<size_t>(w);
    }
    child.start = std::chrono::steady_clock::now();
    child.paused_before = paused_seconds();
    pid_t pid;
    {
        // Orphan sweeps hold this lock exclusively, so none can kill the new child before it is
        // registered.
        StartsShared starting;
        SpawnRequest request;
        request.path = path.c_str();
        request.argv = argv.data();
        request.fds[0] = streams.child_in();
        request.fds[1] = streams.child_out();
        request.fds[2] = streams.err.write_end;
        request.address_limit = options.address_limit;
        request.ignore_sigpipe = options.ignore_sigpipe;
        bool unavailable = false;
        int spawner = -1;
        pid = spawn_through_helper(request, error, unavailable, spawner);
        if (unavailable) pid = fork_directly(request, error);
        if (pid > 0) register_leader(pid, entry);
        // Must follow register_leader: unknown_children runs without the starts lock and has to
        // find the child either in flight or a leader. A failed start gives its spawner back here
        // too.
        spawn_registered(spawner);
    }
    // While we kept a copy of a write end, reading the child's output would never reach end of
    // file.
    streams.close_childs_ends();
    if (pid < 0) {
        streams.close_ours();
        return false;
    }
    child.pid = pid;
    child.in = streams.in.write_end;
    child.out = streams.out.read_end;
    child.err = streams.err.read_end;
    std::copy(entry.pipes, entry.pipes + 3, child.pipes);
    return true;
}

}  // namespace runner

}  // namespace kit
