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
#include <thread>

#include "procfs.h"

extern char** environ;

namespace kit {

namespace runner {

namespace {

// Spawners at most, so at most this many starts at once; a start past them waits for one to be free.
constexpr int max_spawners = 64;
// Wire::argc of a request to the mother: make spawner number Wire::payload.
constexpr uint32_t make_spawner = UINT32_MAX;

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

// Shared by us, the mother and every spawner (MAP_SHARED, mapped before she is forked). For each spawner, the
// child it is starting: 0 none, -1 being cloned, else its pid (written by the kernel at the clone) until we have
// registered it and cleared it.
struct Shared {
    int32_t in_flight[max_spawners];
};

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

// `size` bytes with `count` descriptors beside them.
bool send_with_fds(int sock, const void* data, size_t size, const int* fds, int count) {
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
    iovec io{const_cast<void*>(data), size};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    if (count > 0) {
        msg.msg_control = control;
        msg.msg_controllen = CMSG_SPACE(count * sizeof(int));
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(count * sizeof(int));
        std::memcpy(CMSG_DATA(c), fds, count * sizeof(int));
    }
    ssize_t sent;
    do sent = sendmsg(sock, &msg, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(size);
}

// Exactly `size` bytes and the descriptors that came with them (up to 4, the rest -1); how many came.
int receive_with_fds(int sock, void* data, size_t size, int* fds) {
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
    iovec io{data, size};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    for (int i = 0; i < 4; ++i) fds[i] = -1;
    ssize_t got;
    do got = recvmsg(sock, &msg, MSG_CMSG_CLOEXEC | MSG_WAITALL);
    while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(size)) return -1;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    if (!c || c->cmsg_type != SCM_RIGHTS) return 0;
    const int count = static_cast<int>((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
    std::memcpy(fds, CMSG_DATA(c), static_cast<size_t>(count) * sizeof(int));
    return count;
}

// Why the child could not start: in the memory it shares with the spawner, or through a pipe that exec closes.
[[noreturn]] void fail_start(volatile int* error, int report) {
    const int e = errno;
    if (error) *error = e;
    if (report >= 0) {
        ssize_t ignored = write(report, &e, sizeof e);
        (void)ignored;
    }
    _exit(127);
}

// The child's side, between its start and exec: only system calls, as the process it was copied from may hold
// any lock (and a spawner's child shares the spawner's memory). It dies with `parent`, and if `parent` is already
// gone (its death came before the prctl), it goes.
[[noreturn]] void become_child(const SpawnRequest& r, char* const* envp, int cwd, pid_t parent, volatile int* error,
                               int report) {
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
    if (cwd >= 0 && fchdir(cwd) != 0) fail_start(error, report);
    for (int i = 0; i < 3; ++i) dup2(r.fds[i], i);
    if (r.address_limit != 0) {
        const rlimit lim{r.address_limit, r.address_limit};
        setrlimit(RLIMIT_AS, &lim);
    }
    execve(r.path, r.argv, envp);
    fail_start(error, report);
}

// What a spawner's child starts from: it runs on its own stack in the spawner's memory, which stands still until
// the exec (CLONE_VFORK), so `error` is read only once the child has gone on or died.
struct ChildStart {
    const SpawnRequest* request;
    char* const* envp;
    int cwd;
    pid_t parent;
    volatile int error;
};

int child_of_spawner(void* arg) {
    ChildStart* c = static_cast<ChildStart*>(arg);
    become_child(*c->request, c->envp, c->cwd, c->parent, &c->error, -1);
}

// A spawner's own: its socket, the tool it serves, its number, its child's stack and the buffer of one request's
// strings. Its memory is mapped, never allocated: it may be a fork of a threaded process.
struct Serving {
    int socket = -1;
    pid_t parent = -1;
    Shared* shared = nullptr;
    int number = -1;  // -1: the mother
    char* stack = nullptr;
    size_t stack_size = 0;
    void* area = nullptr;
    size_t area_size = 0;
};

// One start: the child made with the kernel writing its number into our slot, our reply once it has exec'd.
bool serve_start(Serving& s, const Wire& w, const int* fds) {
    const size_t table = (w.argc + w.envc + 2) * sizeof(char*);
    const size_t size = w.payload + table;
    if (size > s.area_size) {
        if (s.area) munmap(s.area, s.area_size);
        s.area_size = (size + 65535) & ~size_t{65535};
        s.area = mmap(nullptr, s.area_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (s.area == MAP_FAILED) {
            s.area = nullptr;
            s.area_size = 0;
            return false;
        }
    }
    char** pointers = static_cast<char**>(s.area);
    char* strings = static_cast<char*>(s.area) + table;
    if (!read_all(s.socket, strings, w.payload)) return false;
    const char* path = strings;
    char* p = strings + std::strlen(strings) + 1;
    for (uint32_t i = 0; i < w.argc + w.envc; ++i, p += std::strlen(p) + 1) pointers[i < w.argc ? i : i + 1] = p;
    pointers[w.argc] = nullptr;
    pointers[w.argc + w.envc + 1] = nullptr;
    SpawnRequest r;
    r.path = path;
    r.argv = pointers;
    std::memcpy(r.fds, fds, sizeof r.fds);
    r.address_limit = w.address_limit;
    r.ignore_sigpipe = w.ignore_sigpipe != 0;
    ChildStart start{&r, pointers + w.argc + 1, fds[3], s.parent, 0};
    int32_t* slot = &s.shared->in_flight[s.number];
    __atomic_store_n(slot, -1, __ATOMIC_SEQ_CST);
    // Our parent's child, not ours: the tool waits for it and signals it as one it forked itself.
    const int pid = clone(child_of_spawner, s.stack + s.stack_size,
                          CLONE_VM | CLONE_VFORK | CLONE_PARENT | CLONE_PARENT_SETTID | SIGCHLD, &start, slot);
    Reply reply{pid, pid < 0 ? errno : start.error};
    if (pid < 0) __atomic_store_n(slot, 0, __ATOMIC_SEQ_CST);
    return write_all(s.socket, &reply, sizeof reply);
}

[[noreturn]] void serve(Serving s);

// The mother's one job: a new spawner, a copy of her made with clone(CLONE_PARENT) so that it is the tool's child,
// given its end of a new socket; the tool gets the other end.
bool serve_make(Serving& s, const Wire& w) {
    int pair[2];
    Reply reply{-1, 0};
    if (w.payload >= max_spawners || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        reply.error = w.payload >= max_spawners ? EINVAL : errno;
        return write_all(s.socket, &reply, sizeof reply);
    }
    const long pid = syscall(SYS_clone, CLONE_PARENT, nullptr, nullptr, nullptr, 0);
    if (pid == 0) {
        close(pair[0]);
        close(s.socket);
        Serving spawner = s;
        spawner.socket = pair[1];
        spawner.number = static_cast<int>(w.payload);
        serve(spawner);
    }
    close(pair[1]);
    reply.pid = static_cast<int32_t>(pid);
    reply.error = pid < 0 ? errno : 0;
    const bool ok = send_with_fds(s.socket, &reply, sizeof reply, &pair[0], pid < 0 ? 0 : 1);
    close(pair[0]);
    return ok;
}

bool serve_one(Serving& s) {
    Wire w{};
    int fds[4];
    const int count = receive_with_fds(s.socket, &w, sizeof w, fds);
    bool ok = count >= 0;
    if (ok && w.argc == make_spawner) ok = s.number < 0 && count == 0 && serve_make(s, w);
    else if (ok) ok = s.number >= 0 && count == 4 && serve_start(s, w, fds);
    for (int fd : fds)
        if (fd >= 0) close(fd);
    return ok;
}

// A spawner's life, and the mother's: it holds nothing of the tool's (no output a run could be blamed for),
// ignores the signals a terminal sends the tool's group, and ends with the tool (its death signal, or the socket's
// end).
[[noreturn]] void serve(Serving s) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != s.parent) _exit(0);
    if (s.socket != 3) {
        dup3(s.socket, 3, O_CLOEXEC);
        s.socket = 3;
    }
    syscall(SYS_close_range, 4, ~0U, 0);
    if (s.number >= 0 && !s.stack) {
        // Deep enough for the child's few calls, sanitizers' interceptors included.
        s.stack_size = 256 << 10;
        void* stack = mmap(nullptr, s.stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                           -1, 0);
        if (stack == MAP_FAILED) _exit(0);
        s.stack = static_cast<char*>(stack);
    }
    while (serve_one(s)) {
    }
    _exit(0);
}

// The mother, as she starts: her signals, her standard streams on /dev/null, and a name of her own in
// /proc/PID/cmdline, not the tool's words; her spawners are copies of her.
[[noreturn]] void become_mother(int socket, pid_t parent, Shared* shared, int argc, char** argv) {
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP && s != SIGCHLD) signal(s, SIG_IGN);
    if (socket != 3) {
        dup3(socket, 3, O_CLOEXEC);
        socket = 3;
    }
    for (int fd = 0; fd < 3; ++fd) close(fd);
    for (int fd = open("/dev/null", O_RDWR); fd >= 0 && fd < 2;) fd = dup(fd);
    if (argc > 0 && argv && argv[0]) {
        char* end = argv[argc - 1] + std::strlen(argv[argc - 1]);
        std::memset(argv[0], 0, static_cast<size_t>(end - argv[0]));
        std::strncpy(argv[0], "kit-spawner", static_cast<size_t>(end - argv[0]));
    }
    Serving s;
    s.socket = socket;
    s.parent = parent;
    s.shared = shared;
    serve(s);
}

// Ours: the mother, the spawners, which of them are free. `lock` guards all but the pids and `shared`, which the
// sweeps read without it. Plain arrays, so that all of it is set before main (constant initialisation).
struct Pool {
    std::mutex lock;
    pid_t owner = -1;  // the process that made the mother (a fork of it has none)
    int mother_socket = -1;
    std::atomic<pid_t> mother{0};
    std::atomic<Shared*> shared{nullptr};
    int sockets[max_spawners] = {};
    std::atomic<pid_t> pids[max_spawners] = {};  // 0: no spawner of that number
    int idle[max_spawners] = {};
    int idle_count = 0;
};
Pool pool;

// Needs `lock`, or no thread yet. Forks at once, while this process is small.
void start_mother(int argc, char** argv) {
    void* area = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return;
    Shared* shared = static_cast<Shared*>(area);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        munmap(area, sizeof(Shared));
        return;
    }
    const pid_t self = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(pair[0]);
        become_mother(pair[1], self, shared, argc, argv);
    }
    close(pair[1]);
    if (pid < 0) {
        close(pair[0]);
        munmap(area, sizeof(Shared));
        return;
    }
    pool.mother_socket = pair[0];
    pool.mother = pid;
    pool.shared = shared;
    pool.owner = self;
}

// Needs `lock`. Kills and reaps what is ours; a fork only lets go of its parent's.
void drop_mother() {
    if (pool.mother_socket >= 0) close(pool.mother_socket);
    pool.mother_socket = -1;
    if (pool.owner == getpid() && pool.mother > 0) {
        kill(pool.mother, SIGKILL);
        waitpid(pool.mother, nullptr, 0);
    }
    pool.mother = 0;
}

void drop_spawner(int number) {
    close(pool.sockets[number]);
    const pid_t pid = pool.pids[number];
    if (pool.owner == getpid()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        // It may have died between a clone and its reply.
        __atomic_store_n(&pool.shared.load()->in_flight[number], 0, __ATOMIC_SEQ_CST);
    }
    pool.pids[number] = 0;
}

// In a fork of the tool: the spawners are its parent's; it may make its own, from its main thread only (their
// children go to the thread that made the mother).
void forget_parents_pool() {
    for (int n = 0; n < max_spawners; ++n)
        if (pool.pids[n] != 0) drop_spawner(n);
    drop_mother();
    pool.idle_count = 0;
    pool.shared = nullptr;
    pool.owner = -1;
    if (gettid() == getpid()) start_mother(0, nullptr);
}

// Needs `lock`. A new spawner of that number from the mother; false (and the mother let go) when she is gone.
bool make_spawner_numbered(int number) {
    Wire w{};
    w.argc = make_spawner;
    w.payload = static_cast<uint32_t>(number);
    Reply reply{-1, 0};
    int fds[4];
    if (!write_all(pool.mother_socket, &w, sizeof w) ||
        receive_with_fds(pool.mother_socket, &reply, sizeof reply, fds) != 1 || reply.pid <= 0) {
        for (int fd : fds)
            if (fd >= 0) close(fd);
        drop_mother();
        return false;
    }
    pool.sockets[number] = fds[0];
    pool.pids[number] = reply.pid;
    return true;
}

// A spawner for one start, by number, made if none is free; -1 when there is none to be had.
int take_spawner() {
    std::unique_lock<std::mutex> guard(pool.lock);
    if (pool.owner != getpid()) forget_parents_pool();
    while (true) {
        if (pool.idle_count > 0) return pool.idle[--pool.idle_count];
        int vacant = -1, living = 0;
        for (int n = 0; n < max_spawners; ++n) {
            if (pool.pids[n] != 0) ++living;
            else if (vacant < 0) vacant = n;
        }
        if (pool.mother_socket >= 0 && vacant >= 0) {
            if (make_spawner_numbered(vacant)) return vacant;
            continue;
        }
        if (living == 0) return -1;
        // Every one is busy: one is free again within a start.
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        guard.lock();
    }
}

void give_back(int number) {
    std::lock_guard<std::mutex> guard(pool.lock);
    if (pool.pids[number] != 0) pool.idle[pool.idle_count++] = number;
}

// Starts by fork_directly going on, and the threads that made them, for in_flight and parent_threads.
std::atomic<int> direct_starts{0};
constexpr int max_forking_threads = 256;
std::mutex forking_lock;
pid_t forking_threads[max_forking_threads];
std::atomic<int> forking_count{0};
std::atomic<bool> forking_overflow{false};  // more than the table holds: every thread is looked at

void note_forking_thread() {
    thread_local bool noted = false;
    if (noted) return;
    noted = true;
    std::lock_guard<std::mutex> guard(forking_lock);
    const int n = forking_count;
    if (n < max_forking_threads) {
        forking_threads[n] = gettid();
        forking_count = n + 1;
    } else {
        forking_overflow = true;
    }
}

// At load, on the main thread, before main: the smallest this process will be. The main thread's, as a child's
// death signal comes with the death of the thread that made it.
void start_at_load(int argc, char** argv, char**) {
    start_mother(argc, argv);
}
__attribute__((section(".init_array"), used)) void (*const start_at_load_entry)(int, char**, char**) = start_at_load;

}  // namespace

pid_t spawn_through_helper(const SpawnRequest& request, std::string& error, bool& unavailable, int& spawner) {
    unavailable = false;
    spawner = -1;
    std::string payload = std::string(request.path) + '\0';
    Wire w{};
    for (char* const* a = request.argv; *a; ++a, ++w.argc) payload.append(*a).push_back('\0');
    for (char** e = environ; e && *e; ++e, ++w.envc) payload.append(*e).push_back('\0');
    w.payload = static_cast<uint32_t>(payload.size());
    w.address_limit = request.address_limit;
    w.ignore_sigpipe = request.ignore_sigpipe;
    // A spawner that died is let go and another tried, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int number = take_spawner();
        if (number < 0) break;
        const int cwd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (cwd < 0) {
            give_back(number);
            break;
        }
        const int sock = pool.sockets[number];
        const int fds[4] = {request.fds[0], request.fds[1], request.fds[2], cwd};
        Reply reply{-1, 0};
        const bool ok = send_with_fds(sock, &w, sizeof w, fds, 4) && write_all(sock, payload.data(), payload.size()) &&
                        read_all(sock, &reply, sizeof reply);
        close(cwd);
        if (!ok) {
            std::lock_guard<std::mutex> guard(pool.lock);
            drop_spawner(number);
            continue;
        }
        if (reply.pid > 0 && reply.error != 0) {
            waitpid(reply.pid, nullptr, 0);  // it is ours to reap
            reply.pid = -1;
        }
        if (reply.pid < 0) error = std::strerror(reply.error);
        spawner = number;
        return reply.pid;
    }
    unavailable = true;
    return -1;
}

void spawn_registered(int spawner) {
    if (spawner < 0) return;
    __atomic_store_n(&pool.shared.load()->in_flight[spawner], 0, __ATOMIC_SEQ_CST);
    give_back(spawner);
}

pid_t fork_directly(const SpawnRequest& request, std::string& error) {
    note_forking_thread();
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return -1;
    }
    char* const* env = environ;
    const pid_t self = getpid();
    ++direct_starts;
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        become_child(request, env, -1, self, nullptr, report[1]);
    }
    close(report[1]);
    if (pid < 0) {
        error = std::strerror(errno);
    } else if (int e = 0; read_all(report[0], &e, sizeof e) && e != 0) {
        error = std::strerror(e);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    close(report[0]);
    --direct_starts;
    return pid;
}

bool is_spawner(pid_t pid) {
    if (pid <= 0 || pool.owner != getpid()) return false;
    if (pid == pool.mother) return true;
    for (const std::atomic<pid_t>& p : pool.pids)
        if (p == pid) return true;
    return false;
}

InFlight in_flight(pid_t pid) {
    if (direct_starts > 0) return InFlight::unsure;
    const Shared* shared = pool.shared;
    if (!shared || pool.owner != getpid()) return InFlight::no;
    // A slot at -1 may be this child's, in the moment between its clone and the kernel writing its number.
    for (int round = 0; round < 100; ++round) {
        bool cloning = false;
        for (const int32_t& slot : shared->in_flight) {
            const int32_t v = __atomic_load_n(&slot, __ATOMIC_SEQ_CST);
            if (v == pid) return InFlight::yes;
            cloning = cloning || v == -1;
        }
        if (!cloning) return InFlight::no;
        sched_yield();
    }
    return InFlight::unsure;
}

std::vector<pid_t> parent_threads() {
    if (forking_overflow) return numbered_entries("/proc/self/task");
    std::vector<pid_t> threads{getpid()};
    const int n = forking_count;
    for (int i = 0; i < n; ++i)
        if (forking_threads[i] != threads.front()) threads.push_back(forking_threads[i]);
    return threads;
}

}  // namespace runner

}  // namespace kit
