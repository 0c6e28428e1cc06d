#include "spawner.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

extern char** environ;

namespace kit {

namespace runner {

namespace {

// One start's settings on the wire; the path, the arguments and the environment follow as NUL-ended strings.
struct Wire {
    uint64_t address_limit;
    uint32_t payload;  // bytes of the strings
    uint32_t argc;
    uint32_t envc;
    uint32_t ignore_sigpipe;
};

struct Reply {
    int32_t pid;    // -1: not started
    int32_t error;  // errno of the clone or of exec
};

std::mutex lock;                  // one start at a time through the socket
int sock = -1;                    // our end; the spawner's is its only descriptor besides /dev/null
std::atomic<pid_t> spawner{-1};
std::atomic<pid_t> owner{-1};     // the process that made the spawner (a fork of it has none)

bool write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t w = send(fd, p, size, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        size -= static_cast<size_t>(w);
    }
    return true;
}

bool read_all(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t r = read(fd, p, size);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        size -= static_cast<size_t>(r);
    }
    return true;
}

// The child's side, between its start and exec: only system calls, as the process it was copied from may hold
// any lock. It dies with `parent`, and if `parent` is already gone (its death came before the prctl), it goes.
[[noreturn]] void become_child(const SpawnRequest& r, char* const* envp, int cwd, pid_t parent, int report) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    setpgid(0, 0);
    // A terminal's stop sent to our group before that would stop the child before exec, and the start that waits
    // for the exec with it; ignoring a signal discards it.
    for (int s : {SIGTSTP, SIGTTIN, SIGTTOU}) signal(s, SIG_IGN);
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
    if (r.ignore_sigpipe) signal(SIGPIPE, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (cwd >= 0 && fchdir(cwd) != 0) _exit(127);
    for (int i = 0; i < 3; ++i) dup2(r.fds[i], i);
    if (r.address_limit != 0) {
        const rlimit lim{r.address_limit, r.address_limit};
        setrlimit(RLIMIT_AS, &lim);
    }
    execve(r.path, r.argv, envp);
    const int e = errno;
    ssize_t ignored = write(report, &e, sizeof e);
    (void)ignored;
    _exit(127);
}

// exec's errno through a pipe that exec closes; 0 once it ran.
int exec_error(int report) {
    int e = 0;
    return read_all(report, &e, sizeof e) ? e : 0;
}

// One start in the spawner. Its buffers are mapped, not allocated: it may be a fork of a threaded process.
bool serve_one(int socket, pid_t parent) {
    Wire w{};
    int fds[4] = {-1, -1, -1, -1};  // standard input, output, error, working directory
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)];
    iovec io{&w, sizeof w};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    if (recvmsg(socket, &msg, MSG_CMSG_CLOEXEC | MSG_WAITALL) != static_cast<ssize_t>(sizeof w)) return false;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    if (!c || c->cmsg_type != SCM_RIGHTS || c->cmsg_len != CMSG_LEN(sizeof fds)) return false;
    std::memcpy(fds, CMSG_DATA(c), sizeof fds);
    const size_t table = (w.argc + w.envc + 2) * sizeof(char*);
    const size_t size = w.payload + table;
    void* area = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return false;
    char** pointers = static_cast<char**>(area);
    char* strings = static_cast<char*>(area) + table;
    bool ok = read_all(socket, strings, w.payload);
    Reply reply{-1, EINVAL};
    if (ok) {
        const char* path = strings;
        char* p = strings + std::strlen(strings) + 1;
        for (uint32_t i = 0; i < w.argc + w.envc; ++i, p += std::strlen(p) + 1)
            pointers[i < w.argc ? i : i + 1] = p;
        pointers[w.argc] = nullptr;
        pointers[w.argc + w.envc + 1] = nullptr;
        SpawnRequest r;
        r.path = path;
        r.argv = pointers;
        std::memcpy(r.fds, fds, sizeof r.fds);
        r.address_limit = w.address_limit;
        r.ignore_sigpipe = w.ignore_sigpipe != 0;
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0) {
            reply.error = errno;
        } else {
            // Our parent's child, not ours: the tool waits for it and signals it as one it forked itself.
            const long pid = syscall(SYS_clone, CLONE_PARENT, nullptr, nullptr, nullptr, 0);
            if (pid == 0) {
                close(report[0]);
                become_child(r, pointers + w.argc + 1, fds[3], parent, report[1]);
            }
            close(report[1]);
            reply.pid = static_cast<int32_t>(pid);
            reply.error = pid < 0 ? errno : exec_error(report[0]);
            close(report[0]);
        }
        ok = write_all(socket, &reply, sizeof reply);
    }
    for (int fd : fds) close(fd);
    munmap(area, size);
    return ok;
}

// The spawner's life: it holds nothing of the tool's (no output a run could be blamed for), ignores the signals
// a terminal sends the tool's group, and ends with the tool (its death signal, or the socket's end).
[[noreturn]] void serve(int socket, pid_t parent, int argc, char** argv) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP && s != SIGCHLD) signal(s, SIG_IGN);
    if (socket != 3) {
        dup3(socket, 3, O_CLOEXEC);
        socket = 3;
    }
    for (int fd = 0; fd < 3; ++fd) close(fd);
    syscall(SYS_close_range, 4, ~0U, 0);
    for (int fd = open("/dev/null", O_RDWR); fd >= 0 && fd < 2;) fd = dup(fd);
    // A name of its own in /proc/PID/cmdline, not the tool's words.
    if (argc > 0 && argv && argv[0]) {
        char* end = argv[argc - 1] + std::strlen(argv[argc - 1]);
        std::memset(argv[0], 0, static_cast<size_t>(end - argv[0]));
        std::strncpy(argv[0], "kit-spawner", static_cast<size_t>(end - argv[0]));
    }
    while (serve_one(socket, parent)) {
    }
    _exit(0);
}

// Needs `lock`, or no thread yet. Forks at once, while this process is small.
void start_spawner(int argc, char** argv) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    const pid_t self = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(pair[0]);
        serve(pair[1], self, argc, argv);
    }
    close(pair[1]);
    if (pid < 0) {
        close(pair[0]);
        return;
    }
    sock = pair[0];
    spawner = pid;
    owner = self;
}

// The spawner of a process that is gone, or of ours that died: let go of it.
void drop_spawner() {
    if (sock >= 0) close(sock);
    sock = -1;
    if (owner == getpid() && spawner > 0) {
        kill(spawner, SIGKILL);
        waitpid(spawner, nullptr, 0);
    }
    spawner = -1;
    owner = -1;
}

// At load, on the main thread, before main: the smallest this process will be. The main thread's, as a child's
// death signal comes with the death of the thread that made it.
void start_at_load(int argc, char** argv, char**) {
    start_spawner(argc, argv);
}
__attribute__((section(".init_array"), used)) void (*const start_at_load_entry)(int, char**, char**) = start_at_load;

}  // namespace

pid_t spawn_through_helper(const SpawnRequest& request, std::string& error, bool& unavailable) {
    std::lock_guard<std::mutex> guard(lock);
    unavailable = false;
    if (owner != getpid()) {
        // A fork of the tool: it may make its own, from its main thread only.
        drop_spawner();
        if (gettid() == getpid()) start_spawner(0, nullptr);
    }
    const int cwd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (sock < 0 || cwd < 0) {
        if (cwd >= 0) close(cwd);
        unavailable = true;
        return -1;
    }
    std::string payload = std::string(request.path) + '\0';
    Wire w{};
    for (char* const* a = request.argv; *a; ++a, ++w.argc) payload.append(*a).push_back('\0');
    for (char** e = environ; e && *e; ++e, ++w.envc) payload.append(*e).push_back('\0');
    w.payload = static_cast<uint32_t>(payload.size());
    w.address_limit = request.address_limit;
    w.ignore_sigpipe = request.ignore_sigpipe;
    const int fds[4] = {request.fds[0], request.fds[1], request.fds[2], cwd};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
    iovec io{&w, sizeof w};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(c), fds, sizeof fds);
    Reply reply{-1, 0};
    const bool sent = sendmsg(sock, &msg, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof w) &&
                      write_all(sock, payload.data(), payload.size());
    close(cwd);
    if (!sent || !read_all(sock, &reply, sizeof reply)) {
        drop_spawner();  // it died: the tool goes on without it
        unavailable = true;
        return -1;
    }
    if (reply.pid > 0 && reply.error != 0) {
        waitpid(reply.pid, nullptr, 0);  // it is ours to reap
        reply.pid = -1;
    }
    if (reply.pid < 0) error = std::strerror(reply.error);
    return reply.pid;
}

pid_t fork_directly(const SpawnRequest& request, std::string& error) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return -1;
    }
    char* const* env = environ;
    const pid_t self = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        become_child(request, env, -1, self, report[1]);
    }
    close(report[1]);
    if (pid < 0) {
        error = std::strerror(errno);
    } else if (const int e = exec_error(report[0]); e != 0) {
        error = std::strerror(e);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    close(report[0]);
    return pid;
}

bool is_spawner(pid_t pid) {
    return pid > 0 && pid == spawner && owner == getpid();
}

}  // namespace runner

}  // namespace kit
